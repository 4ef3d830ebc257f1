#pragma once
// The job's document shown read-only beside the MDI area: its paragraphs and tables, and the
// text of its text boxes. A click into a table cell (or into the text) puts the document's
// cursor (the application's selection) there, so a fee form can take the table at the cursor.
#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace flavo::word {
class Document;
}
class QTextTable;

namespace flavo::host {

// What the view shows of a document and what a save writes of its text: the main text with its
// tables, the comments and the text boxes. Equal for equal documents, so a form closed without
// change is seen as such.
std::string Dokumentstand(word::Document& doc);

class Dokumentansicht : public QTextEdit {
public:
    explicit Dokumentansicht(QWidget* parent = nullptr);

    // Shows the document afresh: built off-screen in one pass and then put in place, so the view
    // is laid out once; the scroll position stays where it was.
    void Anzeigen(word::Document& doc);
    // Shows the document afresh only when it differs from what is shown; true when it did.
    bool Auffrischen(word::Document& doc);
    // How often the view was built (Anzeigen), so a caller can see that nothing was redone.
    int32_t Aufbauten() const { return aufbauten_; }
    // The Dokumentstand of what is shown: after Anzeigen or Auffrischen, that of the document.
    const std::string& Stand() const { return stand_; }

    // Where the document's cursor was put, as text ("Tabelle 2, Zeile 1, Spalte 5").
    std::function<void(const QString&)> CursorGesetzt;

    // The shown table of a Word table (1-based index in Document.Tables); nullptr if none.
    QTextTable* Tabelle(int32_t index) const;
    int32_t TabellenAnzahl() const { return static_cast<int32_t>(tabellen_.size()); }

private:
    void CursorBewegt();
    void Aufbauen(word::Document& doc, std::string stand);

    word::Document* doc_ = nullptr;
    std::string stand_;  // Dokumentstand of what is shown
    bool aufbau_ = false;
    int32_t aufbauten_ = 0;
    std::vector<QTextTable*> tabellen_;
    std::map<int, int32_t> absätze_;  // block number -> position of the paragraph in the document
};

}  // namespace flavo::host

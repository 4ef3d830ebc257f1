#pragma once
// The job's document shown read-only beside the MDI area: its paragraphs and tables, and the
// text of its text boxes. A click into a table cell (or into the text) puts the document's
// cursor (the application's selection) there, so a fee form can take the table at the cursor.
#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace flavo::word {
class Document;
}
class QTextTable;

namespace flavo::host {

class Dokumentansicht : public QTextEdit {
public:
    explicit Dokumentansicht(QWidget* parent = nullptr);

    // Shows the document afresh.
    void Anzeigen(word::Document& doc);

    // Where the document's cursor was put, as text ("Tabelle 2, Zeile 1, Spalte 5").
    std::function<void(const QString&)> CursorGesetzt;

    // The shown table of a Word table (1-based index in Document.Tables); nullptr if none.
    QTextTable* Tabelle(int32_t index) const;
    int32_t TabellenAnzahl() const { return static_cast<int32_t>(tabellen_.size()); }

private:
    void CursorBewegt();

    word::Document* doc_ = nullptr;
    bool aufbau_ = false;
    std::vector<QTextTable*> tabellen_;
    std::map<int, int32_t> absätze_;  // block number -> position of the paragraph in the document
};

}  // namespace flavo::host

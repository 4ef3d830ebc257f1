#pragma once
// The host's main window: the MDI area the fee forms open in, the job's document beside it,
// the nine parcel values, a menu with the four fee categories, and Save.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Auftrag.h"

class QAction;
class QLineEdit;
class QMdiArea;
class QMessageBox;

namespace flavo::host {

class Dokumentansicht;

class Hauptfenster : public QMainWindow {
public:
    explicit Hauptfenster(Auftrag& auftrag);
    // Unloads the forms still open: they belong to the component, not to this window.
    ~Hauptfenster() override;

    Auftrag& Job() const { return auftrag_; }
    QMdiArea* MdiBereich() const { return mdi_; }
    Dokumentansicht* Ansicht() const { return ansicht_; }
    QLineEdit* Feld(const std::string& name) const;
    // The window handle the host hands to Show.
    int32_t hWndMDI() const { return hWnd_; }

    // The menu's fee category: puts the values and shows the form of `index` (0 .. 3).
    void Kategorie(int16_t index);
    // After a fee form closed: the document and the parcel values the component wrote back.
    void FormGeschlossen();
    // Saves the document; false (and the user told why) when that failed.
    bool Speichern();
    // Saves it as `ziel` and goes on with that file; false (and the user told why) when that failed.
    bool SpeichernUnter(const std::filesystem::path& ziel);
    // Whether the document differs from the file it was opened from or saved to last.
    bool Geändert() const { return isWindowModified(); }

    // The texts of the menu's categories, in the order of Show's index, and the menu entry's
    // text with its access key.
    static const char* const Kategorien[4];
    static QString MenüText(int16_t index);

    // Tests: the question on closing a changed document is handed to the observer from inside
    // its modal loop; the observer answers it (box.button(QMessageBox::Discard)->click()).
    // Empty = a person answers.
    static void SetzeFrageBeobachter(std::function<void(QMessageBox&)> beobachter);

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;

private:
    void Melden(const QString& text);
    void TitelSetzen();
    void SpeichernUnterFragen();  // Datei > Speichern unter…: asks for the name
    // Runs `speichern` and takes the saved state as the document's; on failure tells the user
    // `misslungen`, why, and what the invoice row holds.
    bool Sichern(const std::function<std::string()>& speichern, const QString& misslungen);
    // The title and its modified mark after the document may have changed.
    void StandPrüfen();
    // What is true of the invoice row now, against its totals when the document was last saved.
    QString Rechnungszeilenhinweis() const;

    Auftrag& auftrag_;
    QMdiArea* mdi_ = nullptr;
    Dokumentansicht* ansicht_ = nullptr;
    std::map<std::string, QLineEdit*> felder_;
    std::string gespeichert_;  // Dokumentstand of the file on disk
    Auftrag::Rechnungsstand zeileGespeichert_;  // the invoice row's totals then
    int32_t hWnd_ = 0;
    bool nachsehen_ = false;
};

}  // namespace flavo::host

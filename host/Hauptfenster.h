#pragma once
// The host's main window: the MDI area the fee forms open in, the job's document beside it,
// the nine parcel values, a menu with the four fee categories, and Save.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <map>
#include <string>

#include "Auftrag.h"

class QAction;
class QLineEdit;
class QMdiArea;

namespace flavo::host {

class Dokumentansicht;

class Hauptfenster : public QMainWindow {
public:
    explicit Hauptfenster(Auftrag& auftrag);
    // Unloads the forms still open: they belong to the component, not to this window.
    ~Hauptfenster() override;

    QMdiArea* MdiBereich() const { return mdi_; }
    Dokumentansicht* Ansicht() const { return ansicht_; }
    QLineEdit* Feld(const std::string& name) const;
    // The window handle the host hands to Show.
    int32_t hWndMDI() const { return hWnd_; }

    // The menu's fee category: puts the values and shows the form of `index` (0 .. 3).
    void Kategorie(int16_t index);
    // After a fee form closed: the document and the parcel values the component wrote back.
    void FormGeschlossen();
    void Speichern();

    // The texts of the menu's categories, in the order of Show's index.
    static const char* const Kategorien[4];

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void Melden(const QString& text);

    Auftrag& auftrag_;
    QMdiArea* mdi_ = nullptr;
    Dokumentansicht* ansicht_ = nullptr;
    std::map<std::string, QLineEdit*> felder_;
    int32_t hWnd_ = 0;
    bool nachsehen_ = false;
};

}  // namespace flavo::host

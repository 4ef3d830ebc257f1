#pragma once
// The message dialog and the file-open dialog.
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/Com.h"

class QMessageBox;

namespace flavo::ui {

// The message dialog the component's MsgBox wrapper creates for each call. The show method is
// the interface's first member; the two value members after it are set to true (-1) by the
// wrapper: they keep the dialog above every other window and centre it on the screen.
class IMeldungsDialog : public virtual IUnknown {
public:
    static constexpr GUID IID{0x6D3B2A71, 0x41C0, 0x4E6A, {0x9B, 0x0E, 0x52, 0x7A, 0x13, 0xC4, 0x88, 0x2F}};

    // Shows the message modally and returns the code of the button pressed: 1 OK, 2 Cancel,
    // 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. `Schaltflächen` is the Windows button-and-icon
    // code: buttons 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
    // 5 Retry/Cancel; plus icon 16 stop, 32 question, 48 exclamation, 64 information; plus
    // default button 0 first, 256 second, 512 third. An empty title shows "Flavo". The help file,
    // help context, the four further values and the picture do not change the dialog.
    virtual int32_t Anzeigen(const std::string& Meldung, int32_t Schaltflächen, const std::string& Titel,
                             const std::string& Hilfedatei, int32_t Hilfekontext, int16_t Zusatz6,
                             const std::string& Zusatz7, int32_t Zusatz8, int32_t Zusatz9, IUnknown* Bild) = 0;
    virtual void ImVordergrund(int16_t wert) = 0;
    virtual void Zentriert(int16_t wert) = 0;
};

inline constexpr GUID CLSID_MeldungsDialog{0x6D3B2A72, 0x41C0, 0x4E6A, {0x9B, 0x0E, 0x52, 0x7A, 0x13, 0xC4, 0x88, 0x2F}};

// New MeldungsDialog: a fresh dialog object. Raises 429 when the class is not available.
ComPtr<IMeldungsDialog> NeuerMeldungsDialog();

// Tests: the message box is shown and then handed to the observer from inside its modal loop;
// the observer answers it (e.g. box.button(QMessageBox::Yes)->click()). Empty = a person answers.
void SetzeMeldungsBeobachter(std::function<void(QMessageBox&)> beobachter);
// Tests: makes the class unavailable (NeuerMeldungsDialog raises 429) or available again.
void SetzeMeldungsDialogVerfügbar(bool verfügbar);

// The error a cancelled dialog raises when its CancelError is set.
inline constexpr int32_t cdlCancel = 32755;

// The common dialog control, used for opening a file.
class CommonDialog {
public:
    // "text|pattern|text|pattern", several patterns of one entry apart by ";", e.g.
    // "Excel Daten (*.xls;*.xlsx)|*.xls;*.xlsx|Alle Dateien (*.*)|*.*".
    std::string Filter;
    std::string DialogTitle;
    std::string InitDir;
    // The chosen file (full path) after ShowOpen; kept as it was when the user cancels.
    std::string FileName;
    // When set, a cancel raises cdlCancel, so the caller can tell it from a chosen file.
    bool CancelError = false;
    // Shows the modal file-open dialog.
    void ShowOpen();

    // Tests: replaces the desktop dialog. The hook sees the dialog's settings and returns
    // true with FileName set for a chosen file, or false for a cancel.
    static void SetzeAntwort(std::function<bool(CommonDialog&)> antwort);
};

}  // namespace flavo::ui

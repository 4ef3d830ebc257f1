/*
 * Builds the error dialog in code. The constructor sets the scale, places three buttons and eleven
 * labels from tables, and wires the click handlers. Form_Load collapses the form to height 3555
 * and restores its position; Details enlarges it to 5640 so the detail rows at tops 3360 to 4800
 * show. Hinweis shows where failures are logged and gives the support address from the settings.
 * Ende stores 5 in RetWert and hides the form, and F1 opens the help topic on error messages.
 */
#include "shared/G_frmError.h"

#include <QStyle>

#include "platform/ui/Einstellungen.h"
#include "platform/ui/Grundlagen.h"
#include "runtime/Falle.h"
#include "shared/G_Funktionen.h"

namespace flavo {

namespace {
const char* const CrLf = "\r\n";
const char* const Schrift = "MS Sans Serif";
constexpr double Punkte = 8.25;
}  // namespace

// The setting is read on each call, so a changed address appears the next time the hint opens.
std::string SupportAdresse() { return ui::GetSetting("WynBrexal", "Support", "Adresse", SupportAdresseStandard); }

G_frmError::G_frmError()
    : Form("G_frmError"),
      cmdIgnorieren(this, "cmdIgnorieren"),
      cmdDetails(this, "cmdDetails"),
      cmdHinweis(this, "cmdHinweis"),
      lblHinweis(this, "lblHinweis"),
      lblNr(this, "lblNr"),
      lblFunktion(this, "lblFunktion"),
      lblModul(this, "lblModul"),
      Label4(this, "Label4"),
      Label3(this, "Label3"),
      Label2(this, "Label2"),
      Label1(this, "Label1"),
      lblErläuterung(this, "lblErläuterung"),
      lblFehler(this, "lblFehler"),
      lblText(this, "lblText") {
    Caption("Problembehandlung");
    BackColor(ui::Formfarbe);
    Icon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    MinButton(false);
    MaxButton(false);
    // The Move positions and sizes below are given in this scale.
    ScaleWidth(6450);
    ScaleHeight(5280);
    KeyPreview(true);

    struct Knopf {
        ui::CommandButton& c;
        const char* text;
        float left;
        int16_t tab;
    };
    // Each row is button, caption, left and tab index. All three buttons share top 2640 and size
    // 1335 x 375, so they sit in one row.
    for (const Knopf& k : {Knopf{cmdIgnorieren, "&Ende", 4800, 11}, Knopf{cmdDetails, "&Details >>", 3360, 12},
                           Knopf{cmdHinweis, "&Hinweis", 360, 13}}) {
        k.c.Caption(k.text);
        k.c.Move(k.left, 2640, 1335, 375);
        k.c.TabIndex(k.tab);
    }
    struct Beschriftung {
        ui::Label& l;
        const char* text;
        float left, top, width, height;
        bool fett;
    };
    // Each row is label, caption, left, top, width, height and bold. The headings of the detail
    // rows are bold, and their value labels sit beside them at left 1800.
    for (const Beschriftung& b : {
             Beschriftung{lblHinweis, "hinweis", 1800, 4800, 4455, 255, false},
             Beschriftung{lblNr, "fehlernummer", 1800, 4320, 4455, 255, false},
             Beschriftung{lblFunktion, "funktionsname", 1800, 3840, 4455, 255, false},
             Beschriftung{lblModul, "modulname", 1800, 3360, 4455, 255, false},
             Beschriftung{Label4, "Zeile:", 480, 4800, 1215, 255, true},
             Beschriftung{Label3, "Fehlernummer:", 480, 4320, 1215, 255, true},
             Beschriftung{Label2, "Funktion:", 480, 3840, 1215, 255, true},
             Beschriftung{Label1, "Modul:", 480, 3360, 1215, 255, true},
             Beschriftung{lblErläuterung, "lblErläuterung", 480, 1560, 5535, 735, false},
             Beschriftung{lblFehler, "lblFehler", 480, 840, 5535, 615, true},
             Beschriftung{lblText, "lblText", 480, 360, 5535, 375, false},
         }) {
        b.l.Caption(b.text);
        b.l.Move(b.left, b.top, b.width, b.height);
        b.l.Font(Schrift, Punkte, b.fett);
        b.l.BackColor(ui::Formfarbe);
    }

    // The handlers capture this, and the buttons are members of the form, so the handlers cannot
    // outlive it.
    cmdDetails.Click = [this] { cmdDetails_Click(); };
    cmdHinweis.Click = [this] { cmdHinweis_Click(); };
    cmdIgnorieren.Click = [this] { cmdIgnorieren_Click(); };
}

void G_frmError::Form_Load() {
    Falle f{"frmError", "Form_Load"};
    // The form starts in its collapsed height; only cmdDetails_Click enlarges it.
    f(110, [&] { Height(3555); });
    f(120, [&] { GetWindowReg(*this); });
    f(130, [&] { lblText.Caption(std::string("In der Anwendung ist ein Problem aufgetreten:") + CrLf + CrLf); });
    f(150, [&] {
        lblErläuterung.Caption(std::string("Wenn das Problem öfters auftritt, informieren Sie bitte die Hotline von Morvane.") +
                               CrLf);
    });
    // This step appends to the caption set in step 150, so it must run after it.
    f(160, [&] {
        lblErläuterung.Caption(lblErläuterung.Caption() + "Beachten Sie auch die Erläuterungen unter 'Hinweis'." + CrLf);
    });
}

void G_frmError::cmdDetails_Click() {
    Falle f{"frmError", "cmdDetails_Click"};
    f(110, [&] { Height(5640); });
}

void G_frmError::cmdHinweis_Click() {
    Falle f{"frmError", "cmdHinweis_Click"};
    std::string meldung;
    // The hint names the log file the logger really writes.
    f(120, [&] { meldung = std::string("Aufgetretene Fehler werden in der Datei 'Brex.log' im Programmverzeichnis mitgeschrieben.") + CrLf; });
    f(130, [&] {
        meldung += std::string("Zur Beseitigung der Fehler senden Sie bitte diese Datei mit einer Beschreibung des Fehlerbilds ") + CrLf;
    });
    // The address is read from the settings when the button is clicked.
    f(140, [&] { meldung += "per e-Mail an " + SupportAdresse() + "." + CrLf; });
    f(150, [&] { MsgBox(meldung, 0, "", "", 0, 0, "", -2, 0, nullptr); });
}

void G_frmError::cmdIgnorieren_Click() {
    Falle f{"frmError", "cmdIgnorieren_Click"};
    // The form is only hidden, not unloaded, so whoever showed it can still read RetWert
    // afterwards.
    f(110, [&] { RetWert = 5; });
    f(120, [&] { Hide(); });
}

void G_frmError::Form_KeyDown(int16_t& KeyCode, int16_t& Shift) {
    (void)Shift;
    Falle f{"G_frmError", "Form_KeyDown"};
    if (f.Wenn(110, [&] { return KeyCode == ui::vbKeyF1; })) {
        // KeyPreview lets the form see keys first, and clearing KeyCode keeps F1 from reaching the
        // focused control.
        f(120, [&] { KeyCode = 0; });
        f(130, [&] { HTMLHelp_ShowTopic("Fehlermeldungen.htm"); });
    }
}

void G_frmError::Form_Unload(int16_t& Cancel) {
    // Neither cancels nor saves the position.
    (void)Cancel;
}

}  // namespace flavo

#include "document/G_frmTabelle.h"

#include "platform/ui/Grundlagen.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/System.h"
#include "runtime/Falle.h"
#include "shared/G_Funktionen.h"

namespace flavo {

G_frmTabelle& G_frmTabelle::Instanz() {
    ui::AnwendungSicherstellen();
    // Lives as long as the component: its Qt widgets must not outlast the application object
    // through a static destructor.
    static G_frmTabelle* instanz = new G_frmTabelle();
    return *instanz;
}

G_frmTabelle::G_frmTabelle()
    : Form("G_frmTabelle"),
      sevFrame1(this, "sevFrame1"),
      optNeu(&sevFrame1, "optNeu"),
      optTabelle(&sevFrame1, "optTabelle", 5),
      optAktTabelle(&sevFrame1, "optAktTabelle"),
      cmdEnde(this, "cmdEnde") {
    Caption("Tabellenwahl");
    ScaleWidth(4245);
    ScaleHeight(3855);
    MinButton(false);
    MaxButton(false);
    BackColor(ui::Formfarbe);

    sevFrame1.Move(480, 120, 3255, 3015);
    sevFrame1.Caption("zu bearbeitende Tabelle auswählen");
    sevFrame1.BackColor(ui::Formfarbe);

    optNeu.Move(480, 360, 2055, 255);
    optNeu.Caption("neuer Abrechnungspunkt");
    optNeu.BackColor(ui::Formfarbe);
    for (int16_t i = 0; i < optTabelle.Count(); ++i) {
        ui::OptionButton& opt = optTabelle(i);
        opt.Move(480, 720 + 360 * static_cast<float>(i), 2055, 255);
        opt.Caption(std::to_string(i + 1) + ". vorhandener Eintrag");
        opt.BackColor(ui::Formfarbe);
    }
    optAktTabelle.Move(480, 2520, 2655, 375);
    optAktTabelle.Caption("aktuelle Cursorposition als Abrechnungspunkt interpretieren");
    optAktTabelle.BackColor(ui::Formfarbe);

    cmdEnde.Move(2400, 3240, 1335, 375);
    cmdEnde.Caption("&OK");
    cmdEnde.Default(true);
    cmdEnde.Click = [this] { cmdEnde_Click(); };
}

void G_frmTabelle::Form_Load() {
    Falle f{"G_frmTabelle", "Form_Load"};
    f(100, [&] { GetWindowReg(*this); });
    f(110, [&] { Icon(ui::LoadResPicture(9, ui::vbResIcon)); });
    f(120, [&] { optNeu.Value(true); });
    f(130, [&] { cmdEnde.Picture(ui::ImageListButton().ListImages("OK").Picture()); });
}

void G_frmTabelle::showEvent(QShowEvent* e) {
    Form::showEvent(e);
    // Given to any option of the group, the keys go to the chosen one.
    optNeu.setFocus(Qt::OtherFocusReason);
}

void G_frmTabelle::cmdEnde_Click() {
    Falle f{"G_frmTabelle", "cmdEnde_Click"};
    // Hidden, not unloaded: the choice stays for the caller and for the next use.
    f(100, [&] { Hide(); });
}

void G_frmTabelle::Form_Unload(int16_t& Cancel) {
    (void)Cancel;
    Falle f{"G_frmTabelle", "Form_Unload"};
    f(100, [&] { SetWindowReg(*this); });
}

}  // namespace flavo

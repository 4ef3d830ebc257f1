/*
 * Stores dialog positions in the per-user settings, with the form's name as the section, and
 * restores them. It also wraps the message dialog and opens the help file that lies beside the
 * component's own library. GetWindowReg reads back what SetWindowReg saved; a form that was never
 * saved is centred over its owner instead. Each procedure runs its statements as numbered steps of
 * a Falle, so a failing step is logged under its number.
 */
#include "shared/G_Funktionen.h"

#include <dlfcn.h>

#include "platform/ui/Dialoge.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/System.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Objekt.h"

namespace flavo {

namespace {
const char* const Modul = "G_Funktionen";
const char* const Anwendung = "WynBrexal";

// A key counts as saved when its stored text is non-empty.
bool Gespeichert(const ui::Form& frm, const char* schlüssel) {
    return !ui::GetSetting(Anwendung, frm.Name(), schlüssel).empty();
}

}  // namespace

// dladdr on a function of this library gives the path of the shared object that contains it, not
// the path of the host program. If that lookup fails, the working folder is used.
std::filesystem::path KomponentenOrdner() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KomponentenOrdner), &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path();
    return std::filesystem::current_path();
}

void GetWindowReg(ui::Form& frm) {
    Falle f{Modul, "GetWindowReg"};
    // The state is restored first, because only a normal window gets Top and Left.
    f(110, [&] { frm.WindowState(CInt(Variant(ui::GetSetting(Anwendung, frm.Name(), "State", "0")))); });
    if (f.Wenn(120, [&] { return frm.WindowState() == ui::vbNormal; })) {
        // Never placed by this user: over the host's window, not in the screen's corner over its menu.
        if (f.Wenn(125, [&] { return !Gespeichert(frm, "Top") && !Gespeichert(frm, "Left"); })) {
            f(126, [&] { frm.ÜberBesitzerZentrieren(); });
            // Both keys must be missing for centring. If either one was saved, the stored position
            // is used, and the other key reads as "0".
            return;
        }
        f(130, [&] { frm.Top(CSng(Variant(ui::GetSetting(Anwendung, frm.Name(), "Top", "0")))); });
        f(140, [&] { frm.Left(CSng(Variant(ui::GetSetting(Anwendung, frm.Name(), "Left", "0")))); });
    }
}

void SetWindowReg(ui::Form& frm) {
    Falle f{Modul, "SetWindowReg"};
    f(110, [&] { ui::SaveSetting(Anwendung, frm.Name(), "State", CStr(Variant(frm.WindowState()))); });
    // Top and Left are only saved in the normal state, so a minimised or maximised window keeps
    // its last normal position.
    if (f.Wenn(120, [&] { return frm.WindowState() == ui::vbNormal; })) {
        f(130, [&] { ui::SaveSetting(Anwendung, frm.Name(), "Top", CStr(Variant(frm.Top()))); });
        f(140, [&] { ui::SaveSetting(Anwendung, frm.Name(), "Left", CStr(Variant(frm.Left()))); });
    }
}

int32_t MsgBox(std::string Meldung, int32_t Schaltflächen, std::string Titel, std::string Hilfedatei,
               int32_t Hilfekontext, int16_t Zusatz6, std::string Zusatz7, int32_t Zusatz8, int32_t Zusatz9,
               IUnknown* Bild) {
    Falle f{Modul, "MsgBox"};
    int32_t ergebnis = 0;
    ComPtr<ui::IMeldungsDialog> dialog;
    // Creation, centring and bringing to the front happen before the dialog is shown. If creation
    // fails, the later steps fail too and ergebnis stays 0.
    f(120, [&] { dialog = ui::NeuerMeldungsDialog(); });
    f(130, [&] { Objekt(dialog).Zentriert(-1); });
    f(140, [&] { Objekt(dialog).ImVordergrund(-1); });
    f(140, [&] {
        ergebnis = Objekt(dialog).Anzeigen(Meldung, Schaltflächen, Titel, Hilfedatei, Hilfekontext, Zusatz6, Zusatz7,
                                           Zusatz8, Zusatz9, Bild);
    });
    f(150, [&] { dialog.reset(); });
    return ergebnis;
}

void HTMLHelp_ShowTopic(std::string Thema) {
    Falle f{Modul, "HTMLHelp_ShowTopic"};
    std::string datei;
    // The path is built from the library folder on each call, not from the working folder.
    f(120, [&] { datei = (KomponentenOrdner() / "Hilfe" / "WynHelp.chm").string(); });
    if (f.Wenn(130, [&] { return Thema.empty(); }))
        f(140, [&] { ui::HtmlHelpA(0, datei, ui::HH_DISPLAY_TOPIC, ""); });
    else
        f(150, [&] { ui::HtmlHelpA(0, datei, ui::HH_DISPLAY_TOPIC, Thema); });
}

}  // namespace flavo

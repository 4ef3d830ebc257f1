#pragma once
// Window positions of dialogs per user, the component's one message-box wrapper and the help
// opener. Every procedure traps its failures under the module text "G_Funktionen".
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/Com.h"

namespace flavo::ui {
class Form;
}

namespace flavo {

// Restores the window state and, in the normal state, Top and Left of `frm` from the user's
// settings (application "WynBrexal", section = the form's name, keys "State", "Top", "Left").
void GetWindowReg(ui::Form& frm);
// Saves the window state and, in the normal state, Top and Left of `frm`.
void SetWindowReg(ui::Form& frm);

// Shows a message through the message dialog and returns the button's code (6 Yes, 7 No, 1 OK);
// 0 when no dialog could be shown. The defaults are the further arguments every caller passes.
int32_t MsgBox(std::string Meldung, int32_t Schaltflächen, std::string Titel = "", std::string Hilfedatei = "",
               int32_t Hilfekontext = 0, int16_t Zusatz6 = 0, std::string Zusatz7 = "", int32_t Zusatz8 = -2,
               int32_t Zusatz9 = 0, IUnknown* Bild = nullptr);

// Opens the component's help file ("Hilfe/WynHelp.chm" beside the component's libraries) at
// `Thema`, or at its start page for empty text.
void HTMLHelp_ShowTopic(std::string Thema);

// The folder of the component's libraries (where the help folder lies).
std::filesystem::path KomponentenOrdner();

}  // namespace flavo

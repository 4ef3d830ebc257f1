#pragma once
// The error log: every trapped failure of the component appends one block to "Brex.log" in the
// folder of the component's libraries (or the user's state folder, see ProtokollDatei). The log registers itself as the runtime's logger, so a
// failing step of a `Falle` lands here.
//
// A block (lines end in CR LF):
//   3.3.08 14:05   Error 13: 
//   Typen unverträglich
//   Zeile: 400
//   Ort  : Rechnung.Show
//   User : , 
//   (empty line)
#include <cstdint>
#include <filesystem>
#include <string>

namespace flavo {

// The error record of the type library.
struct Flavo_Error {
    std::string Funktionsname;  // module and procedure text joined without separator
    std::string strFehler;      // description
    std::string strModul;
    std::string strFunktion;
    std::string strNr;          // error number as decimal text
    int32_t Hinweis = 0;        // statement number
};

// The last logged error that came from a different procedure than the one before it.
extern Flavo_Error LetzterFehler;

// Logs the current error (flavo::Err(): number, description, statement number) under module and
// procedure; must be called while that error is current. Never fails; returns "5".
std::string FehlerProtokollieren(std::string strModul, std::string strFunktion);

// Registers the log with the runtime's traps. Done by the library when it is loaded; calling it
// again is harmless.
void FehlerprotokollEinrichten();

// The walk of the database engine's error collection after error 3146; the database layer sets it.
void SetzeDaoFehlerDurchlauf(void (*durchlauf)());

// The folder of "Brex.log": the folder of this library where this user may append to the log
// there (an existing "Brex.log" that opens for appending, or a folder the user may write), else
// $XDG_STATE_HOME/flavo (~/.local/state/flavo), unless a test set another one; an empty path
// restores the default.
void SetzeProtokollOrdner(const std::filesystem::path& ordner);
std::filesystem::path ProtokollDatei();
// The folder of the log when the libraries are in `bibliothek` (the default of ProtokollDatei).
std::filesystem::path ProtokollOrdnerBei(const std::filesystem::path& bibliothek);

}  // namespace flavo

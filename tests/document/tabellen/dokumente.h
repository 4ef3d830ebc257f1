#pragma once
// Test documents for the table lookup: described as a list of paragraphs and tables with their
// comments, written with the document layer, and optionally rewritten by LibreOffice (a second,
// independent writer of .docx) before the test opens them.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/word/Word.h"

namespace flavo {
class G_frmTabelle;
}

namespace tabtest {

namespace fs = std::filesystem;

struct Kommentar {
    int zeile = 1, spalte = 5;
    std::string text;
};

struct Element {
    bool tabelle = false;
    // A paragraph: its text and the comment over it ("" for none).
    std::string text;
    std::string kommentar;
    // A table: size, comments, and cell texts by row (missing cells stay empty).
    int zeilen = 2, spalten = 5;
    std::vector<Kommentar> kommentare;
    std::vector<std::vector<std::string>> zellen;
};

Element Absatz(std::string text, std::string kommentar = "");
Element Tabelle(std::vector<Kommentar> kommentare = {}, int spalten = 5, int zeilen = 2);
// A table whose only comment is `marke` on cell (1,5).
Element Markiert(const std::string& marke);

using Beschreibung = std::vector<Element>;

// Writes the document with the layer (a paragraph between consecutive tables keeps them apart).
void Schreiben(const Beschreibung& b, const fs::path& datei);

enum class Quelle { Schicht, LibreOffice };
const char* Name(Quelle q);
inline void PrintTo(Quelle q, std::ostream* os) { *os << Name(q); }

// Rewrites every file with LibreOffice headless (one run, a private profile) into `zielordner`;
// the files keep their names. Fails the test when LibreOffice does not deliver them.
void MitLibreOffice(const std::vector<fs::path>& dateien, const fs::path& zielordner);

// The described documents (`name`.docx each) for `q`: written by the layer once per process, or
// rewritten by LibreOffice in one run for the whole folder, shared by all test processes.
std::vector<fs::path> Bereitstellen(const std::string& ordner,
                                    const std::vector<std::pair<std::string, Beschreibung>>& dokumente, Quelle q);

// Opens the document and makes it the component's Doc and WordApp; the cursor stays at the start.
flavo::ComPtr<flavo::word::Document> Öffnen(const fs::path& datei);
// Puts the cursor (an insertion point) into cell (1,1) of table k of the component's document.
void CursorInTabelle(int k);

// Every failure the traps report, as "Modul.Prozedur Nummer" in order; cleared by Mitschreiben.
std::vector<std::string>& Protokoll();
void Mitschreiben();
int Anzahl(const std::string& ort);  // failures reported for "Modul.Prozedur"

// What the user does in the table-choice dialog: the option to click ("optNeu", "optTabelle(i)",
// "optAktTabelle", or "" for none), then OK; or "schliessen": the window's close button.
// Records what the dialog offered. The observer stays set until Beenden.
struct Dialogbesuch {
    bool gezeigt = false;
    std::string wählbar;  // '1'/'0' for optTabelle(0..4), then optAktTabelle
    bool neuWählbar = false;
    std::string gewählt;  // which option was chosen when the dialog came up
};
void DialogFühren(std::string aktion, Dialogbesuch& besuch, const fs::path& bild = {});
void DialogBeenden();

// The state of a dialog between uses: unloaded, so the next use starts with Form_Load.
void DialogEntladen();

// The settings store in a scratch folder, never the user's.
void EinstellungenAbseits(const fs::path& ordner);

}  // namespace tabtest

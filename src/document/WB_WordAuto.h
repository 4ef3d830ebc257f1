#pragma once
// Finding the table a fee form is to edit, and marking a table the form has written.
// Failures are logged under the module text "WB_WordAuto" and the procedure goes on.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/word/Word.h"

namespace flavo {

// The table a form is to edit, or none (the form writes a new table).
// Fortsetzen false: counts the markers `Marke` of the document and, when there is one or the
// cursor stands in a table without comments, asks the user through the table-choice dialog
// which table is meant; remembers the chosen table's position in TabellenNr.
// Fortsetzen true: searches onward from position TabellenNr for the first table whose first
// comment is `Marke`, without asking; stops at a table of another component ("RE_HOAI_Kosten").
std::optional<word::Table> TabelleErmitteln(std::string Marke, bool Fortsetzen);

// Marks a table just written: adds a comment with the text `Marke` over its whole cell (1,5)
// (in spite of the name, no bookmark). An existing marker is neither looked for nor removed.
void BookmarkSetzen(word::Table Tabelle, std::string Marke);

// The 1-based position (in Document.Tables) of the table last chosen through the dialog, 0 when
// a new table was chosen last; 0 when the component is loaded. One value for the whole
// component, shared by all forms and documents.
int16_t TabellenNr();
// For tests only: sets the value as a former call would have left it.
void SetzeTabellenNr(int16_t nr);

}  // namespace flavo

#pragma once
// A total place filled as the sum pass fills it: directly after the comment's reference, replacing
// an earlier total found by its " €" within the 15 characters after the reference.
#include <string>

#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"

namespace flavo::test {

inline void SummeEinsetzen(word::Document& d, const word::Comment& kommentar, const std::string& betrag) {
    word::Selection sel = d.Application()->Selection();
    word::Range ref = kommentar.Reference();
    ref.Collapse(word::wdCollapseEnd);
    ref.Select();
    sel.MoveEnd(word::wdCharacter, 15);
    std::string fenster = sel.Text();
    sel.Collapse(word::wdCollapseStart);
    int32_t p = InStr(fenster, " €");
    if (p > 0) sel.MoveEnd(word::wdCharacter, p + 2);
    sel.SetText(betrag + " € ");
}

}  // namespace flavo::test

#pragma once
// The conventions of the job's Word document, shared by every part of the component that writes
// or reads it: the fee forms write their tables and have them marked, the invoice module reads
// every table's amounts and rebuilds the sum table. The component keeps no record of its own;
// it finds everything again through comments with fixed texts (markers) and cell positions.
//
// Every function here raises the document layer's failures (Laufzeitfehler) to its caller, which
// traps them with its own statement numbers; only Einfügestelle traps step by step, through the
// caller's Falle.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/word/Word.h"

namespace flavo {
class Falle;
}

namespace flavo::Abrechnungsdokument {

// Marker comments: a comment is a marker when its whole text equals the name exactly.
// The fee tables' markers (on cell (1,5)), written by BookmarkSetzen:
inline const std::string MarkeFlurstückszerlegung = "Flavo_HX_02_1";
inline const std::string MarkeEinsichtnahme = "Flavo_HX_02_1_Ein";
inline const std::string MarkeGebäudeaufnahme = "Flavo_HX_02_2";
inline const std::string MarkeVermessung = "Flavo_HX_02_3";
inline const std::string MarkeGrenzfeststellung = "Flavo_HX_02_4";
// Another component's fee tables: the continued search stops there.
inline const std::string MarkeFremdeKosten = "RE_HOAI_Kosten";
// The sum table, on its cell (1,1).
inline const std::string MarkeSumme = "RE_Summe";
// The template's insertion point for new tables.
inline const std::string MarkeStart = "wynStart";
// The template's total places.
inline const std::string PlatzGesamt = "wynGesamt";
inline const std::string PlatzNetto = "wynNetto";
inline const std::string PlatzMwSt = "wynMwSt";
inline const std::string PlatzBrutto = "wynBrutto";
inline const std::string PlatzAuslagen = "wynAuslagen";
// The payment-term text box (Shape.Name).
inline const std::string FormZahlungsziel = "Zahlungsziel";

// Column 5 of a table holds the row's amount.
inline constexpr int32_t Betragsspalte = 5;
// Cell (1,2) of the sum table; a table whose cell (1,2) reads exactly this is never summed.
inline const std::string SummenKennung = "Summe";

// Exact, case-sensitive comparison of the whole comment text with the whole name; no trimming.
inline bool IstMarke(const std::string& kommentarText, const std::string& name) {
    return kommentarText == name;
}

// The text of a comment (Comment.Range.Text).
std::string KommentarText(const word::Comment& kommentar);

// The text of the table's first comment in document order (the table's owner); none for a
// table without comments.
std::optional<std::string> Besitzer(const word::Table& tabelle);

// True when the table's first comment is the marker `marke`. A marker behind another first
// comment (a reader's comment in a header cell before cell (1,5)) does not count.
bool GehörtZu(const word::Table& tabelle, const std::string& marke);

// How many comments of the whole document carry the text `marke`, wherever they stand (a second
// marker in one table and a marker outside any table count too). A 16-bit count: raises 6
// (overflow) beyond 32767.
int16_t MarkenZählen(word::Document& doc, const std::string& marke);

// A cell's text as Range.Text gives it, without its last two characters (the end-of-cell mark:
// carriage return and character 7). Raises 5 for a text shorter than two characters.
std::string OhneZellende(const std::string& zellText);

// The text of cell (zeile, 5) without the end-of-cell mark and with every carriage return
// removed; none when the remainder was empty (the row has no amount). Raises the layer's
// failure when the cell does not exist.
std::optional<std::string> BetragText(const word::Table& tabelle, int32_t zeile);

// CVal of BetragText: a formatted amount followed by " €" or a blank gives its number, a header
// text gives 0; none for an empty cell.
std::optional<double> Betrag(const word::Table& tabelle, int32_t zeile);

// The VAT percent of row `zeile`: CVal of the text of the first comment in cell (zeile, 5), or
// `standardSatz` when the cell has no comment. 0 or less marks the row as free of VAT.
double Steuersatz(const word::Table& tabelle, int32_t zeile, double standardSatz);

// True when cell (1,2) reads exactly "Summe" (its text without the end-of-cell mark). Raises
// the layer's failure when the cell cannot be read; the sum pass then sums the table.
bool IstSummentabelle(const word::Table& tabelle);

// True when any comment anchored in the table has exactly the text `marke` (the removal of old
// sum tables looks at every comment of the table, not only the first).
bool TrägtMarke(const word::Table& tabelle, const std::string& marke);

// Where a new table goes.
enum class Platzierung {
    // The fee forms: every "wynStart" comment, in collection order, gets its paragraph; the
    // place before the last one is used.
    Gebührentabelle,
    // The sum table: the first "wynStart" comment only.
    Summentabelle,
};

// The insertion point for a new table: for each "wynStart" comment (see Platzierung) its anchor
// collapsed to its start, moved back by one word, a paragraph inserted before it and collapsed
// to its start; without such a comment the end of the document's main text after a new
// paragraph. Each Word call runs as one step of `falle` under statement number `zeile`, so a
// failing call is logged for the caller's procedure and the rest goes on; a "wynStart" whose
// place cannot be reached is passed over. Nothing (IstNothing) only when every way failed.
// The steps are critical when `kritisch` (what their failure means) is not empty.
// The sum table adds its one more paragraph itself.
word::Range Einfügestelle(word::Document& doc, Platzierung art, Falle& falle, int32_t zeile,
                          const std::string& kritisch);

// Where a sum table of an earlier run stood, when that is still the place the rule gives the new
// one: `frühere` are the places of the sum tables this run has deleted (their ranges after the
// deletion). One of them is taken when nothing but empty paragraphs stands between it and the
// point where the rule would insert its paragraphs (one word before the first "wynStart"
// comment's anchor, or the end of the main text), and a paragraph mark stands right before it,
// so the table still has a paragraph of its own. The new sum table then goes there as it is,
// and neither of the rule's paragraphs is inserted: a run on a document whose sum table it
// wrote leaves the paragraphs as they were. Nothing (IstNothing) when no place qualifies.
// Changes nothing; raises the layer's failures.
word::Range FrühererSummenplatz(word::Document& doc, const std::vector<word::Range>& frühere);

}  // namespace flavo::Abrechnungsdokument

/*
 * Implements the document conventions by reading Word back: a table's owner, marker counts,
 * amounts and rates all come from comment texts and fixed cell positions. The two placement
 * functions find the table position from the template's "wynStart" comments. Einfügestelle wraps
 * each Word call in the caller's Falle, so a failed call skips only that step; the other functions
 * let failures propagate.
 */
#include "document/Abrechnungsdokument.h"

#include "runtime/Arithmetik.h"
#include "runtime/Falle.h"
#include "runtime/Zeichenketten.h"
#include "shared/Funktionen.h"

namespace flavo::Abrechnungsdokument {

std::string KommentarText(const word::Comment& kommentar) { return kommentar.Range().Text(); }

std::optional<std::string> Besitzer(const word::Table& tabelle) {
    word::Comments kommentare = tabelle.Range().Comments();
    if (kommentare.Count() == 0) return std::nullopt;
    return KommentarText(kommentare.Item(1));
}

bool GehörtZu(const word::Table& tabelle, const std::string& marke) {
    std::optional<std::string> besitzer = Besitzer(tabelle);
    return besitzer && IstMarke(*besitzer, marke);
}

int16_t MarkenZählen(word::Document& doc, const std::string& marke) {
    int16_t n = 0;
    for (const word::Comment& k : doc.Comments().Alle())
        if (IstMarke(KommentarText(k), marke)) n = IntSumme(n, 1);
    return n;
}

// For a cell text of "12", a carriage return and character 7 (length 4), Left keeps the first 2
// characters, "12".
std::string OhneZellende(const std::string& zellText) { return Left(zellText, Len(zellText) - 2); }

std::optional<std::string> BetragText(const word::Table& tabelle, int32_t zeile) {
    std::string text = OhneZellende(tabelle.Cell(zeile, Betragsspalte).Range().Text());
    if (text.empty()) return std::nullopt;
    // Removed only after the emptiness test: a cell holding an empty paragraph still has an
    // amount, which reads as 0.
    return Replace(text, vbCr, "");
}

std::optional<double> Betrag(const word::Table& tabelle, int32_t zeile) {
    std::optional<std::string> text = BetragText(tabelle, zeile);
    if (!text) return std::nullopt;
    return CVal(*text);
}

double Steuersatz(const word::Table& tabelle, int32_t zeile, double standardSatz) {
    word::Comments kommentare = tabelle.Cell(zeile, Betragsspalte).Range().Comments();
    // Only the cell's first comment counts, and any comment there replaces standardSatz, whatever
    // its text.
    if (kommentare.Count() > 0) return CVal(KommentarText(kommentare.Item(1)));
    return standardSatz;
}

bool IstSummentabelle(const word::Table& tabelle) {
    // The whole cell text must match, including its end-of-cell mark, so a trailing blank or a
    // second paragraph in the cell makes it a table to be summed.
    return tabelle.Cell(1, 2).Range().Text() == SummenKennung + vbCr + vbZelle;
}

bool TrägtMarke(const word::Table& tabelle, const std::string& marke) {
    for (const word::Comment& k : tabelle.Range().Comments().Alle())
        if (IstMarke(KommentarText(k), marke)) return true;
    return false;
}

word::Range Einfügestelle(word::Document& doc, Platzierung art, Falle& falle, int32_t zeile, const std::string& kritisch) {
    word::Range stelle;
    std::vector<word::Comment> kommentare;
    // If this step fails, the list stays empty and the function falls through to the end of the
    // document.
    falle.Schritt(zeile, kritisch, [&] { kommentare = doc.Comments().Alle(); });
    for (const word::Comment& k : kommentare) {
        std::string text;
        falle.Schritt(zeile, kritisch, [&] { text = KommentarText(k); });
        // A comment whose text could not be read stays empty and is never a marker.
        if (!IstMarke(text, MarkeStart)) continue;
        word::Range r;
        falle.Schritt(zeile, kritisch, [&] { r = k.Reference(); });
        falle.Schritt(zeile, kritisch, [&] { r.Collapse(word::wdCollapseStart); });
        falle.Schritt(zeile, kritisch, [&] { r.MoveStart(word::wdWord, -1); });
        // A failed earlier step leaves r Nothing; the calls after it fail too and are only logged.
        falle.Schritt(zeile, kritisch, [&] { r.InsertParagraphBefore(); });
        falle.Schritt(zeile, kritisch, [&] { r.Collapse(word::wdCollapseStart); });
        // A marker whose anchor cannot be reached keeps the place found before it.
        if (!r.IstNothing()) stelle = r;
        // For fee tables the loop goes on, inserting a paragraph at each marker and keeping the
        // last place it reached.
        if (art == Platzierung::Summentabelle && !stelle.IstNothing()) break;
    }
    if (!stelle.IstNothing()) return stelle;

    // If Content fails, stelle stays Nothing and so does the result.
    falle.Schritt(zeile, kritisch, [&] { stelle = doc.Content(); });
    falle.Schritt(zeile, kritisch, [&] { stelle.Collapse(word::wdCollapseEnd); });
    falle.Schritt(zeile, kritisch, [&] { stelle.InsertParagraphAfter(); });
    falle.Schritt(zeile, kritisch, [&] { stelle.Collapse(word::wdCollapseEnd); });
    return stelle;
}

word::Range FrühererSummenplatz(word::Document& doc, const std::vector<word::Range>& frühere) {
    if (frühere.empty()) return {};
    // The point where the rule inserts its paragraphs.
    word::Range punkt;
    // This matches Einfügestelle's first-marker path but inserts no paragraph, so the document
    // stays unchanged.
    for (const word::Comment& k : doc.Comments().Alle()) {
        if (!IstMarke(KommentarText(k), MarkeStart)) continue;
        punkt = k.Reference();
        punkt.Collapse(word::wdCollapseStart);
        punkt.MoveStart(word::wdWord, -1);
        punkt.Collapse(word::wdCollapseStart);
        break;
    }
    if (punkt.IstNothing()) {
        punkt = doc.Content();
        punkt.Collapse(word::wdCollapseEnd);
    }
    const int32_t p = punkt.Start();
    for (const word::Range& alt : frühere) {
        const int32_t a = alt.Start();
        // Position 0 is excluded because the character before a is read; a place after the point
        // cannot be reached from it.
        if (a < 1 || a > p) continue;
        // A cell or row mark reads as carriage return and character 7, text as itself: only bare
        // paragraph marks are empty paragraphs.
        const std::string dazwischen = doc.Range(a, p).Text();
        // With a = 120 and p = 122, a text of two carriage returns passes; a carriage return
        // followed by character 7 is a cell mark and fails.
        if (dazwischen.find_first_not_of('\r') != std::string::npos) continue;
        if (doc.Range(a - 1, a).Text() != vbCr) continue;
        // The first qualifying place in the order of frühere wins; SummeBilden fills that list
        // from the last table back.
        return doc.Range(a, a);
    }
    return {};
}

}  // namespace flavo::Abrechnungsdokument

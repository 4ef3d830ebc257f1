/*
 * Builds a five-column test fee form on the Gebührenformular base. The constructor hands the base
 * the form's traits and places the widgets. The overrides supply the form-specific steps: filling
 * a new line from the session values, computing the fee of an edited line, reading a found Word
 * table into the grid, setting up the grid, recording deletions and writing the grid as a new
 * table. Each grid or document step runs through the Falle `f` with its own step number, and the
 * counters and `Gelöscht` let tests see which steps ran.
 */
#include "Testformular.h"

#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "shared/Funktionen.h"

namespace flavo::test {

namespace {
// Formats are given as (column, width, decimals), so 1234 typed into column 2 shows as "   1.234"
// in 8 characters without decimals. Column 5 holds the fee and column 4 the share. Column 4 is
// also the column where Tab on the last line appends a new line.
fees::Formularmerkmale TestMerkmale(fees::Anteilsart anteil, std::string name) {
    fees::Formularmerkmale m;
    m.Name = std::move(name);
    m.Gittername = "GridGebühren9";
    m.Tabellenname = Testmarke;
    m.Spalten = 5;
    m.Gebührenspalte = 5;
    m.LetzteTabSpalte = 4;
    m.Anteilsspalte = 4;
    m.Formate = {{2, 8, 0}, {3, 4, 0}, {4, 4, 0}};
    m.NachTabEditMode = true;
    m.Anteil = anteil;
    return m;
}
}  // namespace

Testformular::Testformular(fees::Anteilsart anteil, std::string name) : Gebührenformular(TestMerkmale(anteil, std::move(name))) {
    Caption("Testgebühr");
    ScaleWidth(8955);
    ScaleHeight(5700);
    Label1.Move(480, 120, 5415, 375);
    Label1.Caption("Testgebühr ");
    lblVersion.Move(7800, 120, 1095, 255);
    Gitter.Move(360, 600, 8295, 4215);
    CommandNeu.Move(480, 5040, 1335, 375);
    CommandLöschen.Move(1920, 5040, 1335, 375);
    CommandAbbruch.Move(5880, 5040, 1335, 375);
    CommandEnde.Move(7320, 5040, 1335, 375);
}

void Testformular::NeuWerte() {
    Falle f{Merkmale().Name, "NeuWerte"};
    ++NeuWerteAufrufe;
    // Col chooses the cell that the next Text writes, so each value is preceded by its column.
    // Column 5 stays empty, so a new line has no fee until it is edited, and the cursor ends on
    // column 1.
    f(100, [&] { Gitter.Col(2); });
    f(110, [&] { Gitter.Text(WertFormatieren(ZahlText(Sitzung().Werte.Fläche), 8, 0)); });
    f(120, [&] { Gitter.Col(3); });
    f(130, [&] { Gitter.Text(" 1"); });
    f(140, [&] { Gitter.Col(4); });
    f(150, [&] { Gitter.Text("1000"); });
    f(160, [&] { Gitter.Col(1); });
    f(170, [&] { Gitter.Text("Flst.Nr. " + Sitzung().Werte.Flurstücksnummer); });
}

void Testformular::ÜbernehmenWerte() {
    Falle f{Merkmale().Name, "ÜbernehmenWerte"};
    ++ÜbernehmenAufrufe;
    // The row to work on is the grid's current row, with 1 passed to f.Wert as the third argument.
    const int32_t r = f.Wert(100, [&] { return Gitter.Row(); }, 1);
    double wert = 0, anzahl = 0;
    int16_t anteil = 0;
    f(110, [&] { wert = CVal(Gitter.CellText(r, 2)); });
    f(120, [&] { anzahl = CVal(Gitter.CellText(r, 3)); });
    f(130, [&] { anteil = CInt(Variant(CVal(Gitter.CellText(r, 4)))); });
    // The session's area follows the value typed here, so the next line NeuWerte builds starts
    // from it.
    f(140, [&] { Sitzung().Werte.Fläche = wert; });
    // Fee = value / 100 + count, scaled by the share. For example, value 1234, count 7 and share
    // 333 give 19.34, a third of which, 6.447, is shown as "    6,45".
    const double gebühr = fees::Anteilsregel(wert / 100 + anzahl, anteil);
    f(150, [&] { Gitter.CellText(r, 5, WertFormatieren(ZahlText(gebühr), 8, 2)); });
}

void Testformular::TabelleLesen(Falle& f, word::Table& tabelle) {
    int32_t zeilen = 0;
    f(300, [&] { zeilen = tabelle.Rows().Count(); });
    f(310, [&] { Gitter.Rows(zeilen - 1); });
    f(320, [&] { Gitter.Cols(5); });
    // Table row 1 is the header, so grid line i comes from table row i + 1. Each cell text loses
    // its last two characters before use, and column 1 is cut before the first vbZeile. Columns 2
    // and 3 are not read, and column 4 is always set to the full share of 1000.
    for (int32_t i = 1; i < zeilen; ++i) {
        f(330, [&] {
            std::string s = tabelle.Cell(i + 1, 1).Range().Text();
            s = flavo::Left(s, Len(s) - 2);
            const int32_t p = InStr(s, vbZeile);
            Gitter.CellText(i, 1, p > 0 ? flavo::Left(s, p - 1) : s);
        });
        f(340, [&] {
            std::string s = tabelle.Cell(i + 1, 5).Range().Text();
            Gitter.CellText(i, 5, WertFormatieren(ZahlText(CVal(flavo::Left(s, Len(s) - 2))), 8, 2));
        });
        f(350, [&] { Gitter.CellText(i, 4, "1000"); });
    }
}

void Testformular::GitterEinrichten(Falle& f) {
    const char* köpfe[] = {"Flurstück", " Wert", " Anzahl", " Anteil [1/1000]", " Kosten [€]"};
    const int32_t breiten[] = {2700, 1300, 1100, 1400, 1000};
    for (int32_t c = 1; c <= 5; ++c) {
        f(400, [&] { Gitter.ColHeader(c, köpfe[c - 1]); });
        f(410, [&] { Gitter.ColWidth(c, breiten[c - 1]); });
        f(420, [&] { Gitter.ColAlignment(c, c == 1 ? 0 : 1); });
    }
    // The fee column is only ever written by ÜbernehmenWerte, so its cells are not editable.
    f(430, [&] { Gitter.ColEditable(5, false); });
    f(440, [&] { Gitter.Col(1); });
}

void Testformular::ZeileGelöscht(int32_t zeile) {
    Gelöscht.push_back(zeile);
    // With AuswahlBehalten, the row now at the deleted index is selected, clamped to the last row.
    // For example, deleting row 4 of 4 leaves 3 rows and selects row 3.
    if (AuswahlBehalten && Gitter.Rows() > 0) Gitter.SelectRow(std::min(zeile, Gitter.Rows()));
}

bool Testformular::TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) {
    const int32_t zeilen = f.Wert(200, [&] { return Gitter.Rows(); }, 0);
    // The table gets one header row plus one row per grid line, so with zero lines it holds only
    // the header. When no table is added, `neu` stays empty and the method still returns true.
    f(210, [&] { neu = Doc().Tables().Add(platz, zeilen + 1, 5); });
    if (!neu) return true;
    f(220, [&] { neu->Cell(1, 1).Range().InsertAfter("Testgebühr"); });
    f(230, [&] { neu->Cell(1, 5).Range().InsertAfter(vbCrLf + vbCrLf + "Gebühr [€]"); });
    for (int32_t r = 1; r <= zeilen; ++r) {
        f(240, [&] { neu->Cell(r + 1, 1).Range().InsertAfter(Gitter.CellText(r, 1)); });
        // Columns 2 to 4 are not written. The share line goes into the parcel cell of table row r
        // + 1 through the base's AnteilszeileSchreiben.
        AnteilszeileSchreiben(f, 250, *neu, r);
        f(260, [&] { neu->Cell(r + 1, 5).Range().InsertAfter(Gitter.CellText(r, 5) + " €"); });
    }
    return true;
}

}  // namespace flavo::test

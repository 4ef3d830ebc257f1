#include "fees/kat4/frmKat4.h"

#include <algorithm>
#include <array>
#include <string>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "platform/ui/Grundlagen.h"
#include "runtime/Arithmetik.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"

namespace flavo::fees {

namespace {

constexpr int32_t Zeilenhöhe = 300;
const std::string Marke = "Flavo_HX_02_4";
const std::string Titel = "Grenzfeststellung nach Nr. 78.6";
const std::string Tausendstel = "/1000";

// The land value up to which the lower rate applies, and the two rates, in euro.
constexpr double Wertgrenze = 25.56;
constexpr double SatzHoch = 76.69;
constexpr double SatzNiedrig = 51.13;
// The reduction of item 78.6.3 counts at most this many percent.
constexpr int16_t HöchsteErmäßigung = 10;

Formularmerkmale Kat4Merkmale() {
    Formularmerkmale m;
    m.Name = "frmKat4";
    m.Gittername = "GridGebühren6";
    m.Tabellenname = Marke;
    m.Spalten = 6;
    m.Gebührenspalte = 6;
    m.LetzteTabSpalte = 5;
    m.Anteilsspalte = 5;
    m.Formate = {{2, 4, 0}, {3, 4, 0}, {4, 8, 2}};
    m.NachTabEditMode = true;
    m.NachTabSpalte1 = true;
    m.AbsatzAmEnde = true;
    m.Anteil = Anteilsart::Grenzfeststellung;
    return m;
}


}  // namespace

double Grenzfeststellungssatz(double bodenwert) { return bodenwert > Wertgrenze ? SatzHoch : SatzNiedrig; }

int16_t AnteilAusZelle(const std::string& zelle) {
    const int32_t k = InStrRev(zelle, Anteilstext);
    if (k > 0 && Right(zelle, Len(Tausendstel)) == Tausendstel) {
        const int32_t von = k + Len(Anteilstext);
        const int32_t bis = Len(zelle) - Len(Tausendstel);
        if (bis >= von) return CInt(Variant(CVal(Mid(zelle, von, bis - von + 1))));
    }
    return CInt(Variant(Val(Right(zelle, std::min<int32_t>(9, Len(zelle))))));
}

frmKat4::frmKat4() : Gebührenformular(Kat4Merkmale()) {
    Caption("Grenzfeststellung nach 78.6.1");
    ScaleWidth(8955);
    ScaleHeight(5700);

    Label1.Caption("Grenzfeststellung nach  ");
    Label1.Font("MS Sans Serif", 9.75, true);
    Label1.BackColor(ui::Formfarbe);
    Label1.Move(480, 120, 3855, 375);
    lblVersion.Font("Arial", 6.75, false);
    lblVersion.Move(7800, 120, 1095, 255);
    Gitter.Move(360, 600, 8295, 4095);

    CommandNeu.Move(480, 5040, 1335, 375);
    CommandLöschen.Move(1920, 5040, 1335, 375);
    CommandAbbruch.Move(5760, 5040, 1335, 375);
    CommandEnde.Move(7200, 5040, 1335, 375);
}

frmKat4::~frmKat4() = default;

// ---------------------------------------------------------------------------------------------
// Lines: the fee rule and the defaults of a new line.

void frmKat4::ÜbernehmenWerte() {
    Falle f{Merkmale().Name, "ÜbernehmenWerte"};
    double bodenwert = 0;
    int16_t prozent = 0;
    int16_t anteil = 0;
    double gebühr = 0;
    f(100, [&] { bodenwert = CVal(Gitter.CellText(Gitter.Row(), 4)); });
    f(110, [&] { Sitzung().Werte.Bodenwert = CVal(Gitter.CellText(Gitter.Row(), 4)); });
    f(120, [&] { prozent = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 3)))); });
    f(130, [&] { anteil = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 5)))); });
    f(140, [&] { gebühr = CVal(Gitter.CellText(Gitter.Row(), 2)) * Grenzfeststellungssatz(bodenwert); });
    f(150, [&] { prozent = std::min(prozent, HöchsteErmäßigung); });
    f(160, [&] { gebühr = gebühr * IntDifferenz(100, prozent) / 100; });
    f(170, [&] { gebühr = Anteilsregel(gebühr, anteil); });
    f(180, [&] { Gitter.CellText(Gitter.Row(), 6, Variant(WertFormatieren(ZahlText(gebühr), 6, 2))); });
}

void frmKat4::NeuWerte() {
    Falle f{Merkmale().Name, "NeuWerte"};
    const Flurstückswerte& werte = Sitzung().Werte;
    f(100, [&] { Gitter.CellText(Gitter.Row(), 1, Variant("Flst.Nr. " + werte.Flurstücksnummer)); });
    f(110, [&] { Gitter.CellText(Gitter.Row(), 2, Variant(FormatText(std::to_string(werte.AnzahlGrenzpunkte), "@@"))); });
    f(120, [&] { Gitter.CellText(Gitter.Row(), 3, Variant(" 0")); });
    f(130, [&] {
        Gitter.CellText(Gitter.Row(), 4, Variant(FormatText(Format(werte.Bodenwert, "0.00"), "@@@@@@@@")));
    });
    f(140, [&] { Gitter.Col(5); });
    f(150, [&] { Gitter.Text(Variant("1000")); });
    f(160, [&] { Gitter.Col(1); });
}

// ---------------------------------------------------------------------------------------------
// Start: the first line, the read-back of the fee table and the grid layout.

void frmKat4::ErsteZeile(Falle& f) {
    f(230, [&] { Gitter.RowHeight(1, Zeilenhöhe); });
    f(231, [&] { NeuWerte(); });
    f(232, [&] { ÜbernehmenWerte(); });
}

void frmKat4::TabelleLesen(Falle& f, word::Table& tabelle) {
    int32_t zeilen = 0;
    int32_t spalten = 0;
    f(300, [&] { zeilen = tabelle.Rows().Count(); });
    f(310, [&] { Gitter.Rows(zeilen - 1); });
    f(320, [&] { Gitter.Cols(6); });
    // Word columns 1 to 4 go to grid columns 1 to 4 and the amount column to the fee column; a
    // wider table (one the user picked) has nothing more the grid could hold.
    f(330, [&] { spalten = std::min(tabelle.Columns().Count(), Abrechnungsdokument::Betragsspalte); });
    for (int32_t i = 1; i <= zeilen - 1; ++i) {
        // Every line starts with the whole share.
        f(340, [&] { Gitter.Row(i); });
        f(350, [&] { Gitter.Col(5); });
        f(360, [&] { Gitter.Text(Variant("1000")); });
        for (int32_t j = 1; j <= spalten; ++j) {
            // Each cell on its own: a cell that cannot be read leaves its grid cell empty rather
            // than taking the text of the cell before it.
            std::string s;
            int32_t p = 0;
            f(370, [&] { s = Abrechnungsdokument::OhneZellende(tabelle.Cell(i + 1, j).Range().Text()); });
            f(380, [&] { p = InStr(s, vbZeile); });
            if (f.Wenn(390, [&] { return p > 0; })) {
                if (j == 1) {
                    int16_t anteil = 0;
                    f(400, [&] { anteil = AnteilAusZelle(s); });
                    f(410, [&] { Gitter.Row(i); });
                    f(420, [&] { Gitter.Col(5); });
                    f(430, [&] { Gitter.Text(Variant(FormatText(std::to_string(anteil), "@@@@"))); });
                }
                f(440, [&] { s = flavo::Left(s, p - 1); });
            }
            f(450, [&] { Gitter.Row(i); });
            int32_t spalte = j;
            if (j == Abrechnungsdokument::Betragsspalte) {
                // The fee; the reader stops before the " €".
                spalte = 6;
                f(460, [&] { s = WertFormatieren(ZahlText(CVal(s)), 8, 2); });
            }
            f(470, [&] { Gitter.Col(spalte); });
            f(480, [&] { Gitter.Text(Variant(s)); });
        }
        f(490, [&] { Gitter.RowHeight(i, Zeilenhöhe); });
    }
}

void frmKat4::GitterEinrichten(Falle& f) {
    static const std::array<std::string, 6> köpfe{"Grenzfeststellung nach", " Nr.6.1", " Ermäßignung %",
                                                  " Wert €/m²",             " Anteil ", " Kosten [€]"};
    static constexpr std::array<int32_t, 6> breiten{2500, 700, 1200, 1200, 1000, 1000};
    for (int32_t k = 1; k <= 6; ++k) f(700, [&] { Gitter.ColHeader(k, köpfe[static_cast<size_t>(k - 1)]); });
    f(710, [&] { Gitter.RowHeight(1, Zeilenhöhe); });
    for (int32_t k = 1; k <= 6; ++k) f(720, [&] { Gitter.ColWidth(k, breiten[static_cast<size_t>(k - 1)]); });
    f(730, [&] { Gitter.ColAlignment(1, 0); });
    for (int32_t k = 2; k <= 6; ++k) f(740, [&] { Gitter.ColAlignment(k, 1); });
    f(750, [&] { Gitter.ColEditable(6, false); });
    f(760, [&] { Gitter.Row(1); });
}

// ---------------------------------------------------------------------------------------------
// OK: the fee table and its formatting; the framework marks and totals it.

bool frmKat4::TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) {
    int32_t zeilen = 0;
    int32_t spalten = 0;
    f(210, [&] { zeilen = Gitter.Rows(); });
    f.Kritisch(220, Tabellenfehler, [&] { neu = Doc().Tables().Add(platz, zeilen + 1, 5); });
    f(230, [&] { TabelleFormatieren(Objekt(neu)); });
    // Without a new table every later step on it fails and is logged; the totals still follow.
    word::Table t = neu ? *neu : word::Table{};

    // Header: the underlined title on the first line of cell 1, "Flurstücke" on its third; the
    // headings of cells 2 to 5 level with that third line.
    word::Range kopf;
    f.Kritisch(240, Tabellenfehler, [&] { kopf = t.Cell(1, 1).Range(); });
    f(241, [&] { kopf.SetBold(true); });
    f(242, [&] { kopf.SetUnderline(word::wdUnderlineSingle); });
    f.Kritisch(243, Tabellenfehler, [&] { kopf.InsertAfter(Titel); });
    f(244, [&] { kopf.Collapse(word::wdCollapseEnd); });
    f(245, [&] { kopf.MoveEnd(word::wdCharacter, -1); });
    f.Kritisch(246, Tabellenfehler, [&] { kopf.InsertAfter(vbCrLf + vbCrLf + "Flurstücke"); });
    f(247, [&] { kopf.SetUnderline(word::wdUnderlineNone); });
    static const std::array<std::string, 4> köpfe{vbCrLf + vbCrLf + "Anteile", vbCrLf + vbCrLf + "Ermäßigung nach 78.6.3 [%]",
                                                  vbCrLf + vbCrLf + "Bodenwert [€/m²]",
                                                  vbCrLf + vbCrLf + "Gebühr" + vbCrLf + "[€]"};
    for (int32_t k = 2; k <= 5; ++k) {
        word::Range zelle;
        f.Kritisch(250, Tabellenfehler, [&] { zelle = t.Cell(1, k).Range(); });
        f.Kritisch(251, Tabellenfehler, [&] { zelle.InsertAfter(köpfe[static_cast<size_t>(k - 2)]); });
        f(252, [&] { zelle.SetBold(true); });
    }

    // Grid line i in Word row i + 1: columns 1 to 4 as they stand, the share as a second line of
    // cell 1, the fee in cell 5.
    f.Kritisch(260, Tabellenfehler, [&] { spalten = Gitter.Cols(); });
    for (int32_t i = 1; i <= zeilen; ++i) {
        for (int32_t j = 1; j <= spalten; ++j) {
            if (j == Merkmale().Anteilsspalte) {
                AnteilszeileSchreiben(f, 270, t, i);
                continue;
            }
            const int32_t k = j == Merkmale().Gebührenspalte ? Abrechnungsdokument::Betragsspalte : j;
            f.Kritisch(280, Tabellenfehler, [&] {
                word::Range zelle = t.Cell(i + 1, k).Range();
                zelle.InsertAfter(Gitter.CellText(i, j));
                if (j == Merkmale().Gebührenspalte) zelle.InsertAfter(" €");
            });
        }
    }
    return true;
}

void frmKat4::TabelleFormatieren(word::Table& tabelle) {
    Falle f{Merkmale().Name, "TabelleFormatieren"};
    f(100, [&] { tabelle.Select(); });
    for (int32_t i = 1; i <= 6; ++i)
        f(100 + 10 * i, [&] { WordApp().Selection().Borders().Item(-i).SetLineStyle(word::wdLineStyleNone); });
    f(170, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    f(180, [&] { tabelle.Columns().Item(1).Select(); });
    f(190, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphLeft); });
    static constexpr std::array<float, 5> breiten{6.0f, 2.0f, 4.2f, 2.8f, 2.5f};
    for (int32_t k = 1; k <= 5; ++k)
        f(200 + 10 * k, [&] {
            tabelle.Columns().Item(k).SetWidth(WordApp().CentimetersToPoints(breiten[static_cast<size_t>(k - 1)]),
                                               word::wdAdjustNone);
        });
}

}  // namespace flavo::fees

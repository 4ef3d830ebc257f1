#include "fees/kat2/frmKat2.h"

#include <array>
#include <cmath>
#include <string>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "document/WB_WordAuto.h"
#include "platform/ui/Grundlagen.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"

namespace flavo::fees {

namespace {

constexpr int32_t Zeilenhöhe = 300;
const std::string Marke = "Flavo_HX_02_2";
const std::string Titel = "Gebäudeaufnahme nach Nr. 78.2";
const std::string Kostentext = "Baukosten: € ";  // 13 characters: the costs begin at character 14
const std::string Teilwort = " Gebäudeteil";
const std::string Tausendstel = "/1000";

Formularmerkmale Kat2Merkmale() {
    Formularmerkmale m;
    m.Name = "frmKat2";
    m.Gittername = "GridGebühren2";
    m.Tabellenname = Marke;
    m.Spalten = 6;
    m.Gebührenspalte = 5;
    m.LetzteTabSpalte = 6;
    m.Anteilsspalte = 4;
    m.Formate = {{2, 8, 0}, {3, 4, 0}, {4, 4, 0}};
    m.NachTabEditMode = true;
    m.NachTabSpalte1 = false;
    m.AbsatzAmEnde = true;
    m.Anteil = Anteilsart::Gebäude;
    return m;
}

// The classes of item 78.2: upper bound in whole cents (inclusive) and class amount in euro.
struct Klasse {
    double bisCent;
    double betrag;
};
constexpr std::array<Klasse, 7> Klassen{{
    {2556459, 76.69},
    {10225838, 127.82},
    {40903351, 204.52},
    {61355026, 409.03},
    {102258376, 613.55},
    {255645941, 818.07},
    {511291881, 1227.10},
}};
constexpr double Blockbetrag = 1227.10;
constexpr double Blockgröße = 5112918.81;

bool IstZiffer(char16_t z) { return z >= u'0' && z <= u'9'; }

// Line 2 of a cell 1: "Baukosten: € " costs "; " " " count " Gebäudeteil(e)". The costs and the
// count are taken between their delimiters, so any width of either comes back; a line of another
// form is read at the fixed character positions the usual widths give (costs at 14 to 22, the
// last two characters of the count at 27 and 28).
void Zeile2Lesen(const std::string& zeile, std::string& kosten, std::string& teile) {
    if (Left(zeile, Len(Kostentext)) == Kostentext) {
        const int32_t semikolon = InStr(Len(Kostentext) + 1, zeile, ";");
        const int32_t wort = semikolon > 0 ? InStr(semikolon, zeile, Teilwort) : 0;
        if (wort > 0) {
            // Trimmed: leading blanks at the formatter's last integer place would cut the number.
            kosten = Trim(Mid(zeile, Len(Kostentext) + 1, semikolon - Len(Kostentext) - 1));
            teile = Trim(Mid(zeile, semikolon + 1, wort - semikolon - 1));
            return;
        }
    }
    kosten = Mid(zeile, 14, 9);
    teile = Mid(zeile, 27, 2);
}

// The share at the end of a share line ("... Ihr Anteil  500/1000"), read by its value as the fee
// rule reads it, so a share with a thousands separator comes back whole; a line of another form
// by its last nine characters, the decimal-point way.
int16_t AnteilAusZeile(const std::string& zeile) {
    const int32_t k = InStrRev(zeile, Anteilstext);
    if (k > 0 && Right(zeile, Len(Tausendstel)) == Tausendstel) {
        const int32_t von = k + Len(Anteilstext);
        const int32_t bis = Len(zeile) - Len(Tausendstel);
        if (bis >= von) return CInt(Variant(CVal(Mid(zeile, von, bis - von + 1))));
    }
    return CInt(Variant(Val(Right(zeile, 9))));
}

// A share of 0 or below is written right after the description ("Wohnhaus   0/1000"), without a
// line of its own. Splits it off again: true with the description and the share when the text
// ends in such a share. A positive number there is the description's own, since a positive share
// always has its own line.
bool AnteilNachBeschreibung(const std::string& text, std::string& beschreibung, int16_t& anteil) {
    if (Len(text) <= Len(Tausendstel) || Right(text, Len(Tausendstel)) != Tausendstel) return false;
    const std::u16string t = Utf16(Left(text, Len(text) - Len(Tausendstel)));
    size_t a = t.size();
    while (a > 0 && (IstZiffer(t[a - 1]) || t[a - 1] == u'.' || t[a - 1] == u',')) --a;
    if (a > 0 && t[a - 1] == u'-') --a;
    if (a == t.size()) return false;
    const size_t ziffer = t[a] == u'-' ? a + 1 : a;
    if (ziffer >= t.size() || !IstZiffer(t[ziffer])) return false;
    const double wert = CVal(Utf8(t.substr(a)));
    if (wert > 0) return false;
    // The share was right-aligned to four characters: its leading blanks go with it.
    size_t länge = t.size() - a;
    while (a > 0 && länge < 4 && t[a - 1] == u' ') {
        --a;
        ++länge;
    }
    anteil = CInt(Variant(wert));
    beschreibung = Utf8(t.substr(0, a));
    return true;
}

// Whether the text of a cell from character `ab` (0-based) to its end is set in a smaller type than
// the cell's first character, as the share the writer appends after the description is.
bool KleinerGeschrieben(word::Document& doc, const word::Range& zelle, int32_t ab) {
    const int32_t start = zelle.Start();
    const float vorn = doc.Range(start, start + 1).Font().Size();
    const float hinten = doc.Range(start + ab, zelle.End() - 1).Font().Size();
    return vorn != word::wdUndefined && hinten != word::wdUndefined && hinten < vorn;
}

}  // namespace

double Baukostenstaffel(double baukosten) {
    const double c = std::floor(baukosten * 100);
    if (c >= 0)
        for (const Klasse& k : Klassen)
            if (c <= k.bisCent) return k.betrag;
    return std::floor((baukosten + 5112918.80) / Blockgröße) * Blockbetrag;
}

double Gebäudeteilfaktor(int16_t teile) {
    if (teile < 5) return 1.0;
    if (teile < 11) return 1.3;
    return 1.5;
}

frmKat2::frmKat2() : Gebührenformular(Kat2Merkmale()) {
    Caption("Gebäudeaufnahme nach Nr. 78.2.1");
    ScaleWidth(8955);
    ScaleHeight(5700);

    Label1.Caption("Gebäudeaufnahme nach Nr. 78.2.1 ");
    Label1.Font("MS Sans Serif", 9.75, true);
    Label1.BackColor(ui::Formfarbe);
    Label1.Move(480, 120, 5655, 375);
    lblVersion.Font("Arial", 6.75, false);
    lblVersion.BackColor(ui::Formfarbe);
    lblVersion.Move(7800, 120, 1095, 255);
    Gitter.Move(360, 600, 8295, 4215);

    CommandNeu.Move(480, 5040, 1335, 375);
    CommandLöschen.Move(1920, 5040, 1335, 375);
    CommandAbbruch.Move(5880, 5040, 1335, 375);
    CommandEnde.Move(7320, 5040, 1335, 375);
}

frmKat2::~frmKat2() = default;

// ---------------------------------------------------------------------------------------------
// Lines: the fee rule and the defaults of a new line.

void frmKat2::ÜbernehmenWerte() {
    Falle f{Merkmale().Name, "ÜbernehmenWerte"};
    Flurstückswerte& werte = Sitzung().Werte;
    int16_t anteil = 0;
    double baukosten = 0;
    int16_t teile = 0;
    double gebühr = 0;
    double faktor = 0;
    f(100, [&] { werte.Lage = Gitter.CellText(Gitter.Row(), 6); });
    f(110, [&] { werte.Baukosten = CVal(Gitter.CellText(Gitter.Row(), 2)); });
    f(120, [&] { anteil = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 4)))); });
    f(130, [&] { baukosten = CVal(Gitter.CellText(Gitter.Row(), 2)); });
    f(140, [&] { teile = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 3)))); });
    f(150, [&] { faktor = Gebäudeteilfaktor(teile); });
    f(160, [&] { gebühr = Baukostenstaffel(baukosten); });
    f(170, [&] { gebühr = gebühr * faktor; });
    f(180, [&] { gebühr = Anteilsregel(gebühr, anteil); });
    f(190, [&] { Gitter.CellText(Gitter.Row(), 5, Variant(WertFormatieren(ZahlText(gebühr), 8, 2))); });
}

void frmKat2::NeuWerte() {
    Falle f{Merkmale().Name, "NeuWerte"};
    const Flurstückswerte& werte = Sitzung().Werte;
    f(100, [&] { Gitter.Col(6); });
    f(110, [&] { Gitter.Text(Variant(werte.Lage)); });
    f(120, [&] { Gitter.Col(3); });
    f(130, [&] { Gitter.Text(Variant(" 0")); });
    f(140, [&] { Gitter.Col(2); });
    f(150, [&] { Gitter.Text(Variant(WertFormatieren(ZahlText(werte.Baukosten), 8, 0))); });
    f(160, [&] { Gitter.Col(4); });
    f(170, [&] { Gitter.Text(Variant("1000")); });
    f(180, [&] { Gitter.Col(1); });
    f(190, [&] { Gitter.Text(Variant("Flst.Nr. " + werte.Flurstücksnummer)); });
}

// ---------------------------------------------------------------------------------------------
// Start: the read-back of the fee table and the grid layout.

void frmKat2::TabelleLesen(Falle& f, word::Table& tabelle) {
    int32_t zeilen = 0;
    f(300, [&] { zeilen = tabelle.Rows().Count(); });
    f(310, [&] { Gitter.Rows(zeilen - 1); });
    f(320, [&] { Gitter.Cols(6); });
    for (int32_t i = 1; i <= zeilen - 1; ++i) {
        std::string s;
        int32_t p = 0;
        f(330, [&] { Gitter.Row(i); });
        // Every line starts with the whole share.
        f(340, [&] { Gitter.Col(4); });
        f(350, [&] { Gitter.Text(Variant("1000")); });
        f(360, [&] { s = Abrechnungsdokument::OhneZellende(tabelle.Cell(i + 1, 1).Range().Text()); });
        const int32_t zellenlänge = Len(s);
        // Line 1: the parcel. A cell without a line break has none: column 1 stays empty.
        f(370, [&] { p = InStr(s, vbZeile); });
        f(380, [&] { Gitter.Col(1); });
        f(390, [&] { Gitter.Text(Variant(flavo::Left(s, p - 1))); });
        // Line 2: building costs and number of building parts.
        f(400, [&] { s = Mid(s, p + 1); });
        f(410, [&] { p = InStr(s, vbZeile); });
        std::string kosten, teile;
        f(420, [&] { Zeile2Lesen(p > 0 ? flavo::Left(s, p - 1) : s, kosten, teile); });
        f(430, [&] { Gitter.Col(2); });
        f(440, [&] { Gitter.Text(Variant(WertFormatieren(kosten, 8, 2))); });
        f(450, [&] { Gitter.Col(3); });
        f(460, [&] { Gitter.Text(Variant(WertFormatieren(teile, 3, 0))); });
        // Line 3: the description; line 4, when there is one, the share line.
        f(470, [&] { s = Mid(s, p + 1); });
        f(480, [&] { p = InStr(s, vbZeile); });
        f(490, [&] { Gitter.Col(6); });
        if (f.Wenn(500, [&] { return p > 0; })) {
            int16_t n = 0;
            f(510, [&] { Gitter.Text(Variant(flavo::Left(s, p - 1))); });
            f(520, [&] { s = Mid(s, p + 1); });
            f(530, [&] { n = AnteilAusZeile(s); });
            f(540, [&] { Gitter.Col(4); });
            f(550, [&] { Gitter.Text(Variant(FormatText(std::to_string(n), "@@@@"))); });
        } else {
            std::string beschreibung;
            int16_t n = 0;
            bool anteil = false;
            f(560, [&] {
                // Only what the writer appended as a share, in its smaller type, is one: a
                // description of its own may end in "0/1000" too ("Garage 0/1000").
                anteil = AnteilNachBeschreibung(s, beschreibung, n) &&
                         KleinerGeschrieben(Doc(), tabelle.Cell(i + 1, 1).Range(), zellenlänge - Len(s) + Len(beschreibung));
            });
            if (anteil) {
                f(570, [&] { Gitter.Text(Variant(beschreibung)); });
                f(580, [&] { Gitter.Col(4); });
                f(590, [&] { Gitter.Text(Variant(FormatText(std::to_string(n), "@@@@"))); });
            } else {
                f(600, [&] { Gitter.Text(Variant(s)); });
            }
        }
        // Cell 5: the fee; the reader stops before the " €".
        f(610, [&] { s = Abrechnungsdokument::OhneZellende(tabelle.Cell(i + 1, 5).Range().Text()); });
        f(620, [&] { Gitter.Col(5); });
        f(630, [&] { Gitter.Text(Variant(WertFormatieren(ZahlText(CVal(s)), 8, 2))); });
        f(640, [&] { Gitter.RowHeight(i, Zeilenhöhe); });
    }
}

void frmKat2::GitterEinrichten(Falle& f) {
    f(700, [&] { Gitter.ColHeader(1, "Flurstücksnummer"); });
    f(710, [&] { Gitter.ColHeader(2, " Baukosten [€]"); });
    f(720, [&] { Gitter.ColHeader(3, " Gebäudeteile"); });
    f(730, [&] { Gitter.ColHeader(4, " Anteil [1/1000]"); });
    f(740, [&] { Gitter.ColHeader(6, " Gebäudebeschreibung"); });
    f(750, [&] { Gitter.ColHeader(5, " Kosten [€]"); });
    f(760, [&] { Gitter.RowHeight(1, Zeilenhöhe); });
    static constexpr std::array<int32_t, 6> breiten{2700, 1300, 1100, 1400, 1000, 3000};
    for (int32_t k = 1; k <= 6; ++k) f(770, [&] { Gitter.ColWidth(k, breiten[static_cast<size_t>(k - 1)]); });
    f(780, [&] { Gitter.ColAlignment(1, 0); });
    for (int32_t k = 2; k <= 5; ++k) f(790, [&] { Gitter.ColAlignment(k, 1); });
    f(800, [&] { Gitter.ColEditable(5, false); });
    f(810, [&] { Gitter.Col(1); });
}

// ---------------------------------------------------------------------------------------------
// OK: the fee table, its formatting and the end sequence.

bool frmKat2::TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) {
    int32_t zeilen = 0;
    f(210, [&] { zeilen = Gitter.Rows(); });
    f.Kritisch(220, Tabellenfehler, [&] { neu = Doc().Tables().Add(platz, zeilen + 1, 5); });
    // Without a new table every later step on it fails and is logged; the totals still follow.
    word::Table t = neu ? *neu : word::Table{};

    // Header: the title on the first line of cell 1, "Gebühr [€]" on the third line of cell 5.
    word::Range kopf;
    f.Kritisch(230, Tabellenfehler, [&] { kopf = t.Cell(1, 1).Range(); });
    f.Kritisch(231, Tabellenfehler, [&] { kopf.InsertAfter(Titel + vbCrLf + vbCrLf); });
    f(232, [&] { kopf.SetUnderline(word::wdUnderlineSingle); });
    f(233, [&] { kopf.SetBold(true); });
    word::Range gebührKopf;
    f.Kritisch(240, Tabellenfehler, [&] { gebührKopf = t.Cell(1, 5).Range(); });
    f.Kritisch(241, Tabellenfehler, [&] { gebührKopf.InsertAfter(vbCrLf + vbCrLf + "Gebühr [€]"); });
    f(242, [&] { gebührKopf.SetBold(true); });

    for (int32_t i = 1; i <= zeilen; ++i) {
        // The insertion point at the end of cell 1's text; each insertion extends the selection.
        f.Kritisch(250, Tabellenfehler, [&] {
            t.Cell(i + 1, 1).Select();
            word::Selection sel = WordApp().Selection();
            sel.Collapse(word::wdCollapseEnd);
            sel.MoveEnd(word::wdCharacter, -1);
        });
        f.Kritisch(260, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(Gitter.CellText(i, 1)); });
        f.Kritisch(261, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(vbZeile + Kostentext + Gitter.CellText(i, 2) + "; "); });
        f.Kritisch(262, Tabellenfehler, [&] {
            const std::string teile = Gitter.CellText(i, 3);
            WordApp().Selection().InsertAfter(" " + teile + (Val(teile) > 1 ? Teilwort + "e" : Teilwort));
        });
        f.Kritisch(263, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(vbZeile + Gitter.CellText(i, 6)); });
        // A share whose value is the whole fee (1000, shown as "1.000" after an edit) states no
        // share: its decimal-point reading would take it for 1/1000 and print a thousandfold amount.
        bool ganz = false;
        f.Kritisch(270, Tabellenfehler, [&] {
            const std::string s = Gitter.CellText(i, 4);
            ganz = s != "1000" && CVal(s) == 1000;
        });
        if (!ganz) AnteilszeileSchreiben(f, 280, t, i);
        f.Kritisch(290, Tabellenfehler, [&] {
            word::Range zelle = t.Cell(i + 1, 5).Range();
            zelle.InsertAfter(Gitter.CellText(i, 5));
            zelle.InsertAfter(" €");
        });
    }
    return true;
}

void frmKat2::TabelleFormatieren(word::Table& tabelle) {
    Falle f{Merkmale().Name, "TabelleFormatieren"};
    f(100, [&] { tabelle.Select(); });
    for (int32_t i = 1; i <= 6; ++i)
        f(100 + 10 * i, [&] { WordApp().Selection().Borders().Item(-i).SetLineStyle(word::wdLineStyleNone); });
    f(170, [&] { tabelle.Columns().Item(5).Select(); });
    f(180, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    f(190, [&] { tabelle.Columns().Item(1).Select(); });
    f(200, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphLeft); });
    static constexpr std::array<float, 5> breiten{12, 1, 1, 1, 2.5f};
    for (int32_t k = 1; k <= 5; ++k)
        f(200 + 10 * k, [&] {
            tabelle.Columns().Item(k).SetWidth(WordApp().CentimetersToPoints(breiten[static_cast<size_t>(k - 1)]),
                                               word::wdAdjustNone);
        });
}

// Formatted, then totalled while the new table is not yet marked, then marked.
void frmKat2::Endsequenz(Falle& f, std::optional<word::Table>& neu) {
    f(400, [&] { TabelleFormatieren(Objekt(neu)); });
    f(410, [&] { SummeBilden(Sitzung().Vorgaben.Zahlungsziel); });
    f.Kritisch(420, Tabellenfehler, [&] { BookmarkSetzen(Objekt(neu), Marke); });
}

}  // namespace flavo::fees

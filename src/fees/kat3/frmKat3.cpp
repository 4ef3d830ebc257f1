#include "fees/kat3/frmKat3.h"

#include <array>
#include <cmath>
#include <string>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "platform/ui/Grundlagen.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"

namespace flavo::fees {

namespace {

constexpr int32_t Zeilenhöhe = 300;
constexpr int32_t Spaltenzahl = 8;
const std::string Marke = "Flavo_HX_02_3";
const std::string Titel = "Vermessung nach Nr. 78.4";
const std::string Zuschlagsanfang = "Davon ";
const std::string Zuschlagstext = " m innerhalb geschlossener Ortslage ergibt einen Zuschlag von ";
constexpr double DMJeEuro = 1.95583;

// Grid column widths (twips) and Word column widths (cm).
constexpr std::array<int32_t, Spaltenzahl> Gitterbreiten{1700, 800, 900, 1700, 1000, 1000, 1000, 1200};
constexpr std::array<float, 5> Tabellenbreiten{4.8f, 1.6f, 4.3f, 4.3f, 2.5f};
constexpr std::array<float, 5> Zuschlagsbreiten{14.1f, 0.3f, 0.3f, 0.3f, 2.5f};

Formularmerkmale Kat3Merkmale() {
    Formularmerkmale m;
    m.Name = "frmKat3";
    m.Gittername = "GridGebühren6";
    m.Tabellenname = Marke;
    m.Spalten = Spaltenzahl;
    m.Gebührenspalte = 8;
    m.LetzteTabSpalte = 6;
    m.Anteilsspalte = 0;
    // Column 2 holds a schedule item, not a number: the number format would turn "4.1.2" into
    // " 412", which matches no item. It keeps the text as typed; the counts and metres become
    // whole numbers.
    m.Formate = {{3, 4, 0}, {4, 4, 0}, {5, 4, 0}, {6, 4, 0}};
    m.NachTabEditMode = true;
    m.NachTabSpalte1 = true;
    m.AbsatzAmEnde = true;
    m.Anteil = Anteilsart::Keine;
    return m;
}

// Half up to three decimals.
double Tausendstel(double x) { return std::floor((x + 0.0005) * 1000) / 1000; }

// The Word cell of a grid column in a data row (grid column 6 has none: it becomes a surcharge row).
int32_t Wordzelle(int32_t spalte) {
    switch (spalte) {
        case 1: return 1;
        case 2: return 2;
        case 3:
        case 4: return 3;
        case 5:
        case 7: return 4;
        default: return 5;
    }
}


}  // namespace

double Grundwert(const std::string& nummer) {
    if (nummer == "4.1.1") return 9;
    if (nummer == "4.1.2") return 6;
    return 3;
}

frmKat3::frmKat3() : Gebührenformular(Kat3Merkmale()), ComboBox4(this, "ComboBox4") {
    Caption("Vermessung nach Nr. 78.4");
    ScaleWidth(10905);
    ScaleHeight(5670);

    Label1.Caption("Vermessung nach Nr. 78.4 ");
    Label1.Font("Tahoma", 9.75, true);
    Label1.BackColor(ui::Formfarbe);
    Label1.Move(360, 120, 5655, 375);
    lblVersion.Font("Arial", 6.75, false);
    lblVersion.BackColor(ui::Formfarbe);
    lblVersion.Move(9360, 120, 1095, 255);
    Gitter.Move(360, 600, 10095, 4215);
    // The grid's design columns: the widths are set before the rows exist.
    Gitter.Cols(Spaltenzahl);

    CommandNeu.Move(360, 5040, 1335, 375);
    CommandLöschen.Move(1800, 5040, 1335, 375);
    CommandAbbruch.Move(7680, 5040, 1335, 375);
    CommandEnde.Move(9120, 5040, 1335, 375);

    // Designed hidden: it shows only over an item cell.
    ComboBox4.Move(360 + 1700, 600, 800, 315);
    ComboBox4.Visible(false);

    ComboBox4.LostFocus = [this] { ComboBox4_LostFocus(); };
    ComboBox4.KeyDown = [this](int16_t& KeyCode, int16_t& Shift) { ComboBox4_KeyDown(KeyCode, Shift); };
    // The keys a user gives a drop-down go to the chooser while it shows over the current cell.
    Gitter.KeyDown = [this](int16_t& KeyCode, int16_t& Shift) {
        if (TasteFürAuswahl(KeyCode, Shift)) {
            ComboBox4.TasteAnnehmen();
            KeyCode = 0;
            return;
        }
        Gitter_KeyDown(KeyCode, Shift);
    };
    Gitter.CellIsDirty = [this](int16_t& flag) {
        const bool nummer = Gitter.Col() == 2;
        Gitter_CellIsDirty(flag);
        if (nummer) AuswahlNachführen();
    };
    Gitter.CellEntered = [this](int32_t row, int32_t col) { GridGebühren6_CellEntered(row, col); };
    Gitter.ColChanged = [this](int32_t col) { GridGebühren6_ColChanged(col); };
    Gitter.RowChanged = [this](int32_t row) { GridGebühren6_RowChanged(row); };
}

frmKat3::~frmKat3() = default;

// ---------------------------------------------------------------------------------------------
// Lines: the fee rule and the defaults of a new line.

void frmKat3::ÜbernehmenWerte() {
    Falle f{Merkmale().Name, "ÜbernehmenWerte"};
    Flurstückswerte& werte = Sitzung().Werte;
    double dichte = 0;
    double grenzeJeMeter = 0;
    double grund = 0;
    double preis = 0;
    double gebühr = 0;
    f(100, [&] { werte.Grenzlänge = CLng(Variant(CVal(Gitter.CellText(Gitter.Row(), 4)))); });
    f(110, [&] { werte.Flurstücke = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 3)))); });
    f(120, [&] { werte.Achslänge = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 5)))); });
    if (f.Wenn(130, [&] { return werte.Achslänge < 1; })) f(140, [&] { werte.Achslänge = 1; });
    f(150, [&] { dichte = werte.Flurstücke / (werte.Achslänge * 0.03); });
    f(160, [&] { dichte = Tausendstel(dichte); });
    f(170, [&] { grenzeJeMeter = static_cast<double>(werte.Grenzlänge) / werte.Achslänge; });
    f(180, [&] { grenzeJeMeter = Tausendstel(grenzeJeMeter); });
    f(190, [&] { grund = Grundwert(Gitter.CellText(Gitter.Row(), 2)); });
    f(200, [&] { preis = (grund + dichte + grenzeJeMeter) * 4; });
    f(210, [&] { preis = preis / DMJeEuro; });
    f(220, [&] { preis = RoundKaufmann(preis); });
    f(230, [&] { Gitter.CellText(Gitter.Row(), 7, Variant(WertFormatieren(ZahlText(preis), 8, 2))); });
    f(240, [&] { gebühr = preis * werte.Achslänge; });
    f(250, [&] { Gitter.CellText(Gitter.Row(), 8, Variant(WertFormatieren(ZahlText(gebühr), 8, 2))); });
}

void frmKat3::NeuWerte() {
    Falle f{Merkmale().Name, "NeuWerte"};
    const Flurstückswerte& werte = Sitzung().Werte;
    f(100, [&] { Gitter.CellText(Gitter.Row(), 1, Variant("Flst.Nr. " + werte.Flurstücksnummer)); });
    f(110, [&] { Gitter.CellText(Gitter.Row(), 2, Variant("4.1.1")); });
    f(120, [&] { Gitter.CellText(Gitter.Row(), 3, Variant(WertFormatieren(std::to_string(werte.Flurstücke), 8, 0))); });
    f(130, [&] { Gitter.Col(4); });
    f(140, [&] { Gitter.Text(Variant(WertFormatieren(std::to_string(werte.Grenzlänge), 8, 0))); });
    f(150, [&] { Gitter.Col(5); });
    f(160, [&] { Gitter.Text(Variant(WertFormatieren(std::to_string(werte.Achslänge), 8, 0))); });
    f(170, [&] { Gitter.Col(1); });
    f(180, [&] { ÜbernehmenWerte(); });
}

// ---------------------------------------------------------------------------------------------
// The item chooser.

void frmKat3::TestComboEdit(int32_t Zeile, int32_t Spalte) {
    Falle f{Merkmale().Name, "TestComboEdit"};
    if (f.Wenn(100, [&] { return Spalte == 2; })) {
        std::string nummer;
        auswahlZeile_ = Zeile;
        f(110, [&] { nummer = Gitter.CellText(Zeile, 2); });
        if (nummer == "4.1.3")
            f(120, [&] { ComboBox4.ListIndex(2); });
        else if (nummer == "4.1.2")
            f(130, [&] { ComboBox4.ListIndex(1); });
        else
            f(140, [&] { ComboBox4.ListIndex(0); });
        f(150, [&] { ComboBox4.Left(Gitter.Left() + static_cast<float>(Gitter.ColLeft(2))); });
        f(160, [&] { ComboBox4.Top(Gitter.Top() + static_cast<float>(Gitter.RowTop(Zeile))); });
        f(170, [&] { ComboBox4.Width(static_cast<float>(Gitter.ColWidth(2))); });
        f(180, [&] { ComboBox4.Visible(true); });
        // The keys go to the chooser however the cell was reached, also by Tab out of an edit.
        if (f.Wenn(185, [&] { return ActiveControl() == static_cast<QWidget*>(&Gitter); }))
            f(186, [&] { ComboBox4.SetFocus(); });
    } else if (f.Wenn(190, [&] { return ComboBox4.Visible(); })) {
        // Into the item cell of the line the chooser lies over. For a move into another line and
        // column the grid reports the row first (the chooser follows into the new line's item
        // cell when the old column was 2) and then the column, while its current cell is still
        // the old one: writing into the current cell would carry the new line's item into the
        // old line.
        f(200, [&] { Gitter.CellText(auswahlZeile_, 2, Variant(ComboBox4.Text())); });
        f(210, [&] { ComboBox4.Visible(false); });
    }
}

// The item typed into the cell under the chooser: the chooser takes it over, so that ending the
// chooser keeps the item the line was computed with.
void frmKat3::AuswahlNachführen() {
    Falle f{Merkmale().Name, Merkmale().Gittername + "_CellIsDirty"};
    if (f.Wenn(300, [&] { return ComboBox4.Visible() && Gitter.Row() == auswahlZeile_; }))
        f(310, [&] { ComboBox4.Text(Gitter.Text()); });
}

// Lines inserted or deleted move the item cell away from under the chooser. What the user chose
// in it has been handed to its line before, so hiding it loses nothing.
void frmKat3::ZeileEingefügt() { ComboBox4.Visible(false); }
void frmKat3::NachLöschen() { ComboBox4.Visible(false); }

bool frmKat3::TasteFürAuswahl(int16_t KeyCode, int16_t Shift) {
    if (!ComboBox4.Visible() || Gitter.EditMode() != 0 || Gitter.Col() != 2 || Gitter.Row() != auswahlZeile_)
        return false;
    const bool pfeil = KeyCode == ui::vbKeyUp || KeyCode == ui::vbKeyDown;
    if (pfeil) return Shift == 0 || Shift == ui::vbAltMask;
    if (KeyCode == ui::vbKeyF1 + 3) return Shift == 0;  // F4 opens the list
    const bool zeichen = (KeyCode >= ui::vbKey0 && KeyCode <= ui::vbKey0 + 9) ||
                         (KeyCode >= ui::vbKeyA && KeyCode <= ui::vbKeyA + 25) ||
                         (KeyCode >= ui::vbKeyNumpad0 && KeyCode <= ui::vbKeyNumpad0 + 9) ||
                         (KeyCode >= 188 && KeyCode <= 190);  // comma, minus, period
    return zeichen && (Shift == 0 || Shift == ui::vbShiftMask);
}

void frmKat3::AuswahlÜbergeben() {
    Falle f{Merkmale().Name, "AuswahlÜbergeben"};
    if (!f.Wenn(100, [&] { return ComboBox4.Visible(); })) return;
    if (f.Wenn(110, [&] { return ActiveControl() == static_cast<QWidget*>(&ComboBox4); })) {
        übergabe_ = true;
        f(120, [&] { Gitter.SetFocus(); });
        übergabe_ = false;
    }
    std::string nummer;
    int32_t zeile = 0;
    f(130, [&] { nummer = ComboBox4.Text(); });
    f(140, [&] { ComboBox4.Visible(false); });
    f(150, [&] { zeile = Gitter.Row(); });
    f(160, [&] { Gitter.CellText(auswahlZeile_, 2, Variant(nummer)); });
    const bool andere = zeile != auswahlZeile_;
    if (andere) f(170, [&] { Gitter.Row(auswahlZeile_); });
    f(180, [&] { ÜbernehmenWerte(); });
    if (andere && zeile > 0) f(190, [&] { Gitter.Row(zeile); });
}

void frmKat3::ComboBox4_KeyDown(int16_t& KeyCode, int16_t& Shift) {
    Falle f{Merkmale().Name, "ComboBox4_KeyDown"};
    if (KeyCode == ui::vbKeyReturn && Shift == 0) {
        f(100, [&] { AuswahlÜbergeben(); });
        f(110, [&] { Gitter.SetFocus(); });
        KeyCode = 0;
    } else if (KeyCode == ui::vbKeyTab && (Shift == 0 || Shift == ui::vbShiftMask)) {
        // Losing the focus to the grid takes the item and moves on to column 3.
        f(120, [&] { Gitter.SetFocus(); });
        if (Shift != 0) f(130, [&] { Gitter.Col(1); });
        KeyCode = 0;
    } else if (ui::IstStrgTab(KeyCode, Shift)) {
        // The chooser is part of the grid's line: Ctrl+Tab leaves the grid from here too, with the item taken.
        f(140, [&] { Gitter.SetFocus(); });
        f(150, [&] { Gitter.FokusWeitergeben((Shift & ui::vbShiftMask) == 0); });
        KeyCode = 0;
    }
}

void frmKat3::EingabeAbschließen() {
    Gitter.EndEdit();
    AuswahlÜbergeben();
}

void frmKat3::ComboBox4_LostFocus() {
    if (übergabe_) return;
    Falle f{Merkmale().Name, "ComboBox4_LostFocus"};
    f(100, [&] { Gitter.Col(2); });
    f(110, [&] { Gitter.Text(Variant(ComboBox4.Text())); });
    f(120, [&] { ÜbernehmenWerte(); });
    f(130, [&] { ComboBox4.Visible(false); });
    if (f.Wenn(140, [&] { return ActiveControl() == static_cast<QWidget*>(&Gitter); })) f(150, [&] { Gitter.Col(3); });
}

// The grid reports its moves before the current cell moves: a change of column or row ends the
// chooser into the cell that is left, and entering column 2 places it there.
void frmKat3::GridGebühren6_CellEntered(int32_t row, int32_t col) { TestComboEdit(row, col); }
void frmKat3::GridGebühren6_ColChanged(int32_t col) { TestComboEdit(Gitter.Row(), col); }
void frmKat3::GridGebühren6_RowChanged(int32_t row) { TestComboEdit(row, Gitter.Col()); }

// ---------------------------------------------------------------------------------------------
// Start: the item list, the read-back of the fee table and the grid layout.

void frmKat3::Spaltenbreiten(Falle& f, int32_t zeile) {
    for (int32_t k = 1; k <= Spaltenzahl; ++k)
        f(zeile, [&] { Gitter.ColWidth(k, Gitterbreiten[static_cast<size_t>(k - 1)]); });
}

void frmKat3::Vorbereiten(Falle& f) {
    Spaltenbreiten(f, 600);
    f(610, [&] { ComboBox4.Clear(); });
    f(620, [&] { ComboBox4.AddItem("4.1.1"); });
    f(630, [&] { ComboBox4.AddItem("4.1.2"); });
    f(640, [&] { ComboBox4.AddItem("4.1.3"); });
    f(650, [&] { ComboBox4.ListIndex(0); });
}

void frmKat3::ErsteZeile(Falle& f) {
    f(290, [&] { Gitter.RowHeight(1, Zeilenhöhe); });
    f(295, [&] { NeuWerte(); });
}

void frmKat3::TabelleLesen(Falle& f, word::Table& tabelle) {
    int32_t zeilen = 0;
    f(300, [&] { zeilen = tabelle.Rows().Count(); });
    f(310, [&] { Gitter.Rows(zeilen - 1); });
    f(320, [&] { Gitter.Cols(Spaltenzahl); });
    int32_t j = 1;
    for (int32_t i = 2; i <= zeilen; ++i) {
        f(330, [&] { Gitter.Row(j); });
        for (int32_t k = 1; k <= 5; ++k) {
            std::string s;
            f(340, [&] { s = Abrechnungsdokument::OhneZellende(tabelle.Cell(i, k).Range().Text()); });
            if (k == 1) {
                if (f.Wenn(350, [&] { return Left(s, Len(Zuschlagsanfang)) == Zuschlagsanfang; })) {
                    // A surcharge row: its metres belong to the line before, which it follows.
                    std::string meter;
                    f(360, [&] { meter = ZahlText(CVal(Mid(s, 7, 6))); });
                    --j;
                    f(370, [&] { Gitter.Row(j); });
                    f(380, [&] { Gitter.Rows(Gitter.Rows() - 1); });
                    f(390, [&] { Gitter.Col(6); });
                    f(400, [&] { Gitter.Text(Variant(meter)); });
                    break;
                }
                f(410, [&] { Gitter.Col(1); });
                f(420, [&] { Gitter.Text(Variant(s)); });
            } else if (k == 2) {
                f(430, [&] { Gitter.Col(2); });
                f(440, [&] { Gitter.Text(Variant(s)); });
            } else if (k == 3 || k == 4) {
                // TAB, value, TAB, value: the two values with their leading blanks.
                const int32_t erste = k == 3 ? 3 : 5;
                const int32_t zweite = k == 3 ? 4 : 7;
                int32_t p = 0;
                f(450, [&] { p = InStr(2, s, vbTab); });
                f(460, [&] { Gitter.Col(erste); });
                f(470, [&] { Gitter.Text(Variant(Mid(s, 2, p - 2))); });
                f(480, [&] { Gitter.Col(zweite); });
                f(490, [&] { Gitter.Text(Variant(Mid(s, p + 1))); });
            } else {
                f(500, [&] { Gitter.Col(8); });
                f(510, [&] { Gitter.Text(Variant(WertFormatieren(ZahlText(CVal(s)), 8, 2))); });
            }
        }
        f(520, [&] { Gitter.RowHeight(j, Zeilenhöhe); });
        ++j;
    }
    f(530, [&] { Gitter.Col(1); });
    f(540, [&] { ComboBox4.Visible(false); });
}

void frmKat3::GitterEinrichten(Falle& f) {
    f(700, [&] { Gitter.Row(1); });
    f(710, [&] { Gitter.ColHeader(2, " Nr."); });
    f(720, [&] { Gitter.ColHeader(3, " Flurstücke"); });
    f(730, [&] { Gitter.ColHeader(4, " neue Grenzlänge [m]"); });
    f(740, [&] { Gitter.ColHeader(5, " Achse [m]"); });
    f(750, [&] { Gitter.ColHeader(6, " im Ort [m]"); });
    f(760, [&] { Gitter.ColHeader(7, " [€/m]"); });
    f(770, [&] { Gitter.ColHeader(8, " Kosten [€]"); });
    Spaltenbreiten(f, 780);
    f(790, [&] { Gitter.ColAlignment(1, 0); });
    for (int32_t k = 2; k <= Spaltenzahl; ++k) f(800, [&] { Gitter.ColAlignment(k, 1); });
    f(810, [&] { Gitter.ColEditable(8, false); });
}

// ---------------------------------------------------------------------------------------------
// OK: the fee table with its surcharge rows, its formatting and its bookmark.

// What the user is still entering goes into the grid first, then the current line is computed
// once more.
void frmKat3::OkBeginn(Falle& f) {
    (void)f;
    EingabeAbschließen();
    ÜbernehmenWerte();
}

bool frmKat3::TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) {
    int32_t zeilen = 0;
    f(210, [&] { zeilen = Gitter.Rows(); });
    f.Kritisch(220, Tabellenfehler, [&] { neu = Doc().Tables().Add(platz, zeilen + 1, 5); });
    f(225, [&] { TabelleFormatieren(Objekt(neu)); });
    // Without a new table every later step on it fails and is logged; the totals still follow.
    word::Table t = neu ? *neu : word::Table{};
    auto cm = [&](float zentimeter) { return WordApp().CentimetersToPoints(zentimeter); };

    // Header: every cell bold, the title underlined, the headers of cells 2 to 5 on the third line.
    f.Kritisch(230, Tabellenfehler, [&] { t.Cell(1, 1).Range().InsertAfter(Titel + vbCrLf + vbCrLf); });
    f(231, [&] { t.Cell(1, 1).Range().SetUnderline(word::wdUnderlineSingle); });
    f(232, [&] { t.Cell(1, 1).Range().SetBold(true); });
    f.Kritisch(240, Tabellenfehler, [&] { t.Cell(1, 2).Range().InsertAfter(vbCrLf + vbCrLf + "Nr."); });
    f(241, [&] { t.Cell(1, 2).Range().SetBold(true); });
    f(250, [&] { t.Cell(1, 3).Range().ParagraphFormat().TabStops().Add(cm(1.8f), word::wdAlignTabLeft); });
    f.Kritisch(251, Tabellenfehler, [&] { t.Cell(1, 3).Range().InsertAfter(vbCrLf + vbCrLf + " Fl.dichte" + vbTab + "neue Grz."); });
    f(252, [&] { t.Cell(1, 3).Range().SetBold(true); });
    f(260, [&] { t.Cell(1, 4).Range().ParagraphFormat().TabStops().Add(cm(1.8f), word::wdAlignTabLeft); });
    f.Kritisch(261, Tabellenfehler, [&] { t.Cell(1, 4).Range().InsertAfter(vbCrLf + vbCrLf + " Achse" + vbTab + "Preis/lfdm"); });
    f(262, [&] { t.Cell(1, 4).Range().SetBold(true); });
    f.Kritisch(270, Tabellenfehler, [&] { t.Cell(1, 5).Range().InsertAfter(vbCrLf + vbCrLf + "Gebühr [€]"); });
    f(271, [&] { t.Cell(1, 5).Range().SetBold(true); });

    // The bookmark on the amount header. (How the word processor's bookmark dialog sorts and
    // whether it lists hidden bookmarks are settings of that dialog, not of the document.)
    f(280, [&] { t.Cell(1, 5).Select(); });
    f.Kritisch(281, Tabellenfehler, [&] { Doc().Bookmarks().Add(Marke, WordApp().Selection().Range()); });

    // The lines. A surcharge row is appended at the end of the table while the rows are filled
    // from the top, so it lands directly after its line.
    int32_t w = 1;
    for (int32_t r = 1; r <= zeilen; ++r) {
        bool zuschlag = false;
        int32_t spalten = 0;
        f.Kritisch(300, Tabellenfehler, [&] { spalten = Gitter.Cols(); });
        for (int32_t c = 1; c <= spalten; ++c) {
            if (c == 6) {
                double meter = 0;
                f.Kritisch(310, Tabellenfehler, [&] { meter = CVal(Gitter.CellText(r, 6)); });
                if (f.KritischWenn(320, Tabellenfehler, [&] { return meter != 0; })) {
                    double preis = 0;
                    f.Kritisch(330, Tabellenfehler, [&] { preis = CVal(Gitter.CellText(r, 7)); });
                    f.Kritisch(340, Tabellenfehler, [&] { t.Rows().Add(); });
                    f.Kritisch(350, Tabellenfehler, [&] { t.Cell(w + 2, 1).Select(); });
                    f.Kritisch(351, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(Zuschlagsanfang + ZahlText(meter) + Zuschlagstext); });
                    f.Kritisch(360, Tabellenfehler, [&] { t.Cell(w + 2, 5).Select(); });
                    f.Kritisch(361, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(WertFormatieren(ZahlText(preis * meter / 5), 8, 2)); });
                    f.Kritisch(362, Tabellenfehler, [&] { WordApp().Selection().InsertAfter(" €"); });
                    for (int32_t k = 1; k <= 5; ++k)
                        f(370, [&] { t.Cell(w + 2, k).SetWidth(cm(Zuschlagsbreiten[static_cast<size_t>(k - 1)])); });
                    zuschlag = true;
                }
                continue;
            }
            const int32_t zelle = Wordzelle(c);
            if (c == 3 || c == 4 || c == 5 || c == 7) f.Kritisch(380, Tabellenfehler, [&] { t.Cell(w + 1, zelle).Range().InsertAfter(vbTab); });
            if (zelle == 5) {
                f.Kritisch(390, Tabellenfehler, [&] {
                    word::Range betrag = t.Cell(w + 1, 5).Range();
                    betrag.InsertAfter(WertFormatieren(ZahlText(CVal(Gitter.CellText(r, c))), 8, 2));
                    betrag.InsertAfter(" €");
                });
            } else {
                f.Kritisch(400, Tabellenfehler, [&] { t.Cell(w + 1, zelle).Range().InsertAfter(Gitter.CellText(r, c)); });
            }
            if (zelle == 3 || zelle == 4)
                f(410, [&] {
                    word::TabStops stops = t.Cell(w + 1, zelle).Range().ParagraphFormat().TabStops();
                    stops.Add(cm(1.0f), word::wdAlignTabDecimal);
                    stops.Add(cm(2.8f), word::wdAlignTabDecimal);
                });
        }
        ++w;
        if (zuschlag) ++w;
    }
    return true;
}

void frmKat3::TabelleFormatieren(word::Table& tabelle) {
    Falle f{Merkmale().Name, "TabelleFormatieren"};
    f(100, [&] { tabelle.Select(); });
    for (int32_t i = 1; i <= 6; ++i)
        f(100 + 10 * i, [&] { WordApp().Selection().Borders().Item(-i).SetLineStyle(word::wdLineStyleNone); });
    f(170, [&] { tabelle.Columns().Item(5).Select(); });
    f(180, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    for (int32_t k = 1; k <= 5; ++k)
        f(180 + 10 * k, [&] {
            tabelle.Columns().Item(k).SetWidth(WordApp().CentimetersToPoints(Tabellenbreiten[static_cast<size_t>(k - 1)]),
                                               word::wdAdjustNone);
        });
}

}  // namespace flavo::fees

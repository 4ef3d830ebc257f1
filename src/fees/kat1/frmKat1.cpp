#include "fees/kat1/frmKat1.h"

#include <array>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "document/WB_WordAuto.h"
#include "fees/kat1/modStatus.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/System.h"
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
const std::string Ermäßigungstext = "Die Gebühr ist nach ";  // how the reduction row begins
const std::string MarkeZerlegung = "Flavo_HX_02_1";
const std::string MarkeEinsicht = "Flavo_HX_02_1_Ein";
constexpr double Einsichtsgebühr = 25.56;  // euro, item 78.8.1.3
// The inspection's amount counts in the totals, and its marker lets the next OK replace it.
const std::string Einsichtsfehler = "Die Tabelle der Einsichtnahme konnte nicht in das Dokument geschrieben werden";

Formularmerkmale Kat1Merkmale() {
    Formularmerkmale m;
    m.Zusatzzeilen = 1;
    m.Name = "frmKat1";
    m.Gittername = "GridGebühren1";
    m.Tabellenname = MarkeZerlegung;
    m.Spalten = 5;
    m.Gebührenspalte = 5;
    m.LetzteTabSpalte = 4;
    m.Anteilsspalte = 4;
    m.Formate = {{2, 4, 0}, {3, 8, 2}, {4, 4, 0}};
    m.NachTabEditMode = false;
    m.NachTabSpalte1 = false;
    m.AbsatzAmEnde = false;
    m.Anteil = Anteilsart::Zerlegung;
    return m;
}

// A cell's text as the range gives it, without the end-of-cell mark.
std::string Zellinhalt(word::Table& t, int32_t zeile, int32_t spalte) {
    const std::string s = t.Cell(zeile, spalte).Range().Text();
    return Left(s, Len(s) - 2);
}

// Widths of the columns are set with the ruler style that adjusts nothing else.
void Spaltenbreiten(word::Application& app, word::Table& t, const std::array<float, 5>& cm, Falle& f,
                    int32_t zeile) {
    for (int32_t k = 1; k <= 5; ++k)
        f(zeile + k - 1, [&] {
            t.Columns().Item(k).SetWidth(app.CentimetersToPoints(cm[static_cast<size_t>(k - 1)]), word::wdAdjustNone);
        });
}

void KeineRahmen(word::Application& app, Falle& f, int32_t zeile) {
    for (int32_t i = 1; i <= 6; ++i)
        f(zeile + i - 1, [&] { app.Selection().Borders().Item(-i).SetLineStyle(word::wdLineStyleNone); });
}

}  // namespace

frmKat1::frmKat1()
    : Gebührenformular(Kat1Merkmale()),
      CheckBoxEinsichtnahme(this, "CheckBoxEinsichtnahme"),
      Label2_0(this, "Label2", 0),
      mskBezug(this, "mskBezug"),
      Label2_4(this, "Label2", 4),
      MaskEdBoxErmäßigung(this, "MaskEdBoxErmäßigung"),
      cmdRefresh(this, "cmdRefresh"),
      cmdImport(this, "cmdImport") {
    Caption("Flurstückszerlegung nach Nr. 78.1.1");
    ScaleWidth(8955);
    ScaleHeight(5700);

    Label1.Caption("Flurstückszerlegung nach Nr. 78.1.1 ");
    Label1.Font("MS Sans Serif", 9.75, true);
    Label1.Move(480, 120, 5415, 375);
    lblVersion.Font("Arial", 6.75, false);
    lblVersion.Move(7800, 120, 1095, 255);
    Gitter.Move(360, 720, 8295, 3615);

    CheckBoxEinsichtnahme.Caption("Einsichtnahme berechnen");
    CheckBoxEinsichtnahme.BackColor(ui::Formfarbe);
    CheckBoxEinsichtnahme.Move(480, 4680, 2295, 255);
    Label2_0.Caption("Bezugswert");
    Label2_0.Move(3360, 4680, 1455, 255);
    mskBezug.Mask("####");
    mskBezug.PromptChar(" ");
    mskBezug.MaxLength(4);
    mskBezug.Move(4560, 4680, 615, 315);
    Label2_4.Caption("Ermäßigung nach Nr. 1.2 um");
    Label2_4.Move(5880, 4680, 2535, 255);
    MaskEdBoxErmäßigung.Mask("##");
    MaskEdBoxErmäßigung.PromptChar(" ");
    MaskEdBoxErmäßigung.MaxLength(2);
    MaskEdBoxErmäßigung.Move(8040, 4680, 495, 315);

    cmdRefresh.Caption("&Refresh");
    cmdImport.Caption("&Import");
    CommandNeu.Move(240, 5160, 1335, 375);
    CommandLöschen.Move(1680, 5160, 1335, 375);
    cmdRefresh.Move(3120, 5160, 1335, 375);
    cmdImport.Move(4560, 5160, 1335, 375);
    CommandAbbruch.Move(6000, 5160, 1335, 375);
    CommandEnde.Move(7440, 5160, 1335, 375);

    // The reduction box comes first in the focus chain.
    MaskEdBoxErmäßigung.TabIndex(1);
    Gitter.TabIndex(2);
    cmdRefresh.TabIndex(3);
    CommandNeu.TabIndex(4);
    CommandLöschen.TabIndex(5);
    CommandAbbruch.TabIndex(6);
    CommandEnde.TabIndex(7);
    mskBezug.TabIndex(8);
    cmdImport.TabIndex(9);
    CheckBoxEinsichtnahme.TabIndex(10);

    cmdRefresh.Click = [this] { cmdRefresh_Click(); };
    cmdImport.Click = [this] { cmdImport_Click(); };
    MaskEdBoxErmäßigung.GotFocus = [this] { MaskEdBoxErmäßigung_GotFocus(); };
    MaskEdBoxErmäßigung.LostFocus = [this] { MaskEdBoxErmäßigung_LostFocus(); };
    mskBezug.Change = [this] { mskBezug_Change(); };
}

frmKat1::~frmKat1() = default;

double& frmKat1::GebührVon(int32_t r) {
    if (r < 0 || static_cast<size_t>(r) >= Gebühren.size()) throw Laufzeitfehler(fehler::Index);
    return Gebühren[static_cast<size_t>(r)];
}

std::string frmKat1::Bezugswert() const { return mskBezug.Text(); }

// ---------------------------------------------------------------------------------------------
// Lines: fee rule, defaults, reduction percent.

void frmKat1::ÜbernehmenWerte() { ZeileBerechnen(true); }

void frmKat1::ZeileBerechnen(bool ermäßigung) {
    Falle f{Merkmale().Name, "ÜbernehmenWerte"};
    Flurstückswerte& werte = Sitzung().Werte;
    int16_t anteil = 0;
    double gebühr = 0;
    double bezug = 0;
    f(100, [&] { werte.Fläche = CVal(Gitter.CellText(Gitter.Row(), 2)); });
    f(110, [&] { werte.Bodenwert = CVal(Gitter.CellText(Gitter.Row(), 3)); });
    f(120, [&] { anteil = CInt(Variant(CVal(Gitter.CellText(Gitter.Row(), 4)))); });
    f(130, [&] { gebühr = GebührAusTabelle_2(werte.Bodenwert, werte.Fläche); });
    f(140, [&] { bezug = Val(mskBezug.Text()); });
    // A reference value of 0 cannot divide the fee: the line then costs nothing rather than an
    // infinite or undefined amount.
    if (!f(150, [&] { gebühr = Anteilsregel(gebühr, anteil, bezug); })) gebühr = 0;
    f(160, [&] { GebührVon(Gitter.Row()) = gebühr; });
    f(170, [&] { Gitter.CellText(Gitter.Row(), 5, Variant(WertFormatieren(ZahlText(gebühr), 8, 2))); });
    if (ermäßigung) f(180, [&] { ErmäßigungBerechnen(); });
}

void frmKat1::NeuWerte() {
    Falle f{Merkmale().Name, "NeuWerte"};
    const Flurstückswerte& werte = Sitzung().Werte;
    f(100, [&] { Gitter.Col(2); });
    f(110, [&] { Gitter.Text(Variant(werte.Fläche)); });
    f(120, [&] { Gitter.Col(3); });
    f(130, [&] { Gitter.Text(Variant(WertFormatieren(ZahlText(werte.Bodenwert), 8, 2))); });
    f(140, [&] { Gitter.Col(4); });
    f(150, [&] { Gitter.Text(Variant("1000")); });
    f(160, [&] { Gitter.Col(1); });
    f(170, [&] { Gitter.Text(Variant("Flst.Nr. " + werte.Flurstücksnummer)); });
}

void frmKat1::ErmäßigungBerechnen() {
    Falle f{Merkmale().Name, "ErmäßigungBerechnen"};
    f(100, [&] { Ermäßigung = CInt(Variant(Gitter.Rows())); });
    if (f.Wenn(110, [&] { return Ermäßigung > 30; })) Ermäßigung = 30;
    if (f.Wenn(120, [&] { return Ermäßigung < 6; })) Ermäßigung = 0;
    f(130, [&] { MaskEdBoxErmäßigung.Text(WertFormatieren(ZahlText(static_cast<double>(Ermäßigung)), 2, 0)); });
}

void frmKat1::cmdRefresh_Click() {
    Falle f{Merkmale().Name, "cmdRefresh_Click"};
    if (f.Wenn(100, [&] { return Gitter.Row() == -1; })) f(110, [&] { Gitter.SelectRow(1); });
    int32_t behalten = 0;
    // 32-bit, count and counter: a grid of more than 32767 lines would overflow a 16-bit count
    // and leave every line without its fee.
    int32_t n = 0;
    f(120, [&] { behalten = Gitter.Row(); });
    f(130, [&] { n = Gitter.Rows(); });
    // The reduction follows from the number of lines alone, which pricing them does not change:
    // it is computed once after them, not once per line.
    for (int32_t i = 1; i <= n; ++i) {
        f(140, [&] { Gitter.Row(i); });
        f(150, [&] { ZeileBerechnen(false); });
    }
    if (n > 0) f(155, [&] { ErmäßigungBerechnen(); });
    f(160, [&] { Gitter.Row(behalten); });
}

// No trap of its own: what fails here is logged by the event boundary.
void frmKat1::MaskEdBoxErmäßigung_GotFocus() {
    MaskEdBoxErmäßigung.SelStart(0);
    MaskEdBoxErmäßigung.SelLength(255);
}

void frmKat1::MaskEdBoxErmäßigung_LostFocus() {
    Falle f{Merkmale().Name, "MaskEdBoxErmäßigung_LostFocus"};
    f(100, [&] { Ermäßigung = CInt(Variant(Val(MaskEdBoxErmäßigung.Text()))); });
    f(110, [&] { MaskEdBoxErmäßigung.Text(WertFormatieren(ZahlText(static_cast<double>(Ermäßigung)), 2, 0)); });
}

void frmKat1::mskBezug_Change() {
    Falle f{Merkmale().Name, "mskBezug_Change", Falle::Art::Still};
    f(100, [&] { Gitter.ColHeader(4, " Anteil [1/" + mskBezug.Text() + "]"); });
}

// ---------------------------------------------------------------------------------------------
// The fee list follows the grid's lines.

void frmKat1::ZeileEingefügt() {
    const int32_t zeilen = Gitter.Rows();
    const int32_t neu = Gitter.Row();
    if (Gebühren.size() + 1 == static_cast<size_t>(zeilen) + 1 && neu >= 1 && neu <= zeilen)
        Gebühren.insert(Gebühren.begin() + neu, 0.0);
    else
        Gebühren.resize(static_cast<size_t>(zeilen) + 1, 0.0);
}

void frmKat1::ZeileGelöscht(int32_t zeile) {
    if (zeile >= 1 && static_cast<size_t>(zeile) < Gebühren.size()) Gebühren.erase(Gebühren.begin() + zeile);
}

void frmKat1::NachLöschen() { ErmäßigungBerechnen(); }

// ---------------------------------------------------------------------------------------------
// Start: reference value, reduction box, read-back of the fee table, first line, grid layout.

void frmKat1::Vorbereiten(Falle& f) {
    Gebühren.assign(1, 0.0);
    tabelleEinsicht_.reset();
    f(161, [&] { cmdRefresh.Picture(ui::ImageListButton().ListImages("Refresh").Picture()); });
    f(162, [&] { cmdImport.Picture(ui::ImageListButton().ListImages("ExcelImport").Picture()); });
    f(163, [&] { mskBezug.Text("1000"); });
    f(164, [&] { MaskEdBoxErmäßigung.Text(" 0"); });
}

void frmKat1::TabelleLesen(Falle& f, word::Table& tabelle) {
    int16_t zeilen = 0;
    int16_t hatErmäßigung = 0;
    f(300, [&] { zeilen = CInt(Variant(tabelle.Rows().Count())); });

    // The reduction row: the first row after the header whose first cell begins with the text
    // of the reduction; its percent stands after the 33 characters of "... um".
    for (int32_t i = 2; i <= zeilen; ++i) {
        std::string text;
        bool gefunden = false;
        f(310, [&] {
            text = tabelle.Cell(i, 1).Range().Text();
            gefunden = flavo::Left(text, 20) == Ermäßigungstext;
        });
        if (!gefunden) continue;
        hatErmäßigung = 1;
        int16_t prozent = 0;
        f(320, [&] { prozent = CInt(Variant(Val(Mid(text, 34, 4)))); });
        if (prozent > 40) prozent = 40;
        f(330, [&] { MaskEdBoxErmäßigung.Text(WertFormatieren(ZahlText(static_cast<double>(prozent)), 2, 0)); });
        break;
    }

    int32_t gitterzeilen = zeilen - 1 - hatErmäßigung;
    if (gitterzeilen < 0) gitterzeilen = 0;
    f(340, [&] { Gitter.Rows(gitterzeilen); });
    Gebühren.assign(static_cast<size_t>(gitterzeilen) + 1, 0.0);
    f(350, [&] { Gitter.Cols(5); });

    // Word column of each grid column: the share comes from the second line of cell 1.
    static constexpr std::array<int32_t, 6> wortSpalte{0, 1, 3, 4, 1, 5};
    // Data rows fill the grid rows in order; the reduction row is passed over wherever it stands,
    // so a row written after it still gets a grid line.
    int32_t g = 0;
    std::string s;  // a cell that cannot be read leaves the text read before it
    std::vector<int32_t> ganz;  // the grid rows without a share line: they hold the whole share
    for (int32_t i = 1; i <= zeilen - 1; ++i) {
        bool ermäßigungszeile = false;
        f(360, [&] { ermäßigungszeile = flavo::Left(tabelle.Cell(i + 1, 1).Range().Text(), 20) == Ermäßigungstext; });
        if (ermäßigungszeile) continue;
        ++g;
        int16_t anteil = 1000;
        f(370, [&] { Gitter.Row(g); });
        f(380, [&] { Gitter.Col(4); });
        f(390, [&] { Gitter.Text(Variant("1000")); });
        for (int32_t j = 1; j <= 5; ++j) {
            f(400, [&] { s = Zellinhalt(tabelle, i + 1, wortSpalte[static_cast<size_t>(j)]); });
            if (j == 4) {
                int32_t p = 0;
                f(410, [&] { p = InStr(s, vbZeile); });
                if (p == 0) {
                    ganz.push_back(g);
                    continue;
                }
                // The share stands between " Ihr Anteil " and "/" as the writer put it, thousands
                // separator included ("1.500"), and is read by its value, as the fee rule reads
                // the grid cell; the reference value follows the "/". A line without that text
                // is read from its last nine characters.
                std::string anteilText = "1000";
                f(420, [&] {
                    const int32_t a = InStr(p, s, Anteilstext);
                    const int32_t strich = a > 0 ? InStr(a + Len(Anteilstext), s, "/") : 0;
                    if (strich > 0) {
                        const std::string t = Mid(s, a + Len(Anteilstext), strich - a - Len(Anteilstext));
                        anteil = CInt(Variant(CVal(t)));
                        anteilText = t;
                        p = strich;
                    } else {
                        anteil = CInt(Variant(Val(Right(s, 9))));
                        anteilText = std::to_string(anteil);
                        p = InStr(p, s, "/");
                    }
                });
                if (anteil == 0) anteilText = "1";
                f(430, [&] { Gitter.Row(g); });
                f(440, [&] { Gitter.Col(4); });
                f(450, [&] { Gitter.Text(Variant(FormatText(anteilText, "@@@@"))); });
                f(470, [&] { mskBezug.Text(ZahlText(Val(Mid(s, p + 1)))); });
            } else {
                f(480, [&] {
                    const int32_t p = InStr(s, vbZeile);
                    if (p > 0) s = flavo::Left(s, p - 1);
                });
                f(490, [&] { Gitter.Row(g); });
                if (j == 5) {
                    if (s.empty()) s = "0";
                    f(500, [&] { GebührVon(g) = CVal(s); });
                    f(510, [&] { s = WertFormatieren(ZahlText(CVal(s)), 8, 2); });
                }
                f(520, [&] { Gitter.Col(j); });
                f(530, [&] { Gitter.Text(Variant(s)); });
            }
        }
        f(540, [&] { Gitter.RowHeight(g, Zeilenhöhe); });
    }
    // A row was written without a share line because its share was the whole: the reference
    // value that the share lines set, as an edit shows it; 1000 as the box holds it.
    if (!ganz.empty()) {
        std::string ganzerAnteil = "1000";
        f(545, [&] {
            const double b = Val(mskBezug.Text());
            if (b != 1000) ganzerAnteil = WertFormatieren(ZahlText(b), 4, 0);
        });
        for (int32_t r : ganz) f(546, [&] { Gitter.CellText(r, 4, Variant(ganzerAnteil)); });
    }

    // The inspection table is looked for only after the fee table, without asking.
    f(550, [&] { tabelleEinsicht_ = TabelleErmitteln(MarkeEinsicht, true); });
    if (tabelleEinsicht_) f(560, [&] { CheckBoxEinsichtnahme.Value(1); });
}

void frmKat1::ErsteZeile(Falle& f) {
    Gebühren.assign(2, 0.0);
    f(231, [&] { NeuWerte(); });
    f(232, [&] { ÜbernehmenWerte(); });
}

void frmKat1::GitterEinrichten(Falle& f) {
    // The headers are column properties here, so there is no header row to make current.
    f(600, [&] { Gitter.ColHeader(2, " Fläche [m²]"); });
    f(610, [&] { Gitter.ColHeader(3, " Wert [€/m²]"); });
    f(620, [&] { Gitter.ColHeader(4, " Anteil [1/" + mskBezug.Text() + "]"); });
    f(630, [&] { Gitter.ColHeader(5, " Kosten [€]"); });
    f(640, [&] { Gitter.RowHeight(1, Zeilenhöhe); });
    static constexpr std::array<int32_t, 5> breiten{3400, 950, 1000, 1200, 1000};
    for (int32_t k = 1; k <= 5; ++k) f(650, [&] { Gitter.ColWidth(k, breiten[static_cast<size_t>(k - 1)]); });
    f(660, [&] { Gitter.ColAlignment(1, 0); });
    for (int32_t k = 2; k <= 5; ++k) f(670, [&] { Gitter.ColAlignment(k, 1); });
    f(680, [&] { Gitter.ColEditable(5, false); });
    f(690, [&] { Gitter.Row(1); });
}

// ---------------------------------------------------------------------------------------------
// OK: the fee table.

void frmKat1::OkBeginn(Falle& f) {
    int16_t p0 = 0;
    f(111, [&] { p0 = CInt(Variant(Val(MaskEdBoxErmäßigung.Text()))); });
    // Ending the pending edit recomputes its line, which resets the box to the percent of the
    // number of lines; a percent the user typed survives that only when the lines give none.
    f(112, [&] { EingabeAbschließen(); });
    if (f.Wenn(113, [&] { return Val(MaskEdBoxErmäßigung.Text()) == 0; })) {
        f(114, [&] { MaskEdBoxErmäßigung.Text(WertFormatieren(ZahlText(static_cast<double>(p0)), 2, 0)); });
        Ermäßigung = p0;
    }
}

bool frmKat1::TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) {
    double p = 0;
    int32_t zeilen = 0;
    int32_t n = 0;
    f(210, [&] { p = Val(MaskEdBoxErmäßigung.Text()); });
    f(211, [&] { zeilen = Gitter.Rows(); });
    n = zeilen + 1 + (p > 0 ? 1 : 0);

    // A single line without a fee and no reduction: no table; the old one is already gone, and
    // the inspection table goes with it.
    std::string ersteGebühr;
    f(220, [&] { Gitter.Row(1); });
    f(221, [&] { Gitter.Col(5); });
    f(222, [&] { ersteGebühr = Gitter.Text(); });
    if (n == 2 && (ersteGebühr == "" || ersteGebühr == "    0,00")) {
        f(230, [&] { CheckBoxEinsichtnahme.Value(0); });
        f(231, [&] { Einsichtnahme(); });
        // The totals must no longer count the tables just removed.
        f(232, [&] { SummeBilden(Sitzung().Vorgaben.Zahlungsziel); });
        f(233, [&] { ui::Screen::MousePointer(ui::vbDefault); });
        f(234, [&] { Unload(); });
        return false;
    }

    f.Kritisch(240, Tabellenfehler, [&] { neu = Doc().Tables().Add(platz, n, 5); });
    f(241, [&] {
        TabelleFormatieren(Objekt(neu));
    });
    auto tabelle = [&]() -> word::Table& { return Objekt(neu); };

    // Header.
    f.Kritisch(250, Tabellenfehler, [&] {
        word::Range r = tabelle().Cell(1, 1).Range();
        r.SetBold(true);
        r.InsertAfter("Flurstückszerlegung nach Nr. 78.1");
        r.SetUnderline(word::wdUnderlineSingle);
        r.Collapse(word::wdCollapseEnd);
        r.MoveEnd(word::wdCharacter, -1);
        r.InsertAfter(vbCrLf + vbCrLf + "Flurstücke/Zuflurstücke");
        r.SetUnderline(word::wdUnderlineNone);
    });
    static const std::array<std::string, 3> köpfe{"Fläche [m²]", "Bodenwert [€/m²]", "Gebühr [€]"};
    for (int32_t k = 3; k <= 5; ++k)
        f.Kritisch(251, Tabellenfehler, [&] {
            tabelle().Cell(1, k).Range().InsertAfter(vbCrLf + vbCrLf + köpfe[static_cast<size_t>(k - 3)]);
            tabelle().Cell(1, k).Range().SetBold(true);
        });

    // One row per line; the share line follows the parcel text in cell 1.
    static constexpr std::array<int32_t, 6> wortSpalte{0, 1, 3, 4, 0, 5};
    for (int32_t r = 1; r <= zeilen; ++r) {
        for (int32_t j = 1; j <= 5; ++j) {
            if (j == 4) {
                AnteilszeileSchreiben(f, 270, tabelle(), r);
                continue;
            }
            f.Kritisch(260, Tabellenfehler, [&] {
                word::Range zelle = tabelle().Cell(r + 1, wortSpalte[static_cast<size_t>(j)]).Range();
                zelle.InsertAfter(Gitter.CellText(r, j));
                if (j == 5) zelle.InsertAfter(" €");
            });
        }
    }

    // The reduction row of item 78.1.2.
    if (p > 0) {
        f.Kritisch(280, Tabellenfehler, [&] {
            word::Range zelle = tabelle().Cell(n, 1).Range();
            zelle.InsertAfter(Ermäßigungstext + "Nr. 78.1.2 um " + ZahlText(p) + "% ermäßigt");
            zelle.SetBold(true);
        });
        static constexpr std::array<float, 4> breiten{12, 1, 1, 1};
        for (int32_t k = 1; k <= 4; ++k)
            f(281, [&] {
                tabelle().Cell(n, k).SetWidth(WordApp().CentimetersToPoints(breiten[static_cast<size_t>(k - 1)]),
                                              word::wdAdjustNone);
            });
        double summe = 0;
        for (int32_t r = 1; r <= zeilen; ++r) f(282, [&] { summe += GebührVon(r); });
        const double abzug = 0 - summe * p / 100;
        f(283, [&] {
            word::Range zelle = tabelle().Cell(n, 5).Range();
            zelle.InsertAfter(WertFormatieren(ZahlText(abzug), 8, 2) + " €");
            zelle.SetBold(true);
        });
    }
    return true;
}

void frmKat1::TabelleFormatieren(word::Table& tabelle) {
    Falle f{Merkmale().Name, "TabelleFormatieren"};
    f(100, [&] { tabelle.Select(); });
    KeineRahmen(WordApp(), f, 110);
    f(170, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    f(180, [&] { tabelle.Columns().Item(1).Select(); });
    f(190, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphLeft); });
    Spaltenbreiten(WordApp(), tabelle, {6.8f, 1.2f, 3.0f, 4.0f, 2.5f}, f, 200);
}

void frmKat1::Endsequenz(Falle& f, std::optional<word::Table>& neu) {
    f.Kritisch(400, Tabellenfehler, [&] { BookmarkSetzen(Objekt(neu), MarkeZerlegung); });
    f(410, [&] { Einsichtnahme(); });
    f(420, [&] { SummeBilden(Sitzung().Vorgaben.Zahlungsziel); });
}

// ---------------------------------------------------------------------------------------------
// The cadastre-inspection table.

void frmKat1::Einsichtnahme() {
    Falle f{Merkmale().Name, "Einsichtnahme"};
    word::Range rng;
    const bool alteTabelle = tabelleEinsicht_.has_value();
    if (alteTabelle) {
        f(100, [&] { rng = tabelleEinsicht_->Range(); });
        f.Kritisch(110, Einsichtsfehler, [&] { tabelleEinsicht_->Delete(); });
        f(120, [&] { rng.Collapse(word::wdCollapseEnd); });
    } else {
        f(130, [&] { rng = Doc().Content(); });
        f(140, [&] { rng.Collapse(word::wdCollapseEnd); });
    }
    if (f.Wenn(150, [&] { return CheckBoxEinsichtnahme.Value() != 1; })) return;

    f(160, [&] { rng.Select(); });
    if (!alteTabelle) f(170, [&] { WordApp().Selection().InsertParagraphAfter(); });
    f(180, [&] { WordApp().Selection().Collapse(word::wdCollapseEnd); });
    std::optional<word::Table> t;
    f.Kritisch(190, Einsichtsfehler, [&] { t = Doc().Tables().Add(WordApp().Selection().Range(), 2, 5); });
    auto tabelle = [&]() -> word::Table& { return Objekt(t); };
    f(200, [&] { EinsichtTabelleFormatieren(tabelle()); });
    f.Kritisch(210, Einsichtsfehler, [&] {
        word::Range zelle = tabelle().Cell(1, 1).Range();
        zelle.InsertAfter("Einsichtnahme in das Liegenschaftskataster");
        zelle.SetBold(true);
    });
    f.Kritisch(220, Einsichtsfehler, [&] {
        word::Range zelle = tabelle().Cell(2, 1).Range();
        zelle.InsertAfter("nach Nr. 78.8.1.3");
        zelle.SetBold(true);
    });
    f.Kritisch(230, Einsichtsfehler, [&] {
        word::Range zelle = tabelle().Cell(2, 5).Range();
        zelle.InsertAfter(Format(Einsichtsgebühr, "0.00") + " €");
        zelle.SetBold(false);
    });
    f.Kritisch(240, Einsichtsfehler, [&] { BookmarkSetzen(tabelle(), MarkeEinsicht); });
}

void frmKat1::EinsichtTabelleFormatieren(word::Table& tabelle) {
    Falle f{Merkmale().Name, "EinsichtTabelleFormatieren"};
    f(100, [&] { tabelle.Select(); });
    KeineRahmen(WordApp(), f, 110);
    f(170, [&] { tabelle.Columns().Item(5).Select(); });
    f(180, [&] { WordApp().Selection().ParagraphFormat().SetAlignment(word::wdAlignParagraphRight); });
    Spaltenbreiten(WordApp(), tabelle, {12.0f, 1.0f, 1.0f, 1.0f, 2.5f}, f, 200);
}

}  // namespace flavo::fees

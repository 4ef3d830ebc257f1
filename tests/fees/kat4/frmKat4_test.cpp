// The boundary-determination form on real widgets (offscreen) and real documents: the fee rule by
// the rate of the land value, the capped reduction and the share; the new line; the table OK
// writes (header, rows, share lines, formatting, marker, placement, totals); the read-back of that
// table, also after writing it again; and LibreOffice reading the result.
#include <gtest/gtest.h>

#include <QTableWidgetSelectionRange>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "Formulartest.h"
#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "fees/kat4/frmKat4.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"
#include "testsupport.h"

using namespace flavo;
using fees::frmKat4;
namespace ad = flavo::Abrechnungsdokument;
using test::Gliederung;
using test::Kommentieren;
using test::Summe;
using test::Text;
using test::Zelle;

namespace {

const std::string Marke = "Flavo_HX_02_4";

std::optional<word::Table> Grenztabelle(word::Document& doc) { return test::EinzigeTabelleMit(doc, Marke); }

// A table at the end of the document, its cells filled row by row, its first comment this form's
// marker (on cell (1,1): a narrow table has no cell (1,5)).
word::Table FremdeTabelle(word::Document& doc, const std::vector<std::vector<std::string>>& zeilen, int32_t spalten) {
    word::Table t = test::TabelleAmEnde(doc, static_cast<int32_t>(zeilen.size()), spalten);
    for (size_t r = 0; r < zeilen.size(); ++r)
        for (size_t c = 0; c < zeilen[r].size(); ++c)
            t.Cell(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)).Range().InsertAfter(zeilen[r][c]);
    doc.Comments().Add(t.Cell(1, 1).Range(), Marke);
    return t;
}

// A grid line: parcel, units, reduction percent, land value, share, fee.
using Zeile = std::array<std::string, 6>;

class Kat4 : public test::Formulartest<frmKat4, Zeile> {
protected:
    void SetUp() override {
        Formulartest::SetUp();
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.AnzahlGrenzpunkte = 12;
        w.Bodenwert = 30;
        test::FragenBejahen();
    }
};

// --- The fee rule. ---

TEST(Grenzfeststellung, SatzUndAnteilAusZelle) {
    struct Satz {
        double bodenwert;
        double satz;
    } sätze[] = {{-5, 51.13}, {0, 51.13}, {25.56, 51.13}, {25.5600001, 76.69}, {25.57, 76.69}, {300, 76.69}};
    for (const Satz& s : sätze) EXPECT_EQ(fees::Grenzfeststellungssatz(s.bodenwert), s.satz) << s.bodenwert;

    struct Anteil {
        const char* zelle;
        int16_t anteil;
    } anteile[] = {
        {"Flst.Nr. 1\vBetrag :  €      874 Ihr Anteil  500/1000", 500},
        {"Flst.Nr. 1\vBetrag :  €      874 Ihr Anteil 500/1000", 500},
        // Shorter and wider shares than the last nine characters hold.
        {"Flst.Nr. 1\vBetrag :  €     8743 Ihr Anteil 50/1000", 50},
        {"Flst.Nr. 1\vBetrag :  €      874 Ihr Anteil 1.000/1000", 1000},
        {"Flst.Nr. 1\vBetrag :  €     -874 Ihr Anteil -500/1000", -500},
        {"Flst.Nr. 1\vBetrag :  €      874 Ihr Anteil    0/1000", 0},
        // Another line: its last nine characters, the decimal-point way.
        {"Flst.Nr. 1\vAnteil  250/1000", 250},
        {"Flst.Nr. 1\vohne Anteil", 0},
        {"1\v7", 1},  // shorter than nine: the whole text; the line break ends the number
    };
    for (const Anteil& a : anteile) EXPECT_EQ(fees::AnteilAusZelle(a.zelle), a.anteil) << a.zelle;
    EXPECT_THROW(fees::AnteilAusZelle("x\vBetrag :  € 1 Ihr Anteil 40000/1000"), Laufzeitfehler);
}

TEST_F(Kat4, ZeilengebuehrNachSatzErmaessigungUndAnteil) {
    NeuesDokument();
    struct Fall {
        const char* anzahl;
        const char* prozent;
        const char* wert;
        const char* anteil;
        Zeile erwartet;  // columns 2 to 6 as the edits and the fee rule leave them (column 1 unused)
    } fälle[] = {
        // The worked examples.
        {"12", "5", "30", "1000", {"", "  12", "   5", "   30,00", "1000", "874,27"}},
        {"12", "5", "30", "500", {"", "  12", "   5", "   30,00", "500", "437,13"}},
        {"12", "5", "30", "333", {"", "  12", "   5", "   30,00", "333", "291,42"}},
        {"12", "0", "25,56", "1000", {"", "  12", "   0", "   25,56", "1000", "613,56"}},
        {"8", "15", "12", "666", {"", "   8", "  15", "   12,00", "666", "245,42"}},
        {"8", "-5", "12", "1000", {"", "   8", "  -5", "   12,00", "1000", "429,49"}},
        // The rate just above the bound; the cap at 10 percent; a negative percent raises the fee.
        {"1", "0", "25,57", "1000", {"", "   1", "   0", "   25,57", "1000", " 76,69"}},
        {"10", "10", "30", "1000", {"", "  10", "  10", "   30,00", "1000", "690,21"}},
        {"10", "40", "30", "1000", {"", "  10", "  40", "   30,00", "1000", "690,21"}},
        {"10", "-10", "30", "1000", {"", "  10", " -10", "   30,00", "1000", "843,59"}},
        // Shares: 334 is no third; 0 gives 0; a negative share a negative fee; the share column
        // keeps what was typed, and is read as the user locale reads it.
        {"12", "0", "30", "334", {"", "  12", "   0", "   30,00", "334", "307,37"}},
        {"12", "0", "30", "0", {"", "  12", "   0", "   30,00", "0", "  0,00"}},
        {"12", "0", "30", "-500", {"", "  12", "   0", "   30,00", "-500", "-460,14"}},
        {"12", "0", "30", " 500", {"", "  12", "   0", "   30,00", " 500", "460,14"}},
        {"12", "0", "30", "1.000", {"", "  12", "   0", "   30,00", "1.000", "920,28"}},
        // Counts and percents typed with decimals: the fee uses the whole number the cell shows.
        {"2,6", "4,4", "30", "1000", {"", "   3", "   4", "   30,00", "1000", "220,87"}},
        // Empty or unreadable text reads as 0: no count, no fee; no land value, the lower rate.
        {"", "0", "30", "1000", {"", "", "   0", "   30,00", "1000", "  0,00"}},
        {"1", "0", "", "1000", {"", "   1", "   0", "", "1000", " 51,13"}},
        // Beyond 16 bits: a share counts as 0; a percent too, and one so negative that
        // 100 - percent overflows leaves the fee unreduced.
        {"12", "0", "30", "40000", {"", "  12", "   0", "   30,00", "40000", "  0,00"}},
        {"1", "-40000", "30", "1000", {"", "   1", "-40.000", "   30,00", "1000", " 76,69"}},
        {"1", "-32700", "30", "1000", {"", "   1", "-32.700", "   30,00", "1000", " 76,69"}},
    };
    frmKat4& form = Öffnen();
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.anzahl) + " / " + c.prozent + " / " + c.wert + " / " + c.anteil);
        // Emptied by code first, so that every text typed is a change the grid reports.
        for (int32_t k = 2; k <= 5; ++k) form.Gitter.CellText(1, k, "");
        Tippen(form, 1, 2, c.anzahl);
        Tippen(form, 1, 3, c.prozent);
        Tippen(form, 1, 4, c.wert);
        Tippen(form, 1, 5, c.anteil);
        Zeile z = Lesen(form, 1);
        z[0] = "";
        EXPECT_EQ(z, c.erwartet) << Text(z);
        EXPECT_EQ(Sitzung().Werte.Bodenwert, CVal(c.erwartet[3]));
    }
    EXPECT_NE(Log().find("Ort  : frmKat4.ÜbernehmenWerte"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("GridGebühren6_CellIsDirty"), std::string::npos) << Log();

    // An edit in a column without a format keeps the text and still recomputes the line.
    form.Gitter.CellText(1, 6, "alt");
    Tippen(form, 1, 1, "Flst.Nr. 99");
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 99");
    EXPECT_EQ(form.Gitter.CellText(1, 6), " 76,69");
}

// --- Start and new lines. ---

TEST_F(Kat4, StartOhneTabelleEineBerechneteZeile) {
    NeuesDokument();
    frmKat4& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 1);
    ASSERT_EQ(form.Gitter.Cols(), 6);
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 12/3", "12", " 0", "   30,00", "1000", "920,28"}));
    EXPECT_EQ(form.Gitter.Row(), 1);
    EXPECT_EQ(form.Gitter.Col(), 1);
    const char* köpfe[] = {"Grenzfeststellung nach", " Nr.6.1", " Ermäßignung %", " Wert €/m²", " Anteil ", " Kosten [€]"};
    const int32_t breiten[] = {2500, 700, 1200, 1200, 1000, 1000};
    for (int32_t k = 1; k <= 6; ++k) {
        EXPECT_EQ(form.Gitter.ColHeader(k), köpfe[k - 1]) << k;
        // Whole pixels; a column whose header needs more room is wider (" Ermäßignung %").
        if (k == 3) {
            EXPECT_GE(form.Gitter.ColWidth(k), breiten[k - 1] - 15) << k;
        } else {
            EXPECT_NEAR(form.Gitter.ColWidth(k), breiten[k - 1], 15) << k;
        }
        EXPECT_EQ(form.Gitter.ColEditable(k), k != 6) << k;
        EXPECT_EQ(form.Gitter.ColAlignment(k), k == 1 ? 0 : 1) << k;
    }
    EXPECT_EQ(form.Gitter.RowHeight(1), 300);
    EXPECT_EQ(form.Caption(), "Grenzfeststellung nach 78.6.1");
    EXPECT_EQ(form.Label1.Caption(), "Grenzfeststellung nach  ");
    EXPECT_EQ(form.CommandNeu.Caption(), "&Einfügen");
    EXPECT_EQ(form.CommandLöschen.Caption(), "&Löschen");
    EXPECT_EQ(form.CommandAbbruch.Caption(), "&Abbruch");
    EXPECT_EQ(form.CommandEnde.Caption(), "&OK");
    EXPECT_EQ(form.lblVersion.Caption().rfind("V ", 0), 0u);
    EXPECT_EQ(form.ErweiterterStil(), 0x140);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    EXPECT_FALSE(form.WordTabelle().has_value());

    // The defaults: the count right-aligned in 2, the land value with two decimals in 8.
    form.CommandAbbruch_Click();
    Sitzung().Werte.AnzahlGrenzpunkte = 5;
    Sitzung().Werte.Bodenwert = 1234.5;
    Sitzung().Werte.Flurstücksnummer = "7";
    EXPECT_EQ(Lesen(Öffnen(), 1), (Zeile{"Flst.Nr. 7", " 5", " 0", " 1234,50", "1000", "383,45"}));
}

TEST_F(Kat4, NeueZeilenUndBodenwertDerZuletztBerechnetenZeile) {
    word::Document& doc = NeuesDokument();
    const std::string vorher = doc.Content().Text();
    frmKat4& form = Öffnen();
    Tippen(form, 1, 4, "12");

    // Tab in column 5 of the last line appends a line from the line computed last, computed at once.
    form.Gitter.Row(1);
    form.Gitter.Col(5);
    int16_t taste = ui::vbKeyTab, shift = 0;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, 0);
    ASSERT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 1);
    form.Gitter.EndEdit();
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 12/3", "12", " 0", "   12,00", "1000", "613,56"}));

    // Right in column 5 of another line moves down to column 1; Tab elsewhere or with Shift is the grid's.
    form.Gitter.EditMode(0);
    form.Gitter.Row(1);
    form.Gitter.Col(5);
    taste = ui::vbKeyRight;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, 0);
    EXPECT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 1);
    form.Gitter.EditMode(0);
    for (auto [spalte, umschalt] : {std::pair{4, 0}, std::pair{5, 1}}) {
        form.Gitter.Row(2);
        form.Gitter.Col(spalte);
        taste = ui::vbKeyTab;
        int16_t s = static_cast<int16_t>(umschalt);
        form.Gitter_KeyDown(taste, s);
        EXPECT_EQ(taste, ui::vbKeyTab) << spalte;
        EXPECT_EQ(form.Gitter.Rows(), 2);
    }

    // The insert button gives a line without a fee.
    Tippen(form, 1, 4, "40");
    form.Gitter.Row(1);
    form.Commandneu_Click();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.Gitter.RowHeight(form.Gitter.Row()), 300);
    EXPECT_EQ(Lesen(form, form.Gitter.Row()), (Zeile{"Flst.Nr. 12/3", "12", " 0", "   40,00", "1000", ""}));

    // The shared land value follows the line computed last, not the last line of the grid; the
    // count never goes back. Cancel leaves the document as it was.
    Tippen(form, 1, 4, "3");
    Tippen(form, 1, 2, "4");
    EXPECT_EQ(Sitzung().Werte.Bodenwert, 3);
    EXPECT_EQ(Sitzung().Werte.AnzahlGrenzpunkte, 12);
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(Sitzung().Werte.Bodenwert, 3);
    EXPECT_EQ(doc.Content().Text(), vorher);
    EXPECT_EQ(doc.Tables().Count(), 0);
}

// --- OK: the fee table. ---

TEST_F(Kat4, TabelleMitKopfZeilenFormatUndMarke) {
    word::Document& doc = NeuesDokument();
    frmKat4& form = Öffnen();
    Setzen(form, {{"Flst.Nr. 12/3", "  12", "   5", "   30,00", " 500", "437,13"},
                  {"Flst.Nr. 7", "   1", "   0", "   12,00", "1000", " 51,13"}});
    form.CommandEnde_Click();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(ui::Screen::MousePointer(), 0);

    auto t = Grenztabelle(doc);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->Rows().Count(), 3);
    ASSERT_EQ(t->Columns().Count(), 5);
    const char* kopf[] = {"Grenzfeststellung nach Nr. 78.6\r\rFlurstücke", "\r\rAnteile", "\r\rErmäßigung nach 78.6.3 [%]",
                          "\r\rBodenwert [€/m²]", "\r\rGebühr\r[€]"};
    for (int32_t c = 1; c <= 5; ++c) {
        EXPECT_EQ(Zelle(*t, 1, c), kopf[c - 1]) << c;
        EXPECT_EQ(t->Cell(1, c).Range().Bold(), word::wdTrue) << c;
    }
    // Only the title is underlined.
    const int32_t k1 = t->Cell(1, 1).Range().Start();
    EXPECT_EQ(doc.Range(k1, k1 + Len("Grenzfeststellung nach Nr. 78.6")).Underline(), word::wdUnderlineSingle);
    const int32_t fl = k1 + Len("Grenzfeststellung nach Nr. 78.6\r\r");
    EXPECT_EQ(doc.Range(fl, fl + Len("Flurstücke")).Underline(), word::wdUnderlineNone);
    EXPECT_EQ(t->Cell(1, 2).Range().Underline(), word::wdUnderlineNone);

    EXPECT_EQ(Zelle(*t, 2, 1), "Flst.Nr. 12/3\vBetrag :  €      874 Ihr Anteil  500/1000");
    const char* zeile2[] = {"  12", "   5", "   30,00", "437,13 €"};
    const char* zeile3[] = {"Flst.Nr. 7", "   1", "   0", "   12,00", " 51,13 €"};
    for (int32_t c = 2; c <= 5; ++c) EXPECT_EQ(Zelle(*t, 2, c), zeile2[c - 2]) << c;
    for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(Zelle(*t, 3, c), zeile3[c - 1]) << c;
    EXPECT_EQ(t->Cell(2, 1).Range().Bold(), word::wdFalse);
    EXPECT_EQ(t->Cell(2, 5).Range().Bold(), word::wdFalse);
    EXPECT_EQ(t->Cell(2, 1).Range().Underline(), word::wdUnderlineNone);

    // The share line is 2 points smaller than the parcel before it.
    const int32_t start = t->Cell(2, 1).Range().Start();
    const int32_t anteil = start + Len("Flst.Nr. 12/3");
    EXPECT_EQ(doc.Range(anteil, anteil + Len("\vBetrag :  €      874 Ihr Anteil  500/1000")).Font().Size(),
              doc.Range(start, start + 5).Font().Size() - 2);

    // No borders; column 1 left, the others right (the header's lines too); 6, 2, 4.2, 2.8, 2.5 cm.
    word::Application& app = *Sitzung().WordApp;
    t->Select();
    for (int32_t b = -1; b >= -6; --b) EXPECT_EQ(app.Selection().Borders().Item(b).LineStyle(), 0) << b;
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 1; c <= 5; ++c)
            EXPECT_EQ(t->Cell(r, c).Range().ParagraphFormat().Alignment(),
                      c == 1 ? word::wdAlignParagraphLeft : word::wdAlignParagraphRight)
                << r << "," << c;
    const float cm[] = {6.0f, 2.0f, 4.2f, 2.8f, 2.5f};
    for (int32_t k = 1; k <= 5; ++k) EXPECT_NEAR(t->Columns().Item(k).Width(), app.CentimetersToPoints(cm[k - 1]), 0.1) << k;

    // The marker is the one comment on cell (1,5); the totals count the fees.
    const word::Range kopf5 = t->Cell(1, 5).Range();
    ASSERT_EQ(kopf5.Comments().Count(), 1);
    EXPECT_EQ(ad::KommentarText(kopf5.Comments().Item(1)), Marke);
    EXPECT_EQ(Summe(doc), "     488,26 €");
    EXPECT_EQ(Log(), "");
}

TEST_F(Kat4, AnteilszeileJeAnteilUndGebuehr) {
    struct Fall {
        const char* anteil;
        const char* gebühr;
        const char* zelle1;  // after "Flst.Nr. 1"
        const char* zelle5;
    } fälle[] = {
        {"1000", "874,27", "", "874,27 €"},
        // Not exactly "1000": a share line, the share text as the grid holds it.
        {" 1000", "874,27", "\vBetrag :  €      874 Ihr Anteil  1000/1000", "874,27 €"},
        {"1000 ", "874,27", "\vBetrag :  €      874 Ihr Anteil 1000 /1000", "874,27 €"},
        {"1.000", "874,27", "\vBetrag :  €      874 Ihr Anteil 1.000/1000", "874,27 €"},
        // Thirds times 3 and times 1.5, other shares by 1000 / share, no decimals.
        {" 333", "291,42", "\vBetrag :  €      874 Ihr Anteil  333/1000", "291,42 €"},
        {" 666", "582,84", "\vBetrag :  €      874 Ihr Anteil  666/1000", "582,84 €"},
        {" 500", "437,13", "\vBetrag :  €      874 Ihr Anteil  500/1000", "437,13 €"},
        {"100", "1.234,56", "\vBetrag :  €   12.346 Ihr Anteil 100/1000", "1.234,56 €"},
        {"-500", "-460,14", "\vBetrag :  €      920 Ihr Anteil -500/1000", "-460,14 €"},
        // A share reading as 0 states the line's own fee.
        {"0", "100,00", "\vBetrag :  €      100 Ihr Anteil 0/1000", "100,00 €"},
        {"x", "100,00", "\vBetrag :  €      100 Ihr Anteil x/1000", "100,00 €"},
        // A line never computed: the fee cell holds only " €", the share line a full fee of 0.
        {" 500", "", "\vBetrag :  €        0 Ihr Anteil  500/1000", " €"},
        {"1000", "", "", " €"},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string("'") + c.anteil + "' / '" + c.gebühr + "'");
        word::Document& doc = NeuesDokument();
        frmKat4& form = Öffnen();
        Setzen(form, {{"Flst.Nr. 1", "  12", "   0", "   30,00", c.anteil, c.gebühr}});
        form.CommandEnde_Click();
        auto t = Grenztabelle(doc);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->Rows().Count(), 2);
        EXPECT_EQ(Zelle(*t, 2, 1), std::string("Flst.Nr. 1") + c.zelle1);
        EXPECT_EQ(Zelle(*t, 2, 5), c.zelle5);
    }
}

TEST_F(Kat4, PlatzDerTabelle) {
    PlatzDerTabellePrüfen(Marke, "1", [](word::Document& doc, word::Table& t) {
        EXPECT_EQ(Zelle(t, 2, 5), " 76,69 €");
        EXPECT_EQ(Summe(doc), "      76,69 €");
    });
}

// --- Read-back. ---

TEST_F(Kat4, RundreiseSchreibenUndWiederLesen) {
    struct Fall {
        Zeile geschrieben;  // the grid at OK
        Zeile gelesen;      // the grid after reopening
    } fälle[] = {
        // The fee comes back in a field of 8; the whole share as "1000".
        {{"Flst.Nr. 12/3", "12", " 0", "   30,00", "1000", "920,28"},
         {"Flst.Nr. 12/3", "12", " 0", "   30,00", "1000", "  920,28"}},
        // Shares come back as four characters, from the share line.
        {{"Flst.Nr. 1", "  12", "   5", "   30,00", "500", "437,13"}, {"Flst.Nr. 1", "  12", "   5", "   30,00", " 500", "  437,13"}},
        {{"Flst.Nr. 2", "  12", "   5", "   30,00", " 333", "291,42"}, {"Flst.Nr. 2", "  12", "   5", "   30,00", " 333", "  291,42"}},
        {{"Flst.Nr. 3", "   8", "  15", "   12,00", " 666", "245,42"}, {"Flst.Nr. 3", "   8", "  15", "   12,00", " 666", "  245,42"}},
        {{"Flst.Nr. 4", "  12", "   0", "   30,00", "   0", "  0,00"}, {"Flst.Nr. 4", "  12", "   0", "   30,00", "   0", "    0,00"}},
        {{"Flst.Nr. 5", "  12", "   0", "   30,00", "-500", "-460,14"}, {"Flst.Nr. 5", "  12", "   0", "   30,00", "-500", " -460,14"}},
        // Shares the last nine characters of the cell would lose: short ones and one with a dot.
        {{"Flst.Nr. 6", "  12", "   0", "   30,00", "50", " 46,01"}, {"Flst.Nr. 6", "  12", "   0", "   30,00", "  50", "   46,01"}},
        {{"Flst.Nr. 7", "  12", "   0", "   30,00", "1.000", "920,28"}, {"Flst.Nr. 7", "  12", "   0", "   30,00", "1000", "  920,28"}},
        // A line never computed comes back with a fee of 0; a large fee with its thousands dot.
        {{"Flst.Nr. 8", "  12", " 0", "   30,00", "1000", ""}, {"Flst.Nr. 8", "  12", " 0", "   30,00", "1000", "    0,00"}},
        {{"Flst.Nr. 9", "  99", "   0", "  300,00", "1000", "7.592,31"},
         {"Flst.Nr. 9", "  99", "   0", "  300,00", "1000", "7.592,31"}},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(Text(c.geschrieben));
        NeuesDokument();
        Setzen(Öffnen(), {c.geschrieben});
        form_->CommandEnde_Click();
        Wiedereröffnen();
        Sitzung().Werte.Bodenwert = 99;
        frmKat4& form = Öffnen();
        ASSERT_TRUE(form.WordTabelle().has_value());
        ASSERT_EQ(form.Gitter.Rows(), 1);
        EXPECT_EQ(Lesen(form, 1), c.gelesen);
        EXPECT_EQ(form.Gitter.RowHeight(1), 300);
        EXPECT_EQ(Sitzung().Werte.Bodenwert, 99) << "the read-back computes nothing";
        // OK without edits writes the same values, which come back unchanged.
        form.CommandEnde_Click();
        Wiedereröffnen();
        EXPECT_EQ(Lesen(Öffnen(), 1), c.gelesen);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(Kat4, MehrereZeilenZurueckUndNachEinerBearbeitung) {
    NeuesDokument();
    Setzen(Öffnen(), {{"Flst.Nr. 1", "  12", "   5", "   30,00", " 500", "437,13"},
                      {"Flst.Nr. 2", "   8", "   0", "   12,00", "1000", "409,04"},
                      {"Flst.Nr. 3", "   1", "   0", "   12,00", " 250", " 12,78"}});
    form_->CommandEnde_Click();
    Wiedereröffnen();
    frmKat4& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 1", "  12", "   5", "   30,00", " 500", "  437,13"}));
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 2", "   8", "   0", "   12,00", "1000", "  409,04"}));
    EXPECT_EQ(Lesen(form, 3), (Zeile{"Flst.Nr. 3", "   1", "   0", "   12,00", " 250", "   12,78"}));
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(form.Gitter.RowHeight(r), 300) << r;
    // After the next edit of a line the fee rule writes its fee in a field of 6 again.
    Tippen(form, 1, 3, "5");
    EXPECT_EQ(form.Gitter.CellText(1, 6), "437,13");
    EXPECT_EQ(Sitzung().Werte.Bodenwert, 30);
}

TEST_F(Kat4, AlleZeilenGeloeschtNurKopfZeile) {
    word::Document& doc = NeuesDokument();
    frmKat4& form = Öffnen();
    form.Commandneu_Click();
    ASSERT_EQ(form.Gitter.Rows(), 2);
    form.Gitter.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 5), true);
    ASSERT_EQ(form.Gitter.SelectedCount(), 2);
    form.CommandLöschen_Click();
    ASSERT_EQ(form.Gitter.Rows(), 0);
    form.CommandEnde_Click();
    auto t = Grenztabelle(doc);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->Rows().Count(), 1);
    EXPECT_EQ(Zelle(*t, 1, 5), "\r\rGebühr\r[€]");
    Wiedereröffnen();
    EXPECT_EQ(Öffnen().Gitter.Rows(), 0);
}

// Tables not written by this form: fewer or more columns, other cell texts, a header only.
TEST_F(Kat4, LesenFremderTabellen) {
    {  // four columns: the grid's fee column stays empty
        word::Document& doc = NeuesDokument();
        FremdeTabelle(doc, {{"Kopf"}, {"Flst.Nr. 3", "  4", "  2", "  20,00"}}, 4);
        EXPECT_EQ(Lesen(Öffnen(), 1), (Zeile{"Flst.Nr. 3", "  4", "  2", "  20,00", "1000", ""}));
        EXPECT_EQ(Log(), "");
    }
    {  // seven columns: what lies beyond the amount column is not read
        word::Document& doc = NeuesDokument();
        FremdeTabelle(doc, {{"Kopf"}, {"Flst.Nr. 3", "1", "2", "3", "12,5 €", "sechs", "sieben"}}, 7);
        frmKat4& form = Öffnen();
        ASSERT_EQ(form.Gitter.Cols(), 6);
        EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 3", "1", "2", "3", "1000", "   12,50"}));
        EXPECT_EQ(Log(), "");
    }
    {  // line breaks: each cell up to its first one; cell 1's last nine characters give the share
        word::Document& doc = NeuesDokument();
        FremdeTabelle(doc,
                      {{"Kopf"},
                       {"Flst.Nr. 3\vAnteil  250/1000", " 4\vStück", "  2", "  20,00\vca.", "  10,00 €\vnetto"},
                       {"Flst.Nr. 4\vohne Anteil", "1", "", "", ""}},
                      5);
        frmKat4& form = Öffnen();
        ASSERT_EQ(form.Gitter.Rows(), 2);
        EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 3", " 4", "  2", "  20,00", " 250", "   10,00"}));
        EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 4", "1", "", "", "   0", "    0,00"}));
    }
    {  // a header only: a grid without lines
        word::Document& doc = NeuesDokument();
        FremdeTabelle(doc, {{"Kopf"}}, 5);
        frmKat4& form = Öffnen();
        EXPECT_EQ(form.Gitter.Rows(), 0);
        EXPECT_EQ(form.Gitter.Cols(), 6);
        EXPECT_EQ(form.Gitter.ColHeader(6), " Kosten [€]");
    }
}

// --- A second reader: LibreOffice opens the written document. ---

TEST_F(Kat4, LibreOfficeLiestDasDokument) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "no LibreOffice";
    NeuesDokument("Rechnung");
    frmKat4& form = Öffnen();
    Tippen(form, 1, 3, "5");
    Tippen(form, 1, 5, " 500");
    form.CommandEnde_Click();

    std::string text;
    ASSERT_NO_FATAL_FAILURE(DurchLibreOfficeLesen(text));
    for (const char* teil : {"Grenzfeststellung nach Nr. 78.6", "Flurstücke", "Anteile", "Ermäßigung nach 78.6.3 [%]",
                             "Bodenwert [€/m²]", "Gebühr", "[€]", "Flst.Nr. 12/3",
                             "Betrag :  €      874 Ihr Anteil  500/1000", "437,13 €", "   30,00", "Summe"})
        EXPECT_NE(text.find(teil), std::string::npos) << teil << "\n" << text;
}

}  // namespace

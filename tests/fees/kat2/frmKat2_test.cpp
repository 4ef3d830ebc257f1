// The building-survey form on real widgets (offscreen) and real documents: the fee rule by the
// classes of the building costs, the factor of the building parts and the share; the new line;
// the table OK writes (cell 1 lines, share lines, formatting, marker, placement, totals); the
// read-back of that table, also after writing it again; and LibreOffice reading the result.
#include <gtest/gtest.h>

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
#include "fees/kat2/frmKat2.h"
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
using fees::frmKat2;
namespace ad = flavo::Abrechnungsdokument;
using test::Gliederung;
using test::Kommentieren;
using test::Summe;
using test::Text;
using test::Zelle;

namespace {

const std::string Marke = "Flavo_HX_02_2";

std::optional<word::Table> Gebäudetabelle(word::Document& doc) { return test::EinzigeTabelleMit(doc, Marke); }

// A grid line as the user leaves it: parcel, costs, parts, share, fee, description.
using Zeile = std::array<std::string, 6>;

class Kat2 : public test::Formulartest<frmKat2, Zeile> {
protected:
    void SetUp() override {
        Formulartest::SetUp();
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.Baukosten = 50000;
        w.Lage = "Wohnhaus";
        test::FragenBejahen();
    }
};

// --- The fee rule. ---

TEST(Baukostenstaffel, KlassengrenzenUndBloecke) {
    struct Fall {
        double baukosten;
        double betrag;
    } fälle[] = {
        {0, 76.69},          {25564, 76.69},      {25564.59, 76.69},    {25564.60, 127.82},  {25565, 127.82},
        {102258, 127.82},    {102259, 204.52},    {409033, 204.52},     {409034, 409.03},    {613550, 409.03},
        {613551, 613.55},    {1022583, 613.55},   {1022584, 818.07},    {2556459, 818.07},   {2556460, 1227.10},
        {5112918, 1227.10},  {5112918.81, 1227.10},
        // Above class 7: started blocks of 5112918.81 euro.
        {5112918.82, 2 * 1227.10}, {5112919, 2 * 1227.10}, {10225837, 2 * 1227.10}, {10225838, 3 * 1227.10},
        // Below 0 the block formula too: nothing down to -5112918, then negative multiples.
        {-1, 0},             {-5112918, 0},       {-5112919, -1227.10},
    };
    for (const Fall& f : fälle) EXPECT_EQ(fees::Baukostenstaffel(f.baukosten), f.betrag) << f.baukosten;

    struct Teile {
        int16_t teile;
        double faktor;
    } faktoren[] = {{-3, 1.0}, {0, 1.0}, {4, 1.0}, {5, 1.3}, {10, 1.3}, {11, 1.5}, {400, 1.5}};
    for (const Teile& t : faktoren) EXPECT_EQ(fees::Gebäudeteilfaktor(t.teile), t.faktor) << t.teile;
}

TEST_F(Kat2, ZeilengebuehrNachBaukostenTeilenUndAnteil) {
    NeuesDokument();
    struct Fall {
        const char* kosten;
        const char* teile;
        const char* anteil;
        const char* spalte2;  // as the edit leaves it
        const char* gebühr;
    } fälle[] = {
        {"50000", "3", "1000", "  50.000", "  127,82"},
        {"50000", "7", "1000", "  50.000", "  166,17"},    // 127.82 x 1.3 = 166.166
        {"50000", "12", "1000", "  50.000", "  191,73"},
        {"300000", "2", "333", " 300.000", "   68,17"},    // an exact third of 204.52
        {"300000", "5", "666", " 300.000", "  177,25"},
        {"800000", "11", "500", " 800.000", "  460,16"},
        {"6000000", "1", "1000", "6.000.000", "2.454,20"},
        {"12000000", "1", "1000", "12.000.000", "3.681,30"},
        {"25564,59", "1", "1000", "  25.565", "  127,82"},  // costs are whole euros after the edit
        {"102258", "0", "334", " 102.258", "   42,69"},   // 127.82 / 1000 x 334
        {"102258", "1", "0", " 102.258", "    0,00"},
        {"-5000", "1", "1000", "  -5.000", "    0,00"},
        {"-5112919", "1", "1000", "-5.112.919", "-1.227,10"},
        {"", "1", "1000", "       0", "   76,69"},
        // A share or count beyond 16 bits fails its conversion and counts as 0.
        {"50000", "1", "40000", "  50.000", "    0,00"},
        {"50000", "40000", "1000", "  50.000", "  127,82"},
    };
    frmKat2& form = Öffnen();
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.kosten) + " / " + c.teile + " / " + c.anteil);
        Tippen(form, 1, 2, c.kosten);
        Tippen(form, 1, 3, c.teile);
        Tippen(form, 1, 4, c.anteil);
        EXPECT_EQ(form.Gitter.CellText(1, 2), c.spalte2);
        EXPECT_EQ(form.Gitter.CellText(1, 5), c.gebühr);
        EXPECT_EQ(Sitzung().Werte.Baukosten, CVal(c.spalte2));
    }
    EXPECT_NE(Log().find("Ort  : frmKat2.ÜbernehmenWerte"), std::string::npos) << Log();
}

// --- Start and new lines. ---

TEST_F(Kat2, StartOhneTabelleEineZeileOhneGebuehr) {
    NeuesDokument();
    frmKat2& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 1);
    ASSERT_EQ(form.Gitter.Cols(), 6);
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 12/3", "  50.000", " 0", "1000", "", "Wohnhaus"}));
    EXPECT_EQ(form.Gitter.Col(), 1);
    const char* köpfe[] = {"Flurstücksnummer", " Baukosten [€]", " Gebäudeteile", " Anteil [1/1000]", " Kosten [€]",
                           " Gebäudebeschreibung"};
    const int32_t breiten[] = {2700, 1300, 1100, 1400, 1000, 3000};
    for (int32_t k = 1; k <= 6; ++k) {
        EXPECT_EQ(form.Gitter.ColHeader(k), köpfe[k - 1]) << k;
        EXPECT_NEAR(form.Gitter.ColWidth(k), breiten[k - 1], 15) << k;  // whole pixels
        EXPECT_EQ(form.Gitter.ColEditable(k), k != 5) << k;
    }
    EXPECT_EQ(form.Gitter.ColAlignment(1), 0);
    for (int32_t k = 2; k <= 5; ++k) EXPECT_EQ(form.Gitter.ColAlignment(k), 1) << k;
    EXPECT_EQ(form.Gitter.RowHeight(1), 300);
    EXPECT_EQ(form.Caption(), "Gebäudeaufnahme nach Nr. 78.2.1");
    EXPECT_EQ(form.Label1.Caption(), "Gebäudeaufnahme nach Nr. 78.2.1 ");
    EXPECT_EQ(form.CommandNeu.Caption(), "&Einfügen");
    EXPECT_EQ(form.CommandEnde.Caption(), "&OK");
    EXPECT_EQ(form.ErweiterterStil(), 0x140);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    EXPECT_EQ(Sitzung().Werte.Baukosten, 50000) << "nothing computed yet";
}

TEST_F(Kat2, NeueZeilenUndWerteDerZuletztBerechnetenZeile) {
    NeuesDokument();
    frmKat2& form = Öffnen();
    Tippen(form, 1, 2, "300000");
    Tippen(form, 1, 6, "Scheune");

    // Tab in column 6 of the last line appends a line from the line computed last, computed at once.
    form.Gitter.Row(1);
    form.Gitter.Col(6);
    int16_t taste = ui::vbKeyTab, shift = 0;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, 0);
    ASSERT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 1);
    EXPECT_EQ(form.Gitter.EditMode(), 1);
    form.Gitter.EndEdit();
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 12/3", " 300.000", " 0", "1000", "  204,52", "Scheune"}));

    // Right in column 6 of another line moves down and stays in column 6.
    form.Gitter.EditMode(0);
    form.Gitter.Row(1);
    form.Gitter.Col(6);
    taste = ui::vbKeyRight;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 6);
    form.Gitter.EditMode(0);

    // The insert button gives a line without a fee.
    Tippen(form, 1, 2, "1000");
    form.Gitter.Row(1);
    form.Commandneu_Click();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(Lesen(form, form.Gitter.Row()), (Zeile{"Flst.Nr. 12/3", "   1.000", " 0", "1000", "", "Scheune"}));

    // The shared values follow the line computed last, not the last line of the grid.
    Tippen(form, 1, 6, "Garage");
    EXPECT_EQ(Sitzung().Werte.Baukosten, 1000);
    EXPECT_EQ(Sitzung().Werte.Lage, "Garage");
    form.CommandAbbruch_Click();
    EXPECT_EQ(Sitzung().Werte.Lage, "Garage");
}

// --- OK: the fee table. ---

TEST_F(Kat2, TabelleMitKopfZeilenFormatUndMarke) {
    word::Document& doc = NeuesDokument();
    frmKat2& form = Öffnen();
    Setzen(form, {{"Flst.Nr. 12/3", "  50.000", "   2", " 500", "   63,91", "Wohnhaus"},
                  {"Flst.Nr. 7", "   1.000", " 0", "1000", "   76,69", "Garage"}});
    form.CommandEnde_Click();
    EXPECT_FALSE(form.Loaded());

    auto t = Gebäudetabelle(doc);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->Rows().Count(), 3);
    EXPECT_EQ(Zelle(*t, 1, 1), "Gebäudeaufnahme nach Nr. 78.2\r\r");
    EXPECT_EQ(Zelle(*t, 1, 5), "\r\rGebühr [€]");
    EXPECT_EQ(t->Cell(1, 1).Range().Bold(), word::wdTrue);
    EXPECT_EQ(t->Cell(1, 1).Range().Underline(), word::wdUnderlineSingle);
    EXPECT_EQ(t->Cell(1, 5).Range().Bold(), word::wdTrue);
    EXPECT_EQ(Zelle(*t, 2, 1),
              "Flst.Nr. 12/3\vBaukosten: €   50.000;     2 Gebäudeteile\vWohnhaus\vBetrag :  €   127,82 Ihr Anteil  500/1000");
    EXPECT_EQ(Zelle(*t, 2, 5), "   63,91 €");
    EXPECT_EQ(Zelle(*t, 3, 1), "Flst.Nr. 7\vBaukosten: €    1.000;   0 Gebäudeteil\vGarage");
    EXPECT_EQ(Zelle(*t, 3, 5), "   76,69 €");
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 2; c <= 4; ++c) EXPECT_EQ(Zelle(*t, r, c), "") << r << "," << c;
    EXPECT_EQ(t->Cell(2, 1).Range().Bold(), word::wdFalse);

    // The share line is 2 points smaller than the lines before it.
    const int32_t start = t->Cell(2, 1).Range().Start();
    const int32_t anteil = start + Len("Flst.Nr. 12/3\vBaukosten: €   50.000;     2 Gebäudeteile\vWohnhaus\v");
    EXPECT_EQ(doc.Range(anteil, anteil + 10).Font().Size(), doc.Range(start, start + 5).Font().Size() - 2);

    // No borders; column 5 right, column 1 left; 12, 1, 1, 1 and 2.5 cm.
    word::Application& app = *Sitzung().WordApp;
    t->Select();
    for (int32_t b = -1; b >= -6; --b) EXPECT_EQ(app.Selection().Borders().Item(b).LineStyle(), 0) << b;
    EXPECT_EQ(t->Cell(2, 5).Range().ParagraphFormat().Alignment(), word::wdAlignParagraphRight);
    EXPECT_EQ(t->Cell(2, 1).Range().ParagraphFormat().Alignment(), word::wdAlignParagraphLeft);
    const float cm[] = {12, 1, 1, 1, 2.5f};
    for (int32_t k = 1; k <= 5; ++k) EXPECT_NEAR(t->Columns().Item(k).Width(), app.CentimetersToPoints(cm[k - 1]), 0.1) << k;

    // The marker is the comment on cell (1,5); the totals count the fees.
    const word::Range kopf5 = t->Cell(1, 5).Range();
    ASSERT_EQ(kopf5.Comments().Count(), 1);
    EXPECT_EQ(ad::KommentarText(kopf5.Comments().Item(1)), Marke);
    EXPECT_EQ(Summe(doc), "     140,60 €");
}

TEST_F(Kat2, ZelleEinsJeTeileUndAnteil) {
    struct Fall {
        const char* teile;
        const char* anteil;
        const char* gebühr;
        const char* zelle1;  // after "Flst.Nr. 1\vBaukosten: €   50.000; "
        const char* zelle5;
    } fälle[] = {
        {" 0", "1000", "  127,82", "  0 Gebäudeteil\vHaus", "  127,82 €"},
        {"   1", "1000", "  127,82", "    1 Gebäudeteil\vHaus", "  127,82 €"},
        {"   2", "1000", "  127,82", "    2 Gebäudeteile\vHaus", "  127,82 €"},
        {"   1", " 333", "   68,17", "    1 Gebäudeteil\vHaus\vBetrag :  €   204,51 Ihr Anteil  333/1000", "   68,17 €"},
        {"   1", " 666", "   85,21", "    1 Gebäudeteil\vHaus\vBetrag :  €   127,82 Ihr Anteil  666/1000", "   85,21 €"},
        {"   1", "   0", "    0,00", "    1 Gebäudeteil\vHaus   0/1000", "    0,00 €"},
        // The whole share as an edit shows it: no share line.
        {"   1", "1.000", "  127,82", "    1 Gebäudeteil\vHaus", "  127,82 €"},
        // A line never computed: an empty fee.
        {"   1", "1000", "", "    1 Gebäudeteil\vHaus", " €"},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.teile) + " / " + c.anteil);
        word::Document& doc = NeuesDokument();
        frmKat2& form = Öffnen();
        Setzen(form, {{"Flst.Nr. 1", "  50.000", c.teile, c.anteil, c.gebühr, "Haus"}});
        form.CommandEnde_Click();
        auto t = Gebäudetabelle(doc);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->Rows().Count(), 2);
        EXPECT_EQ(Zelle(*t, 2, 1), std::string("Flst.Nr. 1\vBaukosten: €   50.000; ") + c.zelle1);
        EXPECT_EQ(Zelle(*t, 2, 5), c.zelle5);
    }
}

TEST_F(Kat2, PlatzDerTabelle) {
    PlatzDerTabellePrüfen(Marke, "300000", [](word::Document&, word::Table& t) { EXPECT_EQ(Zelle(t, 2, 5), "  204,52 €"); });
}

// --- Read-back. ---

TEST_F(Kat2, RundreiseSchreibenUndWiederLesen) {
    struct Fall {
        Zeile geschrieben;  // the grid at OK
        Zeile gelesen;      // the grid after reopening
    } fälle[] = {
        // The example: costs come back with two decimals, the count in three characters.
        {{"Flst.Nr. 12/3", "  50.000", "   2", " 500", "   63,91", "Wohnhaus"},
         {"Flst.Nr. 12/3", "50.000,00", "  2", " 500", "   63,91", "Wohnhaus"}},
        {{"Flst.Nr. 1", "  50.000", " 0", "1000", "", "Neu"}, {"Flst.Nr. 1", "50.000,00", "  0", "1000", "    0,00", "Neu"}},
        {{"Flst.Nr. 2", " 300.000", "   1", " 333", "   68,17", "Scheune"},
         {"Flst.Nr. 2", "300.000,00", "  1", " 333", "   68,17", "Scheune"}},
        {{"Flst.Nr. 3", " 300.000", "   5", " 666", "  177,25", ""}, {"Flst.Nr. 3", "300.000,00", "  5", " 666", "  177,25", ""}},
        // Widths the fixed character positions would misread: small and large costs, large counts.
        {{"Flst.Nr. 4", "     500", "  12", "1000", "   114,04", "Schuppen"},
         {"Flst.Nr. 4", "  500,00", " 12", "1000", "  114,04", "Schuppen"}},
        {{"Flst.Nr. 5", "1.500.000", "   3", "1000", "  818,07", "Halle"},
         {"Flst.Nr. 5", "1.500.000,00", "  3", "1000", "  818,07", "Halle"}},
        {{"Flst.Nr. 6", "12.000.000", " 120", "1000", "5.521,95", "Werk 2"},
         {"Flst.Nr. 6", "12.000.000,00", "120", "1000", "5.521,95", "Werk 2"}},
        {{"Flst.Nr. 7", "   9.999", "1.500", "1000", "  115,04", "Hof"},
         {"Flst.Nr. 7", "9.999,00", "1.500", "1000", "  115,04", "Hof"}},
        // Shares without a line of their own, and the whole share as an edit shows it.
        {{"Flst.Nr. 8", "  50.000", "   1", "   0", "    0,00", "Haus 2"},
         {"Flst.Nr. 8", "50.000,00", "  1", "   0", "    0,00", "Haus 2"}},
        {{"Flst.Nr. 9", "  50.000", "   1", "-500", "  -63,91", "Anbau"},
         {"Flst.Nr. 9", "50.000,00", "  1", "-500", "  -63,91", "Anbau"}},
        {{"Flst.Nr. 10", "  50.000", "   1", "1.000", "  127,82", "Haus"},
         {"Flst.Nr. 10", "50.000,00", "  1", "1000", "  127,82", "Haus"}},
        {{"Flst.Nr. 11", "  50.000", "   1", "1.500", "  191,73", "Haus"},
         {"Flst.Nr. 11", "50.000,00", "  1", "1500", "  191,73", "Haus"}},
        // A description that happens to end like a share written after it is the description.
        {{"Flst.Nr. 12", "  50.000", "   1", "1000", "  127,82", "Garage 0/1000"},
         {"Flst.Nr. 12", "50.000,00", "  1", "1000", "  127,82", "Garage 0/1000"}},
        {{"Flst.Nr. 13", "  50.000", "   1", " 500", "   63,91", "Anbau -5/1000"},
         {"Flst.Nr. 13", "50.000,00", "  1", " 500", "   63,91", "Anbau -5/1000"}},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(Text(c.geschrieben));
        NeuesDokument();
        Setzen(Öffnen(), {c.geschrieben});
        form_->CommandEnde_Click();
        Wiedereröffnen();
        frmKat2& form = Öffnen();
        ASSERT_TRUE(form.WordTabelle().has_value());
        ASSERT_EQ(form.Gitter.Rows(), 1);
        EXPECT_EQ(Lesen(form, 1), c.gelesen);
        EXPECT_EQ(form.Gitter.RowHeight(1), 300);
        // Every value survives a second round.
        form.CommandEnde_Click();
        Wiedereröffnen();
        frmKat2& wieder = Öffnen();
        EXPECT_EQ(Lesen(wieder, 1), c.gelesen);
    }
}

TEST_F(Kat2, NachDemLesenOkSchreibtZeileZweiMitNeunUndDreiZeichen) {
    NeuesDokument();
    Setzen(Öffnen(), {{"Flst.Nr. 12/3", "  50.000", "   2", " 500", "   63,91", "Wohnhaus"},
                      {"Flst.Nr. 4", "   3.000", "   1", "1000", "   76,69", "Garage"}});
    form_->CommandEnde_Click();
    word::Document& doc = Wiedereröffnen();
    frmKat2& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 4", "3.000,00", "  1", "1000", "   76,69", "Garage"}));
    form.CommandEnde_Click();
    auto t = Gebäudetabelle(doc);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(Zelle(*t, 2, 1),
              "Flst.Nr. 12/3\vBaukosten: € 50.000,00;    2 Gebäudeteile\vWohnhaus\vBetrag :  €   127,82 Ihr Anteil  500/1000");
    EXPECT_EQ(Zelle(*t, 3, 1), "Flst.Nr. 4\vBaukosten: € 3.000,00;    1 Gebäudeteil\vGarage");
}

// Tables not written by this form: other line forms, a header only.
TEST_F(Kat2, LesenFremderZellen) {
    word::Document& doc = NeuesDokument();
    word::Table t = test::TabelleAmEnde(doc, 4, 5);
    t.Cell(2, 1).Range().InsertAfter("Wohnhaus ohne Zeilen");
    t.Cell(2, 5).Range().InsertAfter("  100,00 €");
    t.Cell(3, 1).Range().InsertAfter("Flst.Nr. 3\vKosten   5.000 bei 2 Teilen\vHaus");
    t.Cell(4, 1).Range().InsertAfter("Flst.Nr. 4\vBaukosten: €   20.000;     3 Gebäudeteile\vHaus\vAnteil  250/1000");
    BookmarkSetzen(t, Marke);

    frmKat2& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    // Without a line break: no parcel, the whole text as the description.
    EXPECT_EQ(Lesen(form, 1), (Zeile{"", "    0,00", "  0", "1000", "  100,00", "Wohnhaus ohne Zeilen"}));
    // Another line 2 is read at the fixed positions (characters 14 to 22 and 27, 28).
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 3", "    0,00", "  0", "1000", "    0,00", "Haus"}));
    // A fourth line of another form: its last nine characters, the decimal-point way.
    EXPECT_EQ(Lesen(form, 3), (Zeile{"Flst.Nr. 4", "20.000,00", "  3", " 250", "    0,00", "Haus"}));
    EXPECT_NE(Log().find("Ort  : frmKat2.Form_Load"), std::string::npos);
    form.CommandAbbruch_Click();

    // A table of only its header row gives a grid without lines.
    word::Document& leer = NeuesDokument();
    BookmarkSetzen(test::TabelleAmEnde(leer, 1, 5), Marke);
    EXPECT_EQ(Öffnen().Gitter.Rows(), 0);
}

// --- A second reader: LibreOffice opens the written document. ---

TEST_F(Kat2, LibreOfficeLiestDasDokument) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "no LibreOffice";
    NeuesDokument("Rechnung");
    frmKat2& form = Öffnen();
    Tippen(form, 1, 3, "2");
    Tippen(form, 1, 4, "500");
    form.CommandEnde_Click();

    std::string text;
    ASSERT_NO_FATAL_FAILURE(DurchLibreOfficeLesen(text));
    for (const char* teil : {"Gebäudeaufnahme nach Nr. 78.2", "Gebühr [€]", "Flst.Nr. 12/3",
                             "Baukosten: €   50.000;     2 Gebäudeteile", "Wohnhaus",
                             "Betrag :  €   127,82 Ihr Anteil  500/1000", "   63,91 €", "Summe"})
        EXPECT_NE(text.find(teil), std::string::npos) << teil << "\n" << text;
}

}  // namespace

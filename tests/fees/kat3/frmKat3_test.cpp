// The boundary-survey form on real widgets (offscreen) and real documents: the fee rule per axis
// metre; the new line; the item chooser over column 2; the table OK writes (header, data rows,
// surcharge rows, formatting, marker comment and bookmark, placement, totals); the read-back of
// that table, also after writing it again; and LibreOffice reading the result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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
#include "fees/kat3/frmKat3.h"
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
using fees::frmKat3;
namespace ad = flavo::Abrechnungsdokument;
using test::Editor;
using test::Gliederung;
using test::Kommentieren;
using test::Summe;
using test::Text;
using test::Zelle;

namespace {

const std::string Marke = "Flavo_HX_02_3";
const std::string Zuschlag = " m innerhalb geschlossener Ortslage ergibt einen Zuschlag von ";

std::optional<word::Table> Vermessungstabelle(word::Document& doc) { return test::EinzigeTabelleMit(doc, Marke); }

// A grid line: parcel, item, parcels, new boundary length, axis, in the built-up area, price, fee.
using Zeile = std::array<std::string, 8>;

class Kat3 : public test::Formulartest<frmKat3, Zeile> {
protected:
    void SetUp() override {
        Formulartest::SetUp();
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.Flurstücke = 3;
        w.Grenzlänge = 250;
        w.Achslänge = 100;
    }
    void Aktivieren() {
        mdi_->activateWindow();
        QApplication::setActiveWindow(mdi_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi_.get()));
    }

    // Recomputes row r as an edit of its parcel cell does (column 1 keeps its text).
    static void Berechnen(frmKat3& form, int32_t r) {
        form.Gitter.Row(r);
        form.Gitter.Col(1);
        int16_t flag = -1;
        form.Gitter_CellIsDirty(flag);
        EXPECT_EQ(flag, 0);
    }
};

// --- The fee rule. ---

TEST(Kat3Grundwert, NurDieGenauenNummern) {
    const std::pair<const char*, double> fälle[] = {
        {"4.1.1", 9}, {"4.1.2", 6}, {"4.1.3", 3}, {"", 3}, {" 4.1.1", 3}, {"4.1.1 ", 3}, {"4.1.20", 3}, {" 412", 3},
    };
    for (const auto& [nummer, grund] : fälle) EXPECT_EQ(fees::Grundwert(nummer), grund) << "'" << nummer << "'";
}

TEST_F(Kat3, PreisJeMeterUndGebuehr) {
    NeuesDokument();
    struct Fall {
        const char* nummer;
        const char* flurstücke;
        const char* grenze;
        const char* achse;
        const char* preis;
        const char* gebühr;
        int16_t achslänge;  // the shared value afterwards
    } fälle[] = {
        // The worked examples: density 1.000 and 2.500 per axis metre; 1.389 and 2.833.
        {"4.1.1", "3", "250", "100", "   25,56", "2.556,00", 100},
        {"4.1.2", "5", "340", "120", "   20,91", "2.509,20", 120},
        // Density 1 / (7 x 0.03) = 4.7619 enters as 4.762; base 3 for "4.1.3".
        {"4.1.3", "1", "0", "7", "   15,87", "  111,09", 7},
        // An axis of 0 or below computes as 1 m.
        {"4.1.1", "3", "250", "0", "  734,22", "  734,22", 1},
        {"4.1.1", "3", "250", "-40", "  734,22", "  734,22", 1},
        // A leading blank or an empty item is no item: base 3.
        {" 4.1.1", "3", "250", "100", "   13,29", "1.329,00", 100},
        {"", "3", "250", "100", "   13,29", "1.329,00", 100},
        // A fraction in a cell is rounded to a whole number first, halves to even.
        {"4.1.1", "4", "250", "2,5", "  410,40", "  820,80", 2},
        {"4.1.1", "4", "250", "3,5", "  214,40", "  857,60", 4},
    };
    frmKat3& form = Öffnen();
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.nummer) + " / " + c.flurstücke + " / " + c.grenze + " / " + c.achse);
        Setzen(form, {{"Flst.Nr. 1", c.nummer, c.flurstücke, c.grenze, c.achse, "", "", ""}});
        Berechnen(form, 1);
        EXPECT_EQ(form.Gitter.CellText(1, 7), c.preis);
        EXPECT_EQ(form.Gitter.CellText(1, 8), c.gebühr);
        EXPECT_EQ(Sitzung().Werte.Achslänge, c.achslänge);
        EXPECT_EQ(form.Gitter.CellText(1, 5), c.achse) << "the cell keeps what was typed";
    }
}

TEST_F(Kat3, UnlesbareZelleBehaeltDenVorigenWert) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    // Parcels beyond 16 bits and a boundary length beyond 32 bits: the steps fail and are logged,
    // the shared values keep what the line before left (5 parcels, 340 m), the rule computes on.
    Setzen(form, {{"Flst.Nr. 1", "4.1.2", "5", "340", "120", "", "", ""}});
    Berechnen(form, 1);
    Setzen(form, {{"Flst.Nr. 1", "4.1.2", "40000", "9999999999", "120", "", "", ""}});
    Berechnen(form, 1);
    EXPECT_EQ(Sitzung().Werte.Flurstücke, 5);
    EXPECT_EQ(Sitzung().Werte.Grenzlänge, 340);
    EXPECT_EQ(form.Gitter.CellText(1, 7), "   20,91");
    EXPECT_EQ(form.Gitter.CellText(1, 8), "2.509,20");
    EXPECT_NE(Log().find("Ort  : frmKat3.ÜbernehmenWerte"), std::string::npos) << Log();
}

TEST_F(Kat3, EingabenDesBenutzers) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Tippen(form, 1, 3, "5");
    Tippen(form, 1, 4, "340");
    Tippen(form, 1, 5, "120");
    // Counts and metres become whole numbers of at least 4 characters; the item stays a text.
    Tippen(form, 1, 2, "4.1.2");
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 12/3", "4.1.2", "   5", " 340", " 120", "", "   20,91", "2.509,20"}));
    EXPECT_EQ(Sitzung().Werte.Flurstücke, 5);
    EXPECT_EQ(Sitzung().Werte.Grenzlänge, 340);
    EXPECT_EQ(Sitzung().Werte.Achslänge, 120);
    // Metres in the built-up area change neither price nor fee.
    Tippen(form, 1, 6, "12,4");
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 12/3", "4.1.2", "   5", " 340", " 120", "  12", "   20,91", "2.509,20"}));
    // The fee column is not editable.
    EXPECT_FALSE(form.Gitter.ColEditable(8));
}

// --- Start and new lines. ---

TEST_F(Kat3, StartOhneTabelleEineBerechneteZeile) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 1);
    ASSERT_EQ(form.Gitter.Cols(), 8);
    EXPECT_EQ(Lesen(form, 1),
              (Zeile{"Flst.Nr. 12/3", "4.1.1", "       3", "     250", "     100", "", "   25,56", "2.556,00"}));
    EXPECT_EQ(form.Gitter.Row(), 1);
    EXPECT_EQ(form.Gitter.Col(), 1);
    const char* köpfe[] = {"", " Nr.", " Flurstücke", " neue Grenzlänge [m]", " Achse [m]", " im Ort [m]", " [€/m]", " Kosten [€]"};
    const int32_t breiten[] = {1700, 800, 900, 1700, 1000, 1000, 1000, 1200};
    for (int32_t k = 1; k <= 8; ++k) {
        if (k > 1) {
            EXPECT_EQ(form.Gitter.ColHeader(k), köpfe[k - 1]) << k;
        }
        EXPECT_NEAR(form.Gitter.ColWidth(k), breiten[k - 1], 15) << k;  // whole pixels
        EXPECT_EQ(form.Gitter.ColEditable(k), k != 8) << k;
        EXPECT_EQ(form.Gitter.ColAlignment(k), k == 1 ? 0 : 1) << k;
    }
    EXPECT_EQ(form.Gitter.RowHeight(1), 300);
    EXPECT_EQ(form.Caption(), "Vermessung nach Nr. 78.4");
    EXPECT_EQ(form.Label1.Caption(), "Vermessung nach Nr. 78.4 ");
    EXPECT_EQ(form.ErweiterterStil(), 0x140);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    ASSERT_EQ(form.ComboBox4.ListCount(), 3);
    EXPECT_EQ(form.ComboBox4.List(0), "4.1.1");
    EXPECT_EQ(form.ComboBox4.List(1), "4.1.2");
    EXPECT_EQ(form.ComboBox4.List(2), "4.1.3");
    EXPECT_EQ(form.ComboBox4.ListIndex(), 0);
    EXPECT_FALSE(form.ComboBox4.Visible());
    // A clean start logs nothing.
    EXPECT_EQ(Log(), "");
}

TEST_F(Kat3, NeueZeilenAusDenWertenDerZuletztBerechnetenZeile) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Tippen(form, 1, 5, "0");  // the shared axis length becomes 1
    EXPECT_EQ(Sitzung().Werte.Achslänge, 1);
    Tippen(form, 1, 3, "2");

    // Tab in column 6 of the last line appends a computed line from the shared values.
    form.Gitter.Row(1);
    form.Gitter.Col(6);
    int16_t taste = ui::vbKeyTab, shift = 0;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, 0);
    ASSERT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 1);
    form.Gitter.EditMode(0);
    // 2 parcels on 1 m: density 66.667, 250 m per axis metre.
    EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 12/3", "4.1.1", "       2", "     250", "       1", "", "  666,04", "  666,04"}));
    EXPECT_EQ(form.Gitter.RowHeight(2), 300);

    // Shift+Tab, and Tab in another column, are left to the grid.
    form.Gitter.Row(1);
    form.Gitter.Col(6);
    taste = ui::vbKeyTab;
    shift = 1;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, ui::vbKeyTab);
    form.Gitter.Col(5);
    shift = 0;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, ui::vbKeyTab);
    EXPECT_EQ(form.Gitter.Rows(), 2);

    // Right in column 6 of another line moves down to column 1.
    form.Gitter.Col(6);
    taste = ui::vbKeyRight;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 1);
    form.Gitter.EditMode(0);

    // The insert button gives a computed line too.
    Sitzung().Werte.Achslänge = 100;
    Sitzung().Werte.Flurstücke = 3;
    form.Gitter.Row(1);
    form.Commandneu_Click();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(Lesen(form, form.Gitter.Row()),
              (Zeile{"Flst.Nr. 12/3", "4.1.1", "       3", "     250", "     100", "", "   25,56", "2.556,00"}));

    // Cancel leaves the document and the shared values as the last computation left them.
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(Sitzung().Doc->Tables().Count(), 0);
    EXPECT_EQ(Sitzung().Werte.Achslänge, 100);
}

// --- The item chooser. ---

TEST_F(Kat3, AuswahlUeberSpalteZwei) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Setzen(form, {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "", "   25,56", "2.556,00"},
                  {"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "", "   13,29", "1.329,00"},
                  {"Flst.Nr. 3", "4.1.2", "   3", " 250", " 100", "", "", ""}});
    // Each cell's item is selected; the chooser lies over column 2 of the line.
    const std::pair<int32_t, int32_t> auswahl[] = {{1, 0}, {2, 2}, {3, 1}};
    for (const auto& [zeile, index] : auswahl) {
        form.TestComboEdit(zeile, 2);
        EXPECT_TRUE(form.ComboBox4.Visible());
        EXPECT_EQ(form.ComboBox4.ListIndex(), index) << zeile;
        EXPECT_NEAR(form.ComboBox4.Left(), form.Gitter.Left() + static_cast<float>(form.Gitter.ColLeft(2)), 15);
        EXPECT_NEAR(form.ComboBox4.Top(), form.Gitter.Top() + static_cast<float>(form.Gitter.RowTop(zeile)), 15);
        EXPECT_NEAR(form.ComboBox4.Width(), form.Gitter.ColWidth(2), 15);
    }
    // Another column ends the chooser into the current cell, without computing.
    form.Gitter.Row(3);
    form.Gitter.Col(2);
    form.ComboBox4.ListIndex(0);
    form.TestComboEdit(3, 4);
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.CellText(3, 2), "4.1.1");
    EXPECT_EQ(form.Gitter.CellText(3, 8), "");
    // A hidden chooser writes nothing.
    form.Gitter.Col(1);
    form.TestComboEdit(3, 4);
    EXPECT_EQ(form.Gitter.CellText(3, 1), "Flst.Nr. 3");
}

TEST_F(Kat3, AuswahlDurchDenBenutzer) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Aktivieren();
    // Right from column 1 enters the item cell: the chooser shows there.
    form.Gitter.SetFocus();
    form.Gitter.Row(1);
    form.Gitter.Col(1);
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    EXPECT_EQ(form.Gitter.Col(), 2);
    ASSERT_TRUE(form.ComboBox4.Visible());

    // The user picks "4.1.3" and goes back to the grid: the line is computed with base 3 and the
    // cursor moves on to column 3.
    form.ComboBox4.SetFocus();
    form.ComboBox4.ListIndex(2);
    form.Gitter.SetFocus();
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.CellText(1, 2), "4.1.3");
    EXPECT_EQ(form.Gitter.CellText(1, 7), "   13,29");
    EXPECT_EQ(form.Gitter.Col(), 3);

    // Left out of it again to column 2, then right: the chooser is ended into the item cell.
    QTest::keyClick(&form.Gitter, Qt::Key_Left);
    ASSERT_TRUE(form.ComboBox4.Visible());
    EXPECT_EQ(form.ComboBox4.ListIndex(), 2);
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.CellText(1, 2), "4.1.3");
    EXPECT_EQ(form.Gitter.CellText(1, 3), "       3");

    // Losing the focus to a button writes the item into column 2 whatever column is current and
    // stays in column 2.
    form.TestComboEdit(1, 2);
    form.ComboBox4.SetFocus();
    form.ComboBox4.ListIndex(1);
    form.CommandNeu.SetFocus();
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.CellText(1, 2), "4.1.2");
    EXPECT_EQ(form.Gitter.CellText(1, 7), "   19,43");
    EXPECT_EQ(form.Gitter.Col(), 2);
    EXPECT_EQ(form.Gitter.Rows(), 1);
}

// Typing into the item cell under the chooser: the line is computed with the typed item, and
// ending the chooser keeps that item (the number format would make " 412" of it).
TEST_F(Kat3, EingabeInDieNummernzelle) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Aktivieren();
    form.Gitter.SetFocus();
    form.Gitter.Row(1);
    form.Gitter.Col(1);
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    ASSERT_TRUE(form.ComboBox4.Visible());
    QTest::keyClick(&form.Gitter, Qt::Key_4);
    QWidget* editor = Editor(form.Gitter);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".1.2");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    EXPECT_EQ(form.Gitter.Col(), 3);
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 12/3", "4.1.2", "       3", "     250", "     100", "", "   19,43", "1.943,00"}));
}

// The grid reports a click into another line and column as a change of row, then of column,
// both before its cursor moves: the chooser over line 1 must not carry line 2's item back into
// line 1, nor an item into a column of numbers.
TEST_F(Kat3, AuswahlBeimKlickInAndereZeileUndSpalte) {
    NeuesDokument();
    frmKat3& form = Öffnen();
    Aktivieren();
    Setzen(form, {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "", "   25,56", "2.556,00"},
                  {"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "", "   13,29", "1.329,00"}});
    form.Gitter.SetFocus();
    form.Gitter.Row(1);
    form.Gitter.Col(1);
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    ASSERT_TRUE(form.ComboBox4.Visible());
    const struct {
        int32_t zeile, spalte;
    } klicks[] = {{2, 3}, {1, 2}, {2, 1}};
    for (const auto& k : klicks) {
        const QRect zelle = form.Gitter.visualRect(form.Gitter.model()->index(k.zeile - 1, k.spalte - 1));
        QTest::mouseClick(form.Gitter.viewport(), Qt::LeftButton, {}, zelle.center());
        EXPECT_EQ(form.Gitter.Row(), k.zeile);
        EXPECT_EQ(form.Gitter.Col(), k.spalte);
        EXPECT_EQ(form.ComboBox4.Visible(), k.spalte == 2);
        EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "", "   25,56", "2.556,00"}));
        EXPECT_EQ(Lesen(form, 2), (Zeile{"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "", "   13,29", "1.329,00"}));
    }
    // Inserting or deleting lines moves the item cells: the chooser goes.
    form.TestComboEdit(2, 2);
    form.Commandneu_Click();
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.Rows(), 3);
    form.TestComboEdit(3, 2);
    form.Gitter.SelectRow(1);
    ui::SetzeMeldungsBeobachter([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    form.CommandLöschen_Click();
    ui::SetzeMeldungsBeobachter({});
    EXPECT_EQ(form.Gitter.Rows(), 2);
    EXPECT_FALSE(form.ComboBox4.Visible());
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 2");
}

// --- OK: the fee table. ---

TEST_F(Kat3, TabelleMitKopfZuschlagFormatUndMarken) {
    word::Document& doc = NeuesDokument();
    frmKat3& form = Öffnen();
    Setzen(form, {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "  12", "   25,56", "2.556,00"},
                  {"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "   0", "   13,29", "1.329,00"},
                  {"Flst.Nr. 3", "4.1.2", "   5", " 340", " 120", "   5", "   20,91", "2.509,20"}});
    form.CommandEnde_Click();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(Log(), "");

    auto t = Vermessungstabelle(doc);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->Rows().Count(), 6);  // header, 3 lines, 2 surcharges
    const std::vector<std::array<std::string, 5>> erwartet = {
        {"Vermessung nach Nr. 78.4\r\r", "\r\rNr.", "\r\r Fl.dichte\tneue Grz.", "\r\r Achse\tPreis/lfdm", "\r\rGebühr [€]"},
        {"Flst.Nr. 1", "4.1.1", "\t   3\t 250", "\t 100\t   25,56", "2.556,00 €"},
        {"Davon 12" + Zuschlag, "", "", "", "   61,34 €"},
        {"Flst.Nr. 2", "4.1.3", "\t   3\t 250", "\t 100\t   13,29", "1.329,00 €"},
        {"Flst.Nr. 3", "4.1.2", "\t   5\t 340", "\t 120\t   20,91", "2.509,20 €"},
        {"Davon 5" + Zuschlag, "", "", "", "   20,91 €"},
    };
    for (int32_t r = 1; r <= 6; ++r)
        for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(Zelle(*t, r, c), erwartet[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]) << r << "," << c;

    // Header bold, its cell 1 underlined; the lines are not bold.
    for (int32_t c = 1; c <= 5; ++c) EXPECT_EQ(t->Cell(1, c).Range().Bold(), word::wdTrue) << c;
    EXPECT_EQ(t->Cell(1, 1).Range().Underline(), word::wdUnderlineSingle);
    EXPECT_EQ(t->Cell(2, 1).Range().Bold(), word::wdFalse);
    // Tab stops: one in the header cells 3 and 4, two decimal ones in the data cells 3 and 4.
    for (int32_t c = 3; c <= 4; ++c) {
        EXPECT_EQ(t->Cell(1, c).Range().ParagraphFormat().TabStops().Count(), 1) << c;
        EXPECT_EQ(t->Cell(2, c).Range().ParagraphFormat().TabStops().Count(), 2) << c;
        EXPECT_EQ(t->Cell(5, c).Range().ParagraphFormat().TabStops().Count(), 2) << c;
    }
    EXPECT_EQ(t->Cell(2, 1).Range().ParagraphFormat().TabStops().Count(), 0);

    // No borders; column 5 right-aligned; widths 4.8, 1.6, 4.3, 4.3, 2.5 cm, surcharge rows 14.1,
    // 0.3, 0.3, 0.3, 2.5 cm.
    word::Application& app = *Sitzung().WordApp;
    t->Select();
    for (int32_t b = -1; b >= -6; --b) EXPECT_EQ(app.Selection().Borders().Item(b).LineStyle(), 0) << b;
    for (int32_t r : {1, 2, 3, 6}) EXPECT_EQ(t->Cell(r, 5).Range().ParagraphFormat().Alignment(), word::wdAlignParagraphRight) << r;
    const float zeile[] = {4.8f, 1.6f, 4.3f, 4.3f, 2.5f};
    const float zuschlag[] = {14.1f, 0.3f, 0.3f, 0.3f, 2.5f};
    for (int32_t r = 1; r <= 6; ++r)
        for (int32_t k = 1; k <= 5; ++k) {
            const float cm = (r == 3 || r == 6) ? zuschlag[k - 1] : zeile[k - 1];
            EXPECT_NEAR(t->Cell(r, k).Width(), app.CentimetersToPoints(cm), 0.1) << r << "," << k;
        }

    // Cell (1,5) carries the marker comment and the bookmark.
    const word::Range kopf5 = t->Cell(1, 5).Range();
    ASSERT_EQ(kopf5.Comments().Count(), 1);
    EXPECT_EQ(ad::KommentarText(kopf5.Comments().Item(1)), Marke);
    ASSERT_TRUE(doc.Bookmarks().Exists(Marke));
    const word::Range marke = doc.Bookmarks().Item(Marke).Range();
    EXPECT_GE(marke.Start(), kopf5.Start());
    EXPECT_LE(marke.End(), kopf5.End());
    EXPECT_GT(marke.End(), marke.Start());

    // The totals count the surcharges: 2556 + 61.344 + 1329 + 2509.20 + 20.91.
    EXPECT_EQ(Summe(doc), "   6.476,45 €");
}

TEST_F(Kat3, OkRechnetDieAktuelleZeileNeu) {
    word::Document& doc = NeuesDokument();
    frmKat3& form = Öffnen();
    // Stale prices and fees: only the current line is recomputed.
    Setzen(form, {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "", "    1,00", "    2,00"},
                  {"Flst.Nr. 2", "4.1.1", "   3", " 250", " 100", "", "    3,00", "    4,00"}});
    form.Gitter.Row(2);
    form.CommandEnde_Click();
    auto t = Vermessungstabelle(doc);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(Zelle(*t, 2, 5), "    2,00 €");
    EXPECT_EQ(Zelle(*t, 3, 4), "\t 100\t   25,56");
    EXPECT_EQ(Zelle(*t, 3, 5), "2.556,00 €");

    // A grid without lines gives the header alone.
    word::Document& leer = NeuesDokument();
    frmKat3& ohne = Öffnen();
    ohne.Gitter.Rows(0);
    ohne.CommandEnde_Click();
    auto k = Vermessungstabelle(leer);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->Rows().Count(), 1);
    EXPECT_EQ(Zelle(*k, 1, 5), "\r\rGebühr [€]");
}

TEST_F(Kat3, PlatzDerTabelle) {
    // Written again, the table keeps this form's bookmark, moved to the new table.
    PlatzDerTabellePrüfen(Marke, "4.1.2", [](word::Document& doc, word::Table& t) {
        EXPECT_EQ(Zelle(t, 2, 2), "4.1.2");
        ASSERT_EQ(doc.Bookmarks().Count(), 1);
        const word::Range marke = doc.Bookmarks().Item(Marke).Range();
        EXPECT_GE(marke.Start(), t.Cell(1, 5).Range().Start());
        EXPECT_LE(marke.End(), t.Cell(1, 5).Range().End());
    });
}

// --- Read-back. ---

TEST_F(Kat3, RundreiseSchreibenUndWiederLesen) {
    struct Fall {
        std::vector<Zeile> geschrieben;  // the grid at OK (row 1 current: consistent values)
        std::vector<Zeile> gelesen;      // the grid after reopening
    } fälle[] = {
        {{{"Flst.Nr. 12/3", "4.1.1", "       3", "     250", "     100", "", "   25,56", "2.556,00"}},
         {{"Flst.Nr. 12/3", "4.1.1", "       3", "     250", "     100", "", "   25,56", "2.556,00"}}},
        // Two lines with surcharges: the metres come back into column 6 of their lines.
        {{{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "  12", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.2", "   5", " 340", " 120", "   5", "   20,91", "2.509,20"}},
         {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "12", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.2", "   5", " 340", " 120", "5", "   20,91", "2.509,20"}}},
        // A line without, between two with.
        {{{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "   7", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "   0", "   13,29", "1.329,00"},
          {"Flst.Nr. 3", "4.1.3", "   3", " 250", " 100", "   1", "   13,29", "1.329,00"}},
         {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "7", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.3", "   3", " 250", " 100", "", "   13,29", "1.329,00"},
          {"Flst.Nr. 3", "4.1.3", "   3", " 250", " 100", "1", "   13,29", "1.329,00"}}},
        // Metres longer than six characters are cut to six; with a decimal comma 1234,56 comes
        // back as 1234,5.
        {{{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "1.234.567", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.1", "   3", " 250", " 100", "1234,56", "   25,56", "2.556,00"}},
         {{"Flst.Nr. 1", "4.1.1", "   3", " 250", " 100", "123456", "   25,56", "2.556,00"},
          {"Flst.Nr. 2", "4.1.1", "   3", " 250", " 100", "1234,5", "   25,56", "2.556,00"}}},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(Text(c.geschrieben.front()));
        NeuesDokument();
        frmKat3& erst = Öffnen();
        Setzen(erst, c.geschrieben);
        erst.Gitter.Row(1);
        erst.CommandEnde_Click();
        for (int runde = 1; runde <= 2; ++runde) {
            SCOPED_TRACE(runde);
            Wiedereröffnen();
            frmKat3& form = Öffnen();
            ASSERT_TRUE(form.WordTabelle().has_value());
            ASSERT_EQ(form.Gitter.Rows(), static_cast<int32_t>(c.gelesen.size()));
            for (size_t r = 0; r < c.gelesen.size(); ++r) {
                EXPECT_EQ(Lesen(form, static_cast<int32_t>(r + 1)), c.gelesen[r]) << r + 1;
                EXPECT_EQ(form.Gitter.RowHeight(static_cast<int32_t>(r + 1)), 300);
            }
            EXPECT_EQ(form.Gitter.Row(), 1);
            EXPECT_EQ(form.Gitter.Col(), 1);
            EXPECT_FALSE(form.ComboBox4.Visible());
            form.CommandEnde_Click();
        }
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(Kat3, LesenVeraendertNichtsUndRechnetNichts) {
    NeuesDokument();
    Setzen(Öffnen(), {{"Flst.Nr. 1", "4.1.2", "   5", " 340", " 120", "", "   20,91", "2.509,20"}});
    form_->CommandEnde_Click();
    Sitzung().Werte.Achslänge = 7;
    Sitzung().Werte.Flurstücke = 9;
    frmKat3& form = Öffnen();
    EXPECT_EQ(form.Gitter.CellText(1, 8), "2.509,20");
    EXPECT_EQ(Sitzung().Werte.Achslänge, 7);
    EXPECT_EQ(Sitzung().Werte.Flurstücke, 9);
}

// Cells the form did not write: no TAB in cell 3 or 4, a surcharge row as the first line.
TEST_F(Kat3, LesenFremderZellen) {
    word::Document& doc = NeuesDokument();
    word::Table t = test::TabelleAmEnde(doc, 2, 5);
    t.Cell(2, 1).Range().InsertAfter("Flst.Nr. 9");
    t.Cell(2, 3).Range().InsertAfter("3 250");
    t.Cell(2, 4).Range().InsertAfter("\t 100\t   25,56");
    t.Cell(2, 5).Range().InsertAfter("99,5 €");
    BookmarkSetzen(t, Marke);

    frmKat3& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 1);
    // Without a TAB the first value is not set and the whole text goes into the second column.
    EXPECT_EQ(Lesen(form, 1), (Zeile{"Flst.Nr. 9", "", "", "3 250", " 100", "", "   25,56", "   99,50"}));
    EXPECT_NE(Log().find("Ort  : frmKat3.Form_Load"), std::string::npos) << Log();
}

// --- A second reader: LibreOffice opens the written document. ---

TEST_F(Kat3, LibreOfficeLiestDasDokument) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "no LibreOffice";
    NeuesDokument("Rechnung");
    frmKat3& form = Öffnen();
    Tippen(form, 1, 6, "12");
    form.CommandEnde_Click();

    std::string text;
    ASSERT_NO_FATAL_FAILURE(DurchLibreOfficeLesen(text));
    for (const std::string& teil :
         {std::string("Vermessung nach Nr. 78.4"), std::string("Fl.dichte\tneue Grz."), std::string("Achse\tPreis/lfdm"),
          std::string("Gebühr [€]"), std::string("Flst.Nr. 12/3"), std::string("4.1.1"), std::string("   25,56"),
          std::string("2.556,00 €"), "Davon 12" + Zuschlag, std::string("   61,34 €"), std::string("Summe")})
        EXPECT_NE(text.find(teil), std::string::npos) << teil << "\n" << text;
}

}  // namespace

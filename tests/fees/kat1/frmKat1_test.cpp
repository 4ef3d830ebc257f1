// The parcel-subdivision form on real widgets (offscreen) and real documents: the line fee with
// shares of a reference value, the reduction percent, the fee list beside the grid, the table
// OK writes (share lines, reduction row, the way out for an empty table), the read-back of that
// table, and the cadastre-inspection table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidgetSelectionRange>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "fees/kat1/frmKat1.h"
#include "fees/kat1/modStatus.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "runtime/Format.h"
#include "runtime/Zeichenketten.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

using namespace flavo;
using fees::frmKat1;
namespace ad = flavo::Abrechnungsdokument;

namespace {

const std::string Marke = "Flavo_HX_02_1";
const std::string MarkeEin = "Flavo_HX_02_1_Ein";

std::string Zelle(const word::Table& t, int32_t r, int32_t c) { return ad::OhneZellende(t.Cell(r, c).Range().Text()); }

// The tables of the document whose first comment is `marke`.
std::vector<word::Table> TabellenMit(word::Document& doc, const std::string& marke) {
    std::vector<word::Table> gefunden;
    for (word::Table t : doc.Tables())
        if (ad::GehörtZu(t, marke)) gefunden.push_back(t);
    return gefunden;
}

class Kat1 : public ::testing::Test {
protected:
    void SetUp() override {
        ui::AnwendungSicherstellen();
        test::Deutsch();
        ordner_ = test::Scratch();
        FehlerprotokollEinrichten();
        SetzeProtokollOrdner(ordner_);
        SetzeTabellenNr(0);
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.Fläche = 500;
        w.Bodenwert = 5;
        auto& v = Sitzung().Vorgaben;
        v.Zahlungsziel = false;
        v.Mehrwertsteuersatz = 19;
        v.AbschlagProzent = 100;
        v.AbschlagAbsolut = 0;
        Sitzung().Rechnung.reset();
        Sitzung().NeueAbfrage.reset();
        mdi_ = std::make_unique<QMdiArea>();
        mdi_->resize(1000, 700);
        mdi_->show();
        Sitzung().hWndMDI = ui::FensterHandle(mdi_.get());
        ui::SetzeMeldungsBeobachter([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    }
    void TearDown() override {
        ui::SetzeMeldungsBeobachter({});
        ui::Form::SetzeModalBeobachter({});
        form_.reset();
        Sitzung().Doc.reset();
        Sitzung().WordApp.reset();
        mdi_.reset();
        SetzeProtokollOrdner({});
    }

    word::Document& NeuesDokument(const std::string& text = "Rechnung\rEnde") {
        auto doc = word::Document::Neu();
        doc->Content().InsertAfter(text);
        doc->SaveAs(ordner_ / "Auftrag.docx");
        Sitzung().Doc = doc;
        Sitzung().WordApp = doc->Application();
        return *doc;
    }
    // Saves the session's document and opens it afresh, as the next session of the host would.
    word::Document& Wiedereröffnen() {
        Sitzung().Doc->Save();
        Sitzung().Doc.reset();
        Sitzung().WordApp.reset();
        auto doc = word::Document::Open(ordner_ / "Auftrag.docx");
        Sitzung().Doc = doc;
        Sitzung().WordApp = doc->Application();
        return *doc;
    }
    // Opens the form; when the document holds a marked table the choice dialog takes the first.
    frmKat1& Öffnen() {
        ui::Form::SetzeModalBeobachter([](ui::Form& dlg) {
            auto& wahl = dynamic_cast<G_frmTabelle&>(dlg);
            wahl.optTabelle(0).Value(true);
            wahl.cmdEnde.click();
        });
        form_ = std::make_unique<frmKat1>();
        form_->Show();
        ui::Form::SetzeModalBeobachter({});
        return *form_;
    }

    // An edit by the user: the cell is opened, the text typed, and (unless left pending) committed.
    static void Tippen(frmKat1& form, int32_t r, int32_t c, const std::string& text, bool offenLassen = false) {
        form.Gitter.Row(r);
        form.Gitter.Col(c);
        form.Gitter.EditMode(1);
        QWidget* editor = nullptr;
        for (QLineEdit* e : form.Gitter.findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromStdString(text));
        if (!offenLassen) form.Gitter.EndEdit();
    }
    // n lines of the given area and land value, filled by code and computed by Refresh.
    static void Zeilen(frmKat1& form, int32_t n, const std::string& fläche = "     500", const std::string& wert = "    5,00") {
        form.Gitter.Rows(n);
        form.Gebühren.assign(static_cast<size_t>(n) + 1, 0.0);
        for (int32_t r = 1; r <= n; ++r) {
            form.Gitter.CellText(r, 1, "Flst.Nr. " + std::to_string(r));
            form.Gitter.CellText(r, 2, fläche);
            form.Gitter.CellText(r, 3, wert);
            form.Gitter.CellText(r, 4, "1000");
        }
        form.cmdRefresh_Click();
    }
    std::string Log() const { return test::DateiLesen(ordner_ / "Brex.log"); }

    std::filesystem::path ordner_;
    std::unique_ptr<QMdiArea> mdi_;
    std::unique_ptr<frmKat1> form_;
};

// --- Start. ---

TEST_F(Kat1, StartOhneTabelleRechnetDieErsteZeile) {
    NeuesDokument();
    frmKat1& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 1);
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 12/3");
    EXPECT_EQ(form.Gitter.CellText(1, 2), "500");  // handed over as a number, not formatted
    EXPECT_EQ(form.Gitter.CellText(1, 3), "    5,00");
    EXPECT_EQ(form.Gitter.CellText(1, 4), "1000");
    EXPECT_EQ(form.Gitter.CellText(1, 5), "  511,29");
    ASSERT_EQ(form.Gebühren.size(), 2u);
    EXPECT_EQ(form.Gebühren[1], 511.29);
    EXPECT_EQ(form.mskBezug.Text(), "1000");
    EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), " 0");
    EXPECT_EQ(form.Gitter.ColHeader(4), " Anteil [1/1000]");
    EXPECT_EQ(form.Gitter.ColEditable(5), false);
    EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 0);
    EXPECT_EQ(form.cmdImport.Caption(), "&Import");
    EXPECT_EQ(form.Caption(), "Flurstückszerlegung nach Nr. 78.1.1");
    EXPECT_EQ(form.ErweiterterStil(), 0x140);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
}

// --- The line fee: the schedule's fee scaled by the share of the reference value. ---

TEST_F(Kat1, ZeilengebuehrNachAnteilUndBezugswert) {
    NeuesDokument();
    const double voll = 511.29;  // 500 m² at 5 euro per m²
    struct Fall {
        const char* bezug;
        const char* anteil;
        double gebühr;
        const char* spalte5;
    } fälle[] = {
        {"1000", "333", voll / 3, "  170,43"},         // exact thirds at 1000
        {"1000", "666", voll * 2 / 3, "  340,86"},
        {"1000", "500", voll / 1000 * 500, "  255,65"},
        {"1000", "1000", voll, "  511,29"},
        {"999", "333", voll / 999 * 333, "  170,43"},  // no thirds at any other reference value
        {"500", "250", voll / 500 * 250, "  255,65"},
        {"1000", "", 0, "    0,00"},                   // an empty share reads as 0
        {"0", "333", 0, "    0,00"},                   // no reference value: the line costs nothing
    };
    frmKat1& form = Öffnen();
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.bezug) + " / " + c.anteil);
        form.mskBezug.Text(c.bezug);
        Tippen(form, 1, 4, c.anteil);
        EXPECT_EQ(form.Gebühren[1], c.gebühr);
        EXPECT_EQ(form.Gitter.CellText(1, 5), c.spalte5);
    }
    EXPECT_EQ(Sitzung().Werte.Fläche, 500);
    EXPECT_EQ(Sitzung().Werte.Bodenwert, 5);
    // The division by a reference value of 0 is logged.
    EXPECT_NE(Log().find("Zeile: 150\r\nOrt  : frmKat1.ÜbernehmenWerte\r\n"), std::string::npos) << Log();
}

TEST_F(Kat1, BezugswertAendertKopfSofortUndGebuehrErstBeiRefresh) {
    NeuesDokument();
    frmKat1& form = Öffnen();
    Tippen(form, 1, 4, "250");
    const double vorher = form.Gebühren[1];
    form.mskBezug.Text("500");
    EXPECT_EQ(form.Gitter.ColHeader(4), " Anteil [1/500 ]");
    EXPECT_EQ(form.Gebühren[1], vorher);
    form.cmdRefresh_Click();
    EXPECT_EQ(form.Gebühren[1], 511.29 / 500 * 250);
    EXPECT_EQ(form.Gitter.Row(), 1);
}

TEST_F(Kat1, RefreshOhneAktuelleZeile) {
    NeuesDokument();
    frmKat1& form = Öffnen();
    form.Gitter.Rows(0);
    form.Gitter.Rows(3);
    form.Gebühren.assign(4, 0.0);
    for (int32_t r = 1; r <= 3; ++r) {
        form.Gitter.CellText(r, 2, std::to_string(100 * r));
        form.Gitter.CellText(r, 4, "1000");
    }
    ASSERT_EQ(form.Gitter.Row(), -1);
    form.cmdRefresh_Click();
    EXPECT_EQ(form.Gitter.Row(), 1);
    EXPECT_EQ(form.Gebühren, (std::vector<double>{0, GebührAusTabelle_2(0, 100), GebührAusTabelle_2(0, 200),
                                                 GebührAusTabelle_2(0, 300)}));
    EXPECT_EQ(Sitzung().Werte.Fläche, 300) << "the shared values hold the line computed last";
}

// --- The reduction percent. ---

TEST_F(Kat1, ErmaessigungNachZeilenzahl) {
    NeuesDokument();
    struct Fall {
        int32_t zeilen;
        const char* box;
        int16_t prozent;
    } fälle[] = {{1, " 0", 0}, {5, " 0", 0}, {6, " 6", 6}, {29, "29", 29}, {30, "30", 30}, {31, "30", 30}};
    frmKat1& form = Öffnen();
    for (const Fall& c : fälle) {
        Zeilen(form, c.zeilen);
        EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), c.box) << c.zeilen;
        EXPECT_EQ(form.Ermäßigung, c.prozent) << c.zeilen;
    }
    // Deleting back to 5 lines takes the reduction away again.
    form.Gitter.SelectRow(6);
    form.Gitter.setRangeSelected(QTableWidgetSelectionRange(5, 0, 30, 4), true);
    ASSERT_EQ(form.Gitter.SelectedCount(), 26);
    form.CommandLöschen_Click();
    ASSERT_EQ(form.Gitter.Rows(), 5);
    EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), " 0");
    EXPECT_EQ(form.Gebühren.size(), 6u);
}

TEST_F(Kat1, GetippteErmaessigungBisZurNaechstenBerechnung) {
    NeuesDokument();
    frmKat1& form = Öffnen();
    Zeilen(form, 7);
    form.MaskEdBoxErmäßigung_GotFocus();
    EXPECT_EQ(form.MaskEdBoxErmäßigung.SelStart(), 0);
    form.MaskEdBoxErmäßigung.Text("45");
    form.MaskEdBoxErmäßigung_LostFocus();
    EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), "45");
    EXPECT_EQ(form.Ermäßigung, 45);
    Tippen(form, 3, 2, "600");
    EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), " 7");
    EXPECT_EQ(form.Ermäßigung, 7);
}

// --- The fee list moves with the lines. ---

TEST_F(Kat1, GebuehrenlisteFolgtDenZeilen) {
    NeuesDokument();
    frmKat1& form = Öffnen();
    Zeilen(form, 3);
    Tippen(form, 2, 2, "100");
    Tippen(form, 3, 2, "1000");
    const double g1 = form.Gebühren[1], g3 = form.Gebühren[3];
    ASSERT_NE(form.Gebühren[2], g1);

    form.Gitter.SelectRow(2);
    form.CommandLöschen_Click();
    ASSERT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gebühren, (std::vector<double>{0, g1, g3}));

    // A line inserted after line 1 has no fee until it is edited.
    form.Gitter.Row(1);
    form.Commandneu_Click();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gebühren, (std::vector<double>{0, g1, 0, g3}));
    EXPECT_EQ(form.Gitter.CellText(2, 5), "");

    // Tab in the share column of the last line appends a computed line, current column 1.
    form.Gitter.Row(3);
    form.Gitter.Col(4);
    int16_t taste = ui::vbKeyTab, shift = 0;
    form.Gitter_KeyDown(taste, shift);
    EXPECT_EQ(taste, 0);
    ASSERT_EQ(form.Gitter.Rows(), 4);
    ASSERT_EQ(form.Gebühren.size(), 5u);
    EXPECT_EQ(form.Gebühren[4], g3) << "a new line starts from the line computed last";
    EXPECT_EQ(form.Gitter.Col(), 1);
}

// --- OK: the fee table. ---

// Writes the form's table and returns it (the first table marked for the form).
std::optional<word::Table> FeeTabelle(word::Document& doc) {
    auto t = TabellenMit(doc, Marke);
    if (t.empty()) return std::nullopt;
    return t.front();
}

TEST_F(Kat1, Anteilszeilen) {
    struct Fall {
        const char* bezug;
        const char* anteil;
        const char* gebühr;
        const char* zelle1;  // after the parcel text "Flst.Nr. 12/3"
    } fälle[] = {
        {"1000", " 333", "  153,39", "\vBetrag :  €   460,17 Ihr Anteil  333/1000"},
        {"1000", " 666", "  100,00", "\vBetrag :  €   150,00 Ihr Anteil  666/1000"},
        {"2000", " 500", "  100,00", "\vBetrag :  €   400,00 Ihr Anteil  500/2000"},
        // A share with a thousands separator is read by its value.
        {"5000", "2.500", "  100,00", "\vBetrag :  €   200,00 Ihr Anteil 2.500/5000"},
        // The share equals the reference value: no share line.
        {"1000", "1000", "  100,00", ""},
        {"1000", " 1000", "  100,00", ""},
        {"1000", "1.000", "  100,00", ""},
        {"1000", "", "  100,00", ""},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.bezug) + " / '" + c.anteil + "'");
        word::Document& doc = NeuesDokument();
        frmKat1& form = Öffnen();
        form.mskBezug.Text(c.bezug);
        form.Gitter.CellText(1, 1, "Flst.Nr. 12/3");
        form.Gitter.CellText(1, 4, c.anteil);
        form.Gitter.CellText(1, 5, c.gebühr);
        form.CommandEnde_Click();
        EXPECT_FALSE(form.Loaded());
        auto t = FeeTabelle(doc);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->Rows().Count(), 2);
        EXPECT_EQ(Zelle(*t, 2, 1), "Flst.Nr. 12/3" + std::string(c.zelle1));
        EXPECT_EQ(Zelle(*t, 2, 5), std::string(c.gebühr) + " €");
        if (*c.zelle1) {
            // The share line is 2 points smaller than the parcel text.
            const int32_t start = t->Cell(2, 1).Range().Start();
            word::Range parzelle = doc.Range(start, start + 5);
            word::Range anteil = doc.Range(start + 15, start + 20);
            EXPECT_EQ(anteil.Font().Size(), parzelle.Font().Size() - 2);
        }
    }
}

TEST_F(Kat1, TabelleMitKopfDatenzeilenUndErmaessigung) {
    word::Document& doc = NeuesDokument();
    frmKat1& form = Öffnen();
    form.Gitter.Rows(2);
    form.Gitter.CellText(1, 1, "Flst.Nr. 1");
    form.Gitter.CellText(1, 2, "     500");
    form.Gitter.CellText(1, 3, "    5,00");
    form.Gitter.CellText(1, 4, "1000");
    form.Gitter.CellText(1, 5, "  100,00");
    form.Gitter.CellText(2, 1, "Flst.Nr. 2");
    form.Gitter.CellText(2, 4, "1000");
    form.Gitter.CellText(2, 5, "   50,00");
    form.Gebühren = {0, 100, 50};
    form.MaskEdBoxErmäßigung.Text("12");
    form.CommandEnde_Click();

    auto t = FeeTabelle(doc);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->Rows().Count(), 4);
    EXPECT_EQ(Zelle(*t, 1, 1), "Flurstückszerlegung nach Nr. 78.1\r\rFlurstücke/Zuflurstücke");
    EXPECT_EQ(Zelle(*t, 1, 3), "\r\rFläche [m²]");
    EXPECT_EQ(Zelle(*t, 1, 4), "\r\rBodenwert [€/m²]");
    EXPECT_EQ(Zelle(*t, 1, 5), "\r\rGebühr [€]");
    EXPECT_EQ(t->Cell(1, 5).Range().Bold(), word::wdTrue);
    {  // the title underlined, the second heading not; both bold
        const int32_t start = t->Cell(1, 1).Range().Start();
        word::Range titel = doc.Range(start, start + 10);
        word::Range zweite = doc.Range(start + 35, start + 45);
        EXPECT_EQ(zweite.Text(), "Flurstücke");
        EXPECT_EQ(titel.Underline(), word::wdUnderlineSingle);
        EXPECT_EQ(zweite.Underline(), word::wdUnderlineNone);
        EXPECT_EQ(titel.Bold(), word::wdTrue);
        EXPECT_EQ(zweite.Bold(), word::wdTrue);
    }
    EXPECT_EQ(Zelle(*t, 2, 1), "Flst.Nr. 1");
    EXPECT_EQ(Zelle(*t, 2, 2), "");
    EXPECT_EQ(Zelle(*t, 2, 3), "     500");
    EXPECT_EQ(Zelle(*t, 2, 4), "    5,00");
    EXPECT_EQ(Zelle(*t, 2, 5), "  100,00 €");
    EXPECT_EQ(Zelle(*t, 4, 1), "Die Gebühr ist nach Nr. 78.1.2 um 12% ermäßigt");
    EXPECT_EQ(Zelle(*t, 4, 5), "  -18,00 €");
    EXPECT_EQ(t->Cell(4, 1).Range().Bold(), word::wdTrue);
    EXPECT_EQ(t->Cell(4, 5).Range().Bold(), word::wdTrue);
    // 17.5 cm wide; the reduction row has its own widths.
    word::Application& app = *Sitzung().WordApp;
    EXPECT_NEAR(t->Cell(2, 1).Width(), app.CentimetersToPoints(6.8f), 0.1);
    EXPECT_NEAR(t->Cell(4, 1).Width(), app.CentimetersToPoints(12), 0.1);
    EXPECT_NEAR(t->Cell(4, 5).Width(), app.CentimetersToPoints(2.5f), 0.1);
    // The totals count the data rows and the reduction.
    bool summe = false;
    for (word::Table s : doc.Tables())
        if (ad::IstSummentabelle(s)) {
            summe = true;
            EXPECT_EQ(Zelle(s, 1, 4), "     132,00 €");
        }
    EXPECT_TRUE(summe);
}

// A percent typed into the box while a cell edit is pending: ending the edit resets the box from
// the number of lines; the typed percent survives only where the lines give none.
TEST_F(Kat1, OkMitOffenemEditUndGetipptemProzent) {
    struct Fall {
        int32_t zeilen;
        const char* reduktion;
    } fälle[] = {{3, "Die Gebühr ist nach Nr. 78.1.2 um 10% ermäßigt"}, {8, "Die Gebühr ist nach Nr. 78.1.2 um 8% ermäßigt"}};
    for (const Fall& c : fälle) {
        SCOPED_TRACE(c.zeilen);
        word::Document& doc = NeuesDokument();
        frmKat1& form = Öffnen();
        Zeilen(form, c.zeilen);
        form.MaskEdBoxErmäßigung.Text("10");
        Tippen(form, 1, 2, "600", true);
        form.CommandEnde_Click();
        auto t = FeeTabelle(doc);
        ASSERT_TRUE(t.has_value());
        ASSERT_EQ(t->Rows().Count(), c.zeilen + 2);
        EXPECT_EQ(Zelle(*t, 2, 3), " 600") << "the pending edit was committed and formatted";
        EXPECT_EQ(Zelle(*t, c.zeilen + 2, 1), c.reduktion);
    }
}

// --- The way out for an empty table. ---

TEST_F(Kat1, LeereTabelle) {
    struct Fall {
        int32_t zeilen;
        const char* gebühr;
        const char* prozent;
        int32_t tabellenzeilen;  // 0: no table
    } fälle[] = {
        {1, "    0,00", " 0", 0},
        {1, "", " 0", 0},
        {1, "    0,00", " 5", 3},
        {2, "    0,00", " 0", 3},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::to_string(c.zeilen) + " '" + c.gebühr + "' " + c.prozent);
        // A former OK left a fee table and an inspection table.
        NeuesDokument();
        {
            frmKat1& form = Öffnen();
            form.CheckBoxEinsichtnahme.Value(1);
            form.CommandEnde_Click();
        }
        word::Document& doc = Wiedereröffnen();
        ASSERT_EQ(TabellenMit(doc, Marke).size(), 1u);
        ASSERT_EQ(TabellenMit(doc, MarkeEin).size(), 1u);

        frmKat1& form = Öffnen();
        ASSERT_EQ(form.CheckBoxEinsichtnahme.Value(), 1);
        form.Gitter.Rows(c.zeilen);
        for (int32_t r = 1; r <= c.zeilen; ++r) form.Gitter.CellText(r, 5, c.gebühr);
        form.MaskEdBoxErmäßigung.Text(c.prozent);
        form.CommandEnde_Click();
        EXPECT_FALSE(form.Loaded());
        EXPECT_EQ(ui::Screen::MousePointer(), 0);
        auto t = FeeTabelle(doc);
        if (c.tabellenzeilen == 0) {
            EXPECT_FALSE(t.has_value());
            EXPECT_EQ(TabellenMit(doc, MarkeEin).size(), 0u);
            EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 0);
            // The totals no longer count the removed tables.
            for (word::Table s : doc.Tables()) {
                if (!ad::IstSummentabelle(s)) continue;
                EXPECT_EQ(Zelle(s, 1, 4), "       0,00 €");
            }
        } else {
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(t->Rows().Count(), c.tabellenzeilen);
            EXPECT_EQ(TabellenMit(doc, MarkeEin).size(), 1u);
        }
    }
}

// --- Read-back. ---

TEST_F(Kat1, RundreiseGitterAnteileBezugUndErmaessigung) {
    struct Fall {
        const char* bezug;
        const char* anteil2;
        const char* prozent;
        const char* box;  // as read back
    } fälle[] = {
        {"1000", " 333", "12", "12"},
        {"500", " 250", " 5", " 5"},
        {"1000", " 666", "45", "40"},  // at most 40 comes back
        {"1000", " 500", " 0", " 0"},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(std::string(c.bezug) + " " + c.anteil2 + " " + c.prozent);
        NeuesDokument();
        std::vector<std::vector<std::string>> gitter;
        std::vector<double> gebühren;
        {
            frmKat1& form = Öffnen();
            form.mskBezug.Text(c.bezug);
            Zeilen(form, 3);
            Tippen(form, 1, 1, "Flst.Nr. 12/3");
            Tippen(form, 2, 4, c.anteil2);
            Tippen(form, 3, 3, "120");
            form.MaskEdBoxErmäßigung.Text(c.prozent);
            form.CheckBoxEinsichtnahme.Value(1);
            for (int32_t r = 1; r <= 3; ++r) {
                gitter.push_back({});
                for (int32_t k = 1; k <= 5; ++k) gitter.back().push_back(form.Gitter.CellText(r, k));
            }
            gebühren = form.Gebühren;
            form.CommandEnde_Click();
        }
        word::Document& doc = Wiedereröffnen();
        frmKat1& form = Öffnen();
        ASSERT_TRUE(form.WordTabelle().has_value());
        ASSERT_EQ(form.Gitter.Rows(), 3);
        for (int32_t r = 1; r <= 3; ++r)
            for (int32_t k = 1; k <= 5; ++k)
                EXPECT_EQ(form.Gitter.CellText(r, k), gitter[r - 1][k - 1]) << r << "," << k;
        ASSERT_EQ(form.Gebühren.size(), 4u);
        for (int32_t r = 1; r <= 3; ++r) EXPECT_NEAR(form.Gebühren[r], gebühren[r], 0.005) << r;
        EXPECT_EQ(Val(form.mskBezug.Text()), Val(c.bezug));
        EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), c.box);
        EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 1);
        EXPECT_TRUE(form.TabelleEinsicht().has_value());

        // OK again replaces both tables in place: still one of each.
        form.CommandEnde_Click();
        EXPECT_EQ(TabellenMit(doc, Marke).size(), 1u);
        EXPECT_EQ(TabellenMit(doc, MarkeEin).size(), 1u);
    }
}

// Shares of every size against every reference value, in one table with rows whose share is the
// whole (no share line): written, saved and read back, the grid, the reference value and the fees
// are what they were; Refresh changes no fee, and OK writes the same table again.
TEST_F(Kat1, RundreiseAnteileUndBezugswerte) {
    const int32_t anteile[] = {1, 25, 333, 999, 1000, 1500, 2500, 4999};
    const auto tabellentext = [](word::Table t) {
        std::string text;
        for (int32_t r = 1; r <= t.Rows().Count(); ++r)
            for (int32_t c = 1; c <= 5; ++c) text += Zelle(t, r, c) + "|";
        return text;
    };
    const auto gitter = [](frmKat1& form) {
        std::vector<std::string> zellen;
        for (int32_t r = 1; r <= form.Gitter.Rows(); ++r)
            for (int32_t k = 1; k <= 5; ++k) zellen.push_back(form.Gitter.CellText(r, k));
        return zellen;
    };
    for (const int32_t bezug : {50, 500, 1000, 2000, 5000}) {
        SCOPED_TRACE(bezug);
        NeuesDokument();
        frmKat1& form = Öffnen();
        form.mskBezug.Text(std::to_string(bezug));
        const int32_t n = static_cast<int32_t>(std::size(anteile)) + 2;
        Zeilen(form, n, "   2.500", "   35,00");
        // The whole share as the user types it; 1000 of 1000 as a new line has it.
        const auto ganz = [&](int32_t r) {
            if (bezug != 1000) Tippen(form, r, 4, std::to_string(bezug));
        };
        ganz(1);
        for (int32_t i = 0; i < n - 2; ++i)
            if (anteile[i] != bezug || bezug != 1000) Tippen(form, i + 2, 4, std::to_string(anteile[i]));
        ganz(n);
        const std::vector<std::string> vorher = gitter(form);
        const std::vector<double> gebühren = form.Gebühren;
        form.CommandEnde_Click();
        auto t = TabellenMit(*Sitzung().Doc, Marke);
        ASSERT_EQ(t.size(), 1u);
        const std::string geschrieben = tabellentext(t[0]);
        EXPECT_NE(geschrieben.find("Ihr Anteil 1.500/" + std::to_string(bezug)), std::string::npos) << geschrieben;

        Wiedereröffnen();
        frmKat1& wieder = Öffnen();
        ASSERT_TRUE(wieder.WordTabelle().has_value());
        EXPECT_EQ(gitter(wieder), vorher);
        EXPECT_EQ(Val(wieder.mskBezug.Text()), bezug);
        wieder.cmdRefresh_Click();
        EXPECT_EQ(gitter(wieder), vorher) << "Refresh changes no fee";
        ASSERT_EQ(wieder.Gebühren.size(), gebühren.size());
        for (size_t r = 1; r < gebühren.size(); ++r) EXPECT_NEAR(wieder.Gebühren[r], gebühren[r], 1e-9) << r;
        wieder.CommandEnde_Click();
        t = TabellenMit(*Sitzung().Doc, Marke);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(tabellentext(t[0]), geschrieben);
    }
    EXPECT_EQ(Log(), "");
}

// Tables written by hand (or by an older version) read back by their texts.
TEST_F(Kat1, LesenVonZeilentexten) {
    word::Document& doc = NeuesDokument();
    word::Range ende = doc.Content();
    ende.Collapse(word::wdCollapseEnd);
    word::Table t = doc.Tables().Add(ende, 5, 5);
    auto setze = [&](int32_t r, int32_t c, const std::string& s) { t.Cell(r, c).Range().InsertAfter(s); };
    setze(1, 5, "Gebühr [€]");
    setze(2, 1, "Flst.Nr. 12/3\vBetrag :  €   460,17 Ihr Anteil  333/1000");
    setze(2, 3, "     500");
    setze(2, 5, "  511,29 €");
    setze(3, 1, "Flst.Nr. 7");  // no share line: the whole share, the reference value the share lines set
    setze(4, 1, "Flst.Nr. 8\vBetrag :  €   100,00 Ihr Anteil   25/50");
    setze(5, 1, "Die Gebühr ist nach Nr. 78.1.2 um 5% ermäßigt");
    BookmarkSetzen(t, Marke);

    frmKat1& form = Öffnen();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 12/3");
    EXPECT_EQ(form.Gitter.CellText(1, 2), "     500");
    EXPECT_EQ(form.Gitter.CellText(1, 4), " 333");
    EXPECT_EQ(form.Gitter.CellText(1, 5), "  511,29");
    EXPECT_EQ(form.Gitter.CellText(2, 4), "  50");
    EXPECT_EQ(form.Gitter.CellText(2, 5), "    0,00");
    // A reference value of two digits: the share is the number between " Ihr Anteil " and "/".
    EXPECT_EQ(form.Gitter.CellText(3, 4), "  25");
    EXPECT_EQ(form.Gebühren, (std::vector<double>{0, 511.29, 0, 0}));
    EXPECT_EQ(form.mskBezug.Text().substr(0, 2), "50");
    EXPECT_EQ(form.MaskEdBoxErmäßigung.Text(), " 5");
    // No inspection table: the box stays cleared.
    EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 0);
}

// --- The inspection table. ---

TEST_F(Kat1, EinsichtNeuAmEndeMitSumme) {
    word::Document& doc = NeuesDokument("Rechnung\rEnde");
    frmKat1& form = Öffnen();
    form.CheckBoxEinsichtnahme.Value(1);
    form.CommandEnde_Click();
    auto ein = TabellenMit(doc, MarkeEin);
    ASSERT_EQ(ein.size(), 1u);
    EXPECT_EQ(ein[0].Rows().Count(), 2);
    EXPECT_EQ(Zelle(ein[0], 1, 1), "Einsichtnahme in das Liegenschaftskataster");
    EXPECT_EQ(Zelle(ein[0], 2, 1), "nach Nr. 78.8.1.3");
    EXPECT_EQ(Zelle(ein[0], 2, 5), "25,56 €");
    EXPECT_EQ(Zelle(ein[0], 1, 5), "");
    EXPECT_EQ(ein[0].Cell(2, 1).Range().Bold(), word::wdTrue);
    EXPECT_EQ(ein[0].Cell(2, 5).Range().Bold(), word::wdFalse);
    // The inspection table follows the fee table; the totals count both.
    auto fee = FeeTabelle(doc);
    ASSERT_TRUE(fee.has_value());
    EXPECT_LT(fee->Range().Start(), ein[0].Range().Start());
    bool summe = false;
    for (word::Table s : doc.Tables())
        if (ad::IstSummentabelle(s)) {
            summe = true;
            EXPECT_EQ(Zelle(s, 1, 4), "     536,85 €");
        }
    EXPECT_TRUE(summe);
}

TEST_F(Kat1, EinsichtErsetztEntferntOderLaesst) {
    // A fee table with an inspection table, and text after the inspection table.
    auto vorbereiten = [&]() -> word::Document& {
        word::Document& doc = NeuesDokument();
        frmKat1& erst = Öffnen();
        erst.CheckBoxEinsichtnahme.Value(1);
        erst.CommandEnde_Click();
        doc.Content().InsertAfter("\rNachsatz");
        return Wiedereröffnen();
    };

    {  // ticked and found: replaced where it stood, no new paragraph
        word::Document& doc = vorbereiten();
        const int32_t start = TabellenMit(doc, MarkeEin).front().Range().Start();
        const std::string vorher = doc.Content().Text();
        frmKat1& form = Öffnen();
        ASSERT_TRUE(form.TabelleEinsicht().has_value());
        form.Einsichtnahme();
        auto ein = TabellenMit(doc, MarkeEin);
        ASSERT_EQ(ein.size(), 1u);
        EXPECT_EQ(ein[0].Range().Start(), start);
        EXPECT_EQ(doc.Content().Text(), vorher);
    }
    {  // not ticked and found: removed
        word::Document& doc = vorbereiten();
        frmKat1& form = Öffnen();
        form.CheckBoxEinsichtnahme.Value(0);
        form.Einsichtnahme();
        EXPECT_EQ(TabellenMit(doc, MarkeEin).size(), 0u);
        EXPECT_NE(doc.Content().Text().find("Nachsatz"), std::string::npos);
    }
    {  // not ticked, none found: the document is not changed
        word::Document& doc = NeuesDokument();
        frmKat1& form = Öffnen();
        const std::string vorher = doc.Content().Text();
        const int32_t tabellen = doc.Tables().Count();
        form.Einsichtnahme();
        EXPECT_EQ(doc.Content().Text(), vorher);
        EXPECT_EQ(doc.Tables().Count(), tabellen);
    }
}

// The inspection table is found only after the form's fee table.
TEST_F(Kat1, EinsichtNurNachDerGebuehrentabelle) {
    {  // an inspection table without a fee table: not looked for
        word::Document& doc = NeuesDokument();
        word::Range ende = doc.Content();
        ende.Collapse(word::wdCollapseEnd);
        BookmarkSetzen(doc.Tables().Add(ende, 2, 5), MarkeEin);
        frmKat1& form = Öffnen();
        EXPECT_FALSE(form.TabelleEinsicht().has_value());
        EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 0);
    }
    {  // an inspection table before the fee table: not found
        word::Document& doc = NeuesDokument();
        word::Range anfang = doc.Range(0, 0);
        BookmarkSetzen(doc.Tables().Add(anfang, 2, 5), MarkeEin);
        Öffnen().CommandEnde_Click();
        Wiedereröffnen();
        frmKat1& form = Öffnen();
        ASSERT_TRUE(form.WordTabelle().has_value());
        EXPECT_FALSE(form.TabelleEinsicht().has_value());
        EXPECT_EQ(form.CheckBoxEinsichtnahme.Value(), 0);
    }
}

// --- A second reader: LibreOffice opens the written document. ---

TEST_F(Kat1, LibreOfficeLiestDasDokument) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    word::Document& doc = NeuesDokument("Rechnung");
    frmKat1& form = Öffnen();
    form.CheckBoxEinsichtnahme.Value(1);
    Tippen(form, 1, 4, "333");
    form.CommandEnde_Click();
    doc.Save();

    const auto profil = ordner_ / "profil";
    const std::string befehl = "cd '" + ordner_.string() + "' && soffice -env:UserInstallation=file://" + profil.string() +
                               " --headless --convert-to txt:Text --outdir '" + ordner_.string() +
                               "' Auftrag.docx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(ordner_ / "soffice.log");
    const std::string text = test::DateiLesen(ordner_ / "Auftrag.txt");
    EXPECT_NE(text.find("Flurstückszerlegung nach Nr. 78.1"), std::string::npos) << text;
    EXPECT_NE(text.find("Betrag :  €   511,29 Ihr Anteil  333/1000"), std::string::npos) << text;
    EXPECT_NE(text.find("  170,43 €"), std::string::npos) << text;
    EXPECT_NE(text.find("Einsichtnahme in das Liegenschaftskataster"), std::string::npos) << text;
    EXPECT_NE(text.find("25,56 €"), std::string::npos) << text;
    EXPECT_NE(text.find("Summe"), std::string::npos) << text;
    EXPECT_NE(text.find("Rechnungsbetrag"), std::string::npos) << text;
}

}  // namespace

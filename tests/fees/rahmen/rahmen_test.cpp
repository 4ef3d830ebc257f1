// The fee-form framework on real widgets (offscreen) and real documents, through a small test
// form: the share rule, the grid handlers, deleting lines, where OK puts the new table, cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>

#include "Formulartest.h"
#include "Testformular.h"
#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "platform/dao/Dao.h"
#include "shared/Fehlerprotokoll.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"
#include "testpaket.h"
#include "testsupport.h"

using namespace flavo;
using flavo::test::Testformular;
using test::Gliederung;
using test::Kommentieren;
using test::TabellenMit;
using test::Zelle;

namespace {

// The position of `text` in the main text (ASCII documents without tables before it).
int32_t Stelle(word::Document& doc, const std::string& text, int32_t ab = 0) {
    // Returns the index into Content().Text(), or -1 when `text` does not occur at or after `ab`.
    // Callers use the result as a document position for doc.Range and Kommentieren.
    const std::string alles = doc.Content().Text();
    const auto p = alles.find(text, static_cast<size_t>(ab));
    return p == std::string::npos ? -1 : static_cast<int32_t>(p);
}

// The open cell editor of a grid.
QWidget* Editor(ui::Grid& gitter) {
    // Unlike the shared helper, this prefers the widget with the focus over a visible line edit of
    // the grid; it returns nullptr when there is neither.
    if (QWidget* w = QApplication::focusWidget()) return w;
    for (QLineEdit* e : gitter.findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Each test below makes its own document and its own Testformular on the stack, and closes the
// form itself, mostly through CommandAbbruch_Click.
class Rahmen : public test::Formularumgebung {
protected:
    void SetUp() override {
        Formularumgebung::SetUp();
        // Parcel 12/3 and area 450 are what NeuWerte puts into a new line: "Flst.Nr. 12/3" with a
        // value of 450.
        Sitzung().Werte.Flurstücksnummer = "12/3";
        Sitzung().Werte.Fläche = 450;
        // Every message box is counted in fragen_ and answered with antwort_, which is Yes unless
        // a test sets No before the click.
        ui::SetzeMeldungsBeobachter([this](QMessageBox& box) {
            ++fragen_;
            box.button(antwort_)->click();
        });
    }

    // The grid of a loaded form with `n` computed lines.
    void Zeilen(Testformular& form, int32_t n) {
        // Each line has value 500, count 2, full share 1000 and fee "7,00", matching the fee rule:
        // 500 / 100 + 2 = 7, unscaled at a share of 1000.
        form.Gitter.Rows(n);
        for (int32_t r = 1; r <= n; ++r) {
            form.Gitter.CellText(r, 1, "Flst.Nr. " + std::to_string(r));
            form.Gitter.CellText(r, 2, "     500");
            form.Gitter.CellText(r, 3, "   2");
            form.Gitter.CellText(r, 4, "1000");
            form.Gitter.CellText(r, 5, "    7,00");
        }
    }

    int fragen_ = 0;
    QMessageBox::StandardButton antwort_ = QMessageBox::Yes;
};

// --- The share rule. ---

TEST(Anteilsregel, DritteltUndTausendstel) {
    struct Fall {
        double gebühr;
        int16_t anteil;
        double bezug;
        double erwartet;
    } fälle[] = {
        {300, 333, 1000, 300.0 / 3},          {300, 666, 1000, 300.0 * 2 / 3},
        {204.52, 333, 1000, 204.52 / 3},      {100, 500, 1000, 100.0 / 1000 * 500},
        {100, 1000, 1000, 100},               {100, 0, 1000, 0},
        {100, -500, 1000, -50},               {99.9, 334, 1000, 99.9 / 1000 * 334},
        {99.9, 333, 999, 99.9 / 999 * 333},  // the thirds hold at 1000 only
        {100, 250, 500, 50},
    };
    for (const Fall& f : fälle) {
        // EXPECT_EQ compares doubles exactly, so shares 333 and 666 must give exactly a third and
        // two thirds of the fee, not fee × 333 / 1000.
        EXPECT_EQ(fees::Anteilsregel(f.gebühr, f.anteil, f.bezug), f.erwartet) << f.gebühr << " " << f.anteil;
        if (f.bezug == 1000) {
            // The two-argument form is checked only for the cases whose reference is 1000, the
            // value it is expected to equal.
            EXPECT_EQ(fees::Anteilsregel(f.gebühr, f.anteil), f.erwartet);
        }
    }
    // A reference value of 0 raises Laufzeitfehler instead of dividing.
    EXPECT_THROW(fees::Anteilsregel(100, 5, 0), Laufzeitfehler);
}

// --- Start-up. ---

TEST_F(Rahmen, StartOhneTabelleGibtEineBerechneteZeileImMdiBereich) {
    // The document holds no marked table, so the form starts from the single line NeuWerte builds,
    // without a table choice.
    NeuesDokument("Kopf\rEnde");
    Testformular form;
    form.Show();
    EXPECT_EQ(form.Gitter.Rows(), 1);
    EXPECT_EQ(form.Gitter.Cols(), 5);
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 12/3");
    EXPECT_EQ(form.Gitter.CellText(1, 5), "") << "the first line has no fee until it is edited";
    EXPECT_EQ(form.lblVersion.Caption(), "V " + fees::Revision());
    EXPECT_EQ(form.ErweiterterStil(), 0x140);
    ASSERT_EQ(mdi_->subWindowList().size(), 1);
    EXPECT_EQ(mdi_->subWindowList().front()->widget(), &form);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    form.CommandAbbruch_Click();
}

// --- Grid handlers. ---

TEST_F(Rahmen, EditFormatiertNachSpalteUndRechnetImmer) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    struct Fall {
        int32_t spalte;
        const char* getippt;
        const char* erwartet;
    } fälle[] = {
        {2, "1234", "   1.234"},  // 8 characters, no decimals
        {3, "7", "   7"},
        {4, "333", " 333"},
        {1, "Flur 5  ", "Flur 5  "},  // no format: as typed
    };
    // Every column of row 1 is typed into in turn, so the fee checked after the loop comes from
    // value 1234, count 7 and share 333.
    for (const Fall& f : fälle) {
        const int vorher = form.ÜbernehmenAufrufe;
        form.Gitter.Row(1);
        form.Gitter.Col(f.spalte);
        form.Gitter.EditMode(1);
        QWidget* editor = Editor(form.Gitter);
        ASSERT_NE(editor, nullptr);
        // Ctrl+A selects what the cell already holds, so the typed text replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromUtf8(f.getippt));
        form.Gitter.EndEdit();
        EXPECT_EQ(form.Gitter.CellText(1, f.spalte), f.erwartet) << f.spalte;
        // ÜbernehmenWerte runs once per committed edit, including column 1, which has no format.
        EXPECT_EQ(form.ÜbernehmenAufrufe, vorher + 1) << f.spalte;
    }
    // value 1234 / 100 + 7, share 333: a third
    EXPECT_EQ(form.Gitter.CellText(1, 5), "    6,45");
    // 19.34 / 3 = 6.447 rounds to 6,45, while 19.34 × 333 / 1000 = 6.440 would give 6,44, so this
    // also checks that 333 counts as a third.
    form.CommandAbbruch_Click();
}

TEST_F(Rahmen, TabInDerLetztenSpalte) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    Zeilen(form, 2);

    // Tab in the last column of the last line appends a line, filled and computed.
    form.Gitter.Row(2);
    form.Gitter.Col(4);
    // The appended line takes its value from the session's area, so 800 here yields value 800 and
    // fee 800 / 100 + 1 = 9,00 at the full share.
    Sitzung().Werte.Fläche = 800;
    QTest::keyClick(&form.Gitter, Qt::Key_Tab);
    ASSERT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.Gitter.Row(), 3);
    EXPECT_EQ(form.Gitter.CellText(3, 1), "Flst.Nr. 12/3");
    EXPECT_EQ(form.Gitter.CellText(3, 2), "     800");
    EXPECT_EQ(form.Gitter.CellText(3, 5), "    9,00");
    EXPECT_EQ(form.Gitter.RowHeight(3), 300);
    EXPECT_EQ(form.Gitter.Col(), 1) << "the key is swallowed: the grid did not move on";
    EXPECT_EQ(form.Gitter.EditMode(), 1);

    // Right in the last column of another line moves one line down, nothing appended.
    form.Gitter.EditMode(0);
    form.Gitter.Row(1);
    form.Gitter.Col(4);
    QTest::keyClick(&form.Gitter, Qt::Key_Right);
    EXPECT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.Gitter.Row(), 2);
    EXPECT_EQ(form.Gitter.Col(), 4);

    // Shift+Tab, and Tab in another column, are the grid's own.
    const int neu = form.NeuWerteAufrufe;
    form.Gitter.EditMode(0);
    form.Gitter.Row(3);
    form.Gitter.Col(4);
    QTest::keyClick(&form.Gitter, Qt::Key_Backtab, Qt::ShiftModifier);
    // The edit mode and the cell are set anew before the second key, so each key starts from the
    // same state.
    form.Gitter.EditMode(0);
    form.Gitter.Row(3);
    form.Gitter.Col(2);
    QTest::keyClick(&form.Gitter, Qt::Key_Tab);
    EXPECT_EQ(form.Gitter.Rows(), 3);
    EXPECT_EQ(form.NeuWerteAufrufe, neu);
    form.CommandAbbruch_Click();
}

TEST_F(Rahmen, EinfügenFülltDieNeueZeileOhneGebühr) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    Zeilen(form, 2);
    form.Gitter.Row(1);
    // CommandNeu inserts relative to current row 1, and the new line's position is read back from
    // Row() instead of being assumed.
    form.CommandNeu.click();
    ASSERT_EQ(form.Gitter.Rows(), 3);
    const int32_t r = form.Gitter.Row();
    EXPECT_EQ(form.Gitter.CellText(r, 1), "Flst.Nr. 12/3");
    EXPECT_EQ(form.Gitter.CellText(r, 5), "");
    EXPECT_EQ(form.Gitter.RowHeight(r), 300);
    form.CommandAbbruch_Click();
}

// --- Deleting lines. ---

TEST_F(Rahmen, LöschenMitEinerZeileFragtNicht) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    // A form with only its one line asks nothing and keeps that line, although it is selected.
    form.Gitter.SelectRow(1);
    form.CommandLöschen.click();
    EXPECT_EQ(fragen_, 0);
    EXPECT_EQ(form.Gitter.Rows(), 1);
    form.CommandAbbruch_Click();
}

TEST_F(Rahmen, LöschenNurNachJa) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    Zeilen(form, 3);
    // This is set before the click because the observer reads antwort_ only when the box appears.
    antwort_ = QMessageBox::No;
    form.Gitter.SelectRow(2);
    form.CommandLöschen.click();
    EXPECT_EQ(fragen_, 1);
    EXPECT_EQ(form.Gitter.Rows(), 3);
    form.CommandAbbruch_Click();
}

TEST_F(Rahmen, AlleZeilenGelöschtUndOkSchreibtNurDenKopf) {
    auto& doc = NeuesDokument("Kopf\rEnde");
    Testformular form;
    form.Show();
    Zeilen(form, 2);
    form.Gitter.clearSelection();
    form.Gitter.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 4), true);
    ASSERT_EQ(form.Gitter.SelectedCount(), 2);
    form.CommandLöschen.click();
    EXPECT_EQ(fragen_, 1);
    EXPECT_EQ(form.Gitter.Rows(), 0);
    EXPECT_EQ(form.Gelöscht, (std::vector<int32_t>{1, 1}));

    form.CommandEnde.click();
    const auto tabellen = TabellenMit(doc, test::Testmarke);
    ASSERT_EQ(tabellen.size(), 1u);
    // With no lines left, the written table is only its header row, still carrying the form's
    // marker.
    EXPECT_EQ(tabellen[0].Rows().Count(), 1);
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
}

TEST_F(Rahmen, GitterObenAufZweiÜberNeunZeilen) {
    struct Fall {
        int32_t zeilen, löschen;
        bool oben;
    } fälle[] = {{12, 2, true}, {10, 1, false}, {11, 1, true}};
    for (const Fall& f : fälle) {
        NeuesDokument("Kopf");
        Testformular form;
        form.Show();
        Zeilen(form, f.zeilen);
        const float top = form.Gitter.Top();
        form.Gitter.clearSelection();
        // This selects the first `löschen` lines, which are zero-based rows 0 to löschen − 1.
        form.Gitter.setRangeSelected(QTableWidgetSelectionRange(0, 0, f.löschen - 1, 4), true);
        form.CommandLöschen.click();
        EXPECT_EQ(form.Gitter.Rows(), f.zeilen - f.löschen);
        // Top 2 twips is the grid's top edge at the form's edge.
        if (f.oben) {
            EXPECT_LT(form.Gitter.Top(), 15.0f) << f.zeilen << " - " << f.löschen;
        } else {
            EXPECT_EQ(form.Gitter.Top(), top) << f.zeilen << " - " << f.löschen;
        }
        // Each case closes its form before the next one builds a new document and form.
        form.CommandAbbruch_Click();
    }
}

TEST_F(Rahmen, LöschenEndetAuchWennDasGitterWeiterEineAuswahlMeldet) {
    NeuesDokument("Kopf");
    Testformular form;
    form.Show();
    Zeilen(form, 4);
    // With the grid re-selecting a row after each deletion, this checks that deleting still stops
    // after the lines selected at the click.
    form.AuswahlBehalten = true;  // after each deletion the next row is selected
    form.Gitter.clearSelection();
    form.Gitter.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 4), true);
    form.CommandLöschen.click();
    EXPECT_EQ(form.Gelöscht.size(), 2u) << "as many deletions as rows were selected";
    EXPECT_EQ(form.Gitter.Rows(), 2);
    EXPECT_EQ(form.Gitter.CellText(1, 1), "Flst.Nr. 1");
    EXPECT_EQ(form.Gitter.CellText(2, 1), "Flst.Nr. 4");
    form.CommandAbbruch_Click();
}

// --- Where OK puts the new table. ---

TEST_F(Rahmen, OkOhneMarkeSchreibtVorDemLetztenWynStart) {
    auto& doc = NeuesDokument("Kopf\rErster Platz\rMitte\rZweiter Platz\rEnde");
    Kommentieren(doc, "Platz", "wynStart");
    // The search for the second comment starts at "Zweiter", so it lands on the second "Platz".
    Kommentieren(doc, "Platz", "wynStart", Stelle(doc, "Zweiter"));
    Testformular form;
    form.Show();
    form.CommandEnde.click();
    // An empty paragraph before the first marker's word, the table before the second one's;
    // the sum table goes to the first marker.
    EXPECT_EQ(Gliederung(doc),
              "Kopf\rErster \r\r[RE_Summe]\rPlatz\rMitte\rZweiter \r[Flavo_HX_02_Test]\rPlatz\rEnde\r\r");
}

TEST_F(Rahmen, OkOhneWynStartSchreibtAmEnde) {
    auto& doc = NeuesDokument("Kopf\rEnde");
    Testformular form;
    form.Show();
    form.CommandEnde.click();
    // A new paragraph at the end for the table, the empty paragraph of every OK, then the sum table.
    EXPECT_EQ(Gliederung(doc), "Kopf\rEnde\r[Flavo_HX_02_Test]\r\r\r[RE_Summe]\r");
}

TEST_F(Rahmen, OkMitGefundenerTabelleSchreibtGenauAnIhrenPlatz) {
    auto& doc = NeuesDokument("Oben\rUnten Platz\rSchluss");
    Kommentieren(doc, "Platz", "wynStart");
    {
        // The table of an earlier OK, with the form's marker.
        word::Range r = doc.Range(Stelle(doc, "Unten"), Stelle(doc, "Unten"));
        // A 2 × 5 table at the start of "Unten" holds a header and one old line; it is marked with
        // the form's marker so loading finds it.
        word::Table alt = doc.Tables().Add(r, 2, 5);
        alt.Cell(2, 1).Range().InsertAfter("alte Zeile");
        BookmarkSetzen(alt, test::Testmarke);
    }
    // This is the start of the found table; the table OK writes must begin at this same position.
    const int32_t start = doc.Tables()(1).Range().Start();
    const std::string vorher = Gliederung(doc);

    // The table-choice dialog asks which table: the first marked one.
    ui::Form::SetzeModalBeobachter([](ui::Form& dlg) {
        auto& wahl = dynamic_cast<G_frmTabelle&>(dlg);
        wahl.optTabelle(0).Value(true);
        wahl.cmdEnde.click();
    });
    Testformular form;
    form.Show();
    ui::Form::SetzeModalBeobachter({});
    ASSERT_TRUE(form.WordTabelle().has_value());
    Zeilen(form, 3);
    form.CommandEnde.click();

    const auto tabellen = TabellenMit(doc, test::Testmarke);
    ASSERT_EQ(tabellen.size(), 1u);
    // The table has a header plus the three lines set before OK, and there is only one marked
    // table, so the old table was replaced rather than kept.
    EXPECT_EQ(tabellen[0].Rows().Count(), 4);
    EXPECT_EQ(tabellen[0].Range().Start(), start);
    EXPECT_EQ(Zelle(tabellen[0], 2, 1), "Flst.Nr. 1");
    // In the old one's place: no paragraph for the fee table at "wynStart" (the sum table's own
    // placement adds one there), and none at the end, since no new table was written.
    EXPECT_EQ(vorher, "Oben\r[Flavo_HX_02_Test]Unten Platz\rSchluss\r");
    EXPECT_EQ(Gliederung(doc), "Oben\r[Flavo_HX_02_Test]Unten \r[RE_Summe]\rPlatz\rSchluss\r");
}

TEST_F(Rahmen, AbbruchLässtDasDokumentUnverändert) {
    auto& doc = NeuesDokument("Kopf\rErster Platz\rEnde");
    Kommentieren(doc, "Platz", "wynStart");
    // The document is saved before the form opens, so the package parts read here are the baseline
    // for comparing after cancel.
    doc.Save();
    const auto vorher = test::PaketTeile(ordner_ / "Auftrag.docx");
    ASSERT_FALSE(vorher.empty());

    Testformular form;
    form.Show();
    Zeilen(form, 2);
    form.Gitter.Row(1);
    // A line is inserted before cancelling, so the form holds a change that must not reach the
    // document.
    form.CommandNeu.click();
    form.CommandAbbruch.click();
    EXPECT_FALSE(form.Loaded());
    doc.Save();
    EXPECT_EQ(test::PaketTeile(ordner_ / "Auftrag.docx"), vorher);
}

// Without a document no fee table can be written: the user is told so, and the form stays open
// with its line for another try.
TEST_F(Rahmen, OkOhneDokumentMeldetEsUndBleibtOffen) {
    // There is no NeuesDokument call here, so the session has no document. The error log goes to
    // the scratch folder so Brex.log can be read back below.
    SetzeProtokollOrdner(ordner_);
    Testformular form;
    form.Show();
    std::string meldung;
    // This replaces the fixture's observer: it keeps the box's text and closes the box with OK.
    ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
        meldung = box.text().toStdString();
        box.button(QMessageBox::Ok)->click();
    });
    form.CommandEnde.click();
    SetzeProtokollOrdner({});
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.Gitter.Rows(), 1);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the prefix.
    EXPECT_EQ(meldung.rfind("Die Gebührentabelle konnte nicht in das Dokument geschrieben werden: ", 0), 0u) << meldung;
    EXPECT_NE(meldung.find("Es wurde nichts geändert"), std::string::npos) << meldung;
    const std::string log = test::DateiLesen(ordner_ / "Brex.log");
    // The log entry names the form and the handler where writing failed.
    EXPECT_NE(log.find("Ort  : frmTest.CommandEnde_Click"), std::string::npos) << log;
}

// --- The share line. ---

TEST_F(Rahmen, Anteilszeile) {
    struct Fall {
        fees::Anteilsart art;
        const char* bezug;
        const char* anteil;
        const char* gebühr;
        // The amount is the fee brought back to the whole. For example, 68,17 at 333/1000 gives
        // 68.17 × 3 = 204,51, and 100,00 at 500/2000 gives 400,00. Grenzfeststellung shows whole
        // euros, so 63,91 at 500 gives 128. A share text of exactly "1000" adds nothing, while "
        // 1000" or "1000 " still writes a line.
        const char* erwartet;  // cell 1 after the parcel text; "" for none
    } fälle[] = {
        {fees::Anteilsart::Gebäude, "1000", " 333", "   68,17", "\vBetrag :  €   204,51 Ihr Anteil  333/1000"},
        {fees::Anteilsart::Gebäude, "1000", " 500", "   63,91", "\vBetrag :  €   127,82 Ihr Anteil  500/1000"},
        {fees::Anteilsart::Gebäude, "1000", "   0", "   63,91", "   0/1000"},
        {fees::Anteilsart::Gebäude, "1000", "1000", "   63,91", ""},
        {fees::Anteilsart::Gebäude, "1000", " 1000", "   63,91", "\vBetrag :  €    63,91 Ihr Anteil  1000/1000"},
        {fees::Anteilsart::Zerlegung, "1000", " 333", "  153,39", "\vBetrag :  €   460,17 Ihr Anteil  333/1000"},
        {fees::Anteilsart::Zerlegung, "1000", " 666", "  100,00", "\vBetrag :  €   150,00 Ihr Anteil  666/1000"},
        {fees::Anteilsart::Zerlegung, "2000", " 500", "  100,00", "\vBetrag :  €   400,00 Ihr Anteil  500/2000"},
        {fees::Anteilsart::Zerlegung, "1000", "1.000", "  100,00", ""},
        {fees::Anteilsart::Zerlegung, "1000", "", "  100,00", ""},
        {fees::Anteilsart::Zerlegung, "1000", "   0", "  100,00", "   0/1000"},  // 0 divides: no amount
        {fees::Anteilsart::Grenzfeststellung, "1000", " 500", "   63,91", "\vBetrag :  €      128 Ihr Anteil  500/1000"},
        {fees::Anteilsart::Grenzfeststellung, "1000", " 666", "  100,00", "\vBetrag :  €      150 Ihr Anteil  666/1000"},
        {fees::Anteilsart::Grenzfeststellung, "1000", "   0", "  100,00", "\vBetrag :  €      100 Ihr Anteil    0/1000"},
        {fees::Anteilsart::Grenzfeststellung, "1000", "1000", "  100,00", ""},
        {fees::Anteilsart::Grenzfeststellung, "1000", "1000 ", "  100,00", "\vBetrag :  €      100 Ihr Anteil 1000 /1000"},
    };
    for (const Fall& f : fälle) {
        auto& doc = NeuesDokument("Kopf");
        Testformular form(f.art);
        form.Bezug = f.bezug;
        form.Show();
        form.Gitter.CellText(1, 1, "Flst.Nr. 12/3");
        form.Gitter.CellText(1, 4, f.anteil);
        form.Gitter.CellText(1, 5, f.gebühr);
        word::Table t = test::TabelleAmEnde(doc, 2, 5);
        t.Cell(2, 1).Range().InsertAfter("Flst.Nr. 12/3");
        const float größe = t.Cell(2, 1).Range().Font().Size();
        Falle falle{"frmTest", "CommandEnde_Click"};
        form.AnteilszeileSchreiben(falle, 500, t, 1);
        EXPECT_EQ(Zelle(t, 2, 1), std::string("Flst.Nr. 12/3") + f.erwartet) << f.anteil << " " << f.gebühr;
        if (*f.erwartet) {
            word::Range zeile = t.Cell(2, 1).Range();
            // The range skips the parcel text and the next character, then drops the end-of-cell
            // mark, so only the appended share text is measured; it must be 2 points smaller.
            zeile.SetStart(zeile.Start() + Len("Flst.Nr. 12/3") + 1);
            zeile.SetEnd(zeile.End() - 1);
            EXPECT_EQ(zeile.Font().Size(), größe - 2) << f.anteil;
        }
        form.CommandAbbruch_Click();
    }
}

}  // namespace

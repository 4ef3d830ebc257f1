// The grid: cells as text, insert and delete, selection, commits and the user-move events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <functional>

#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/Steuerelemente.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"
#include "uitest.h"

using namespace flavo;
using namespace flavo::test::ui;

namespace {

using test::Fehlernummer;

// A form with a grid set up as the fee forms set theirs up.
class Gridform : public ui::Form {
public:
    Gridform() : Form("frmGrid"), GridGebühren1(this, "GridGebühren1") {
        ScaleWidth(8955);
        ScaleHeight(5700);
        GridGebühren1.Move(360, 720, 8295, 3615);
        GridGebühren1.Rows(1);
        GridGebühren1.Cols(5);
        GridGebühren1.Row(1);
        const int breiten[] = {3400, 950, 1000, 1200, 1000};
        const char* köpfe[] = {"", " Fläche [m²]", " Wert [€/m²]", " Anteil [1/1000]", " Kosten [€]"};
        for (int c = 1; c <= 5; ++c) {
            GridGebühren1.ColHeader(c, köpfe[c - 1]);
            GridGebühren1.ColWidth(c, breiten[c - 1]);
            GridGebühren1.ColAlignment(c, c == 1 ? 0 : 1);
        }
        GridGebühren1.ColEditable(5, false);
        GridGebühren1.RowHeight(1, 300);
        GridGebühren1.Col(1);
    }
    ui::Grid GridGebühren1;
};

TEST(Grid, CellsHoldTextAndNumbersBecomeLocaleText) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.ColHeader(2), " Fläche [m²]");
    EXPECT_EQ(g.ColWidth(3), 1005);  // to the nearest pixel
    EXPECT_EQ(g.RowHeight(1), 300);
    EXPECT_EQ(g.ColAlignment(1), 0);
    EXPECT_EQ(g.ColAlignment(4), 1);
    EXPECT_FALSE(g.ColEditable(5));
    EXPECT_TRUE(g.ColEditable(4));

    flavo::test::Deutsch();
    const std::pair<Variant, const char*> fälle[] = {
        {Variant(1234.5), "1234,5"}, {Variant(int16_t{7}), "7"}, {Variant(0.1f), "0,1"}, {Variant("Flst.Nr. 12"), "Flst.Nr. 12"}, {Variant(), ""}};
    for (const auto& [wert, text] : fälle) {
        g.Text(wert);
        EXPECT_EQ(g.Text(), text);
        EXPECT_EQ(g.CellText(1, 1), text);
    }
    flavo::test::Englisch();
    g.CellText(1, 2, Variant(1234.5));
    EXPECT_EQ(g.CellText(1, 2), "1234.5");
    flavo::test::Deutsch();
    EXPECT_EQ(Fehlernummer([&] { g.Text(Variant::Null()); }), 94);
    EXPECT_EQ(Fehlernummer([&] { (void)g.CellText(2, 1); }), 9);
    EXPECT_EQ(Fehlernummer([&] { (void)g.CellText(1, 6); }), 9);
    EXPECT_EQ(Fehlernummer([&] { g.Row(0); }), 9);
    EXPECT_EQ(Fehlernummer([&] { (void)g.ColWidth(0); }), 9);
    // Edges: each column begins where the one before ends; rows likewise.
    g.Rows(3);
    for (int r = 1; r <= 3; ++r) g.RowHeight(r, 300);
    EXPECT_EQ(g.ColLeft(2), g.ColLeft(1) + g.ColWidth(1));
    EXPECT_EQ(g.RowTop(2), g.RowTop(1) + 300);
    EXPECT_GT(g.ColLeft(1), 0);  // after the row selectors
    EXPECT_GT(g.RowTop(1), 0);   // below the column headers
    f.Show();
    EXPECT_EQ(g.ColLeft(2), static_cast<int32_t>(ui::Twips(g.viewport()->x() + g.columnViewportPosition(1))));
    EXPECT_EQ(g.RowTop(2), static_cast<int32_t>(ui::Twips(g.viewport()->y() + g.rowViewportPosition(1))));
}

TEST(Grid, InsertRowPutsTheNewRowAfterAndMakesItCurrent) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    g.Rows(0);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(g.SelectedCount(), 0);
    g.InsertRow(g.Row());  // empty grid: the new row is row 1
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Row(), 1);
    g.Text("a");
    g.InsertRow(1);
    g.Text("b");
    g.Row(1);
    g.InsertRow(1);  // between a and b
    g.Text("c");
    EXPECT_EQ(g.Row(), 2);
    const char* erwartet[] = {"a", "c", "b"};
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g.CellText(r, 1), erwartet[r - 1]);
    EXPECT_FALSE(g.ColEditable(5));
    EXPECT_EQ(g.item(1, 4)->flags() & Qt::ItemIsEditable, 0);  // a new row keeps the column's settings
    EXPECT_EQ(g.item(1, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(Fehlernummer([&] { g.InsertRow(4); }), 9);
}

TEST(Grid, DeletingTheSelectedRowsOneByOneEmptiesTheSelection) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    g.Rows(5);
    for (int r = 1; r <= 5; ++r) g.CellText(r, 1, std::to_string(r));
    g.Row(2);
    EXPECT_EQ(g.SelectedCount(), 1);  // the current row
    EXPECT_EQ(g.SelectedRow(1), 2);
    Aktivieren(f);
    // The user selects rows 2 and 4 by their row selectors.
    QHeaderView* köpfe = g.verticalHeader();
    QTest::mouseClick(köpfe->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, köpfe->sectionViewportPosition(3) + 5));
    QTest::mouseClick(köpfe->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, köpfe->sectionViewportPosition(1) + 5));
    ASSERT_EQ(g.SelectedCount(), 2);
    EXPECT_EQ(g.SelectedRow(1), 2);
    EXPECT_EQ(g.SelectedRow(2), 4);
    while (g.SelectedCount() > 0) g.DeleteRow(g.SelectedRow(1));
    ASSERT_EQ(g.Rows(), 3);
    const char* übrig[] = {"1", "3", "5"};
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g.CellText(r, 1), übrig[r - 1]);
    // All rows selected: the loop empties the grid.
    g.selectAll();
    while (g.SelectedCount() > 0) g.DeleteRow(g.SelectedRow(1));
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(Fehlernummer([&] { (void)g.SelectedRow(1); }), 9);
    g.Rows(2);
    g.SelectRow(1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.SelectedCount(), 1);
}

TEST(Grid, CellIsDirtyFiresOncePerCommittedUserEdit) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    g.Rows(2);
    int dirty = 0;
    int16_t flagGesehen = 0;
    std::vector<int> zeileBeimEreignis;
    g.CellIsDirty = [&](int16_t& flag) {
        ++dirty;
        flagGesehen = flag;
        zeileBeimEreignis.push_back(g.Row());
        g.Text("[" + g.Text() + "]");  // the form reformats the edited cell
        flag = 0;
    };
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(2);
    // Typing opens the editor; Return commits.
    Tippen("12");
    EXPECT_EQ(g.EditMode(), 1);
    EXPECT_EQ(dirty, 0);
    Taste(Qt::Key_Return);
    EXPECT_EQ(dirty, 1);
    EXPECT_EQ(flagGesehen, -1);
    EXPECT_EQ(g.CellText(1, 2), "[12]");
    // Text set by code is no user edit.
    g.Text("99");
    g.CellText(2, 2, Variant(3.5));
    EXPECT_EQ(dirty, 1);
    // Opening and leaving the editor without a change is no edit either.
    g.Col(3);
    Taste(Qt::Key_F2);
    EXPECT_EQ(g.EditMode(), 1);
    Taste(Qt::Key_Return);
    EXPECT_EQ(dirty, 1);
    // EndEdit commits at once: the event has fired when it returns.
    Tippen("7");
    g.EndEdit();
    EXPECT_EQ(dirty, 2);
    EXPECT_EQ(g.EditMode(), 0);
    EXPECT_EQ(g.CellText(1, 3), "[7]");
    g.EndEdit();
    EXPECT_EQ(dirty, 2);
    // A click into another row commits the edit while its own row is still current.
    Tippen("5");
    const QRect zelle = g.visualRect(g.model()->index(1, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, zelle.center());
    EXPECT_EQ(dirty, 3);
    EXPECT_EQ(g.CellText(1, 3), "[5]");
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(zeileBeimEreignis, (std::vector<int>{1, 1, 1}));
    // The fee column cannot be edited.
    g.Col(5);
    Tippen("1");
    EXPECT_EQ(g.EditMode(), 0);
    EXPECT_EQ(dirty, 3);
}

TEST(Grid, KeyDownComesFirstAndCanSwallowTab) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    g.Rows(2);
    std::vector<std::pair<int16_t, int16_t>> tasten;
    bool schlucken = true;
    g.KeyDown = [&](int16_t& KeyCode, int16_t& Shift) {
        tasten.emplace_back(KeyCode, Shift);
        if (schlucken && KeyCode == ui::vbKeyTab) KeyCode = 0;
    };
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(2);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.Col(), 2);  // swallowed: the grid did not move
    Taste(Qt::Key_Right);
    EXPECT_EQ(g.Col(), 3);  // not swallowed: the grid moved
    // Also while a cell is edited, the grid's KeyDown sees the key before the editor.
    Tippen("4");
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.EditMode(), 1);
    EXPECT_EQ(g.Col(), 3);
    schlucken = false;
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.Col(), 4);
    Taste(Qt::Key_Tab, Qt::ShiftModifier);
    const std::vector<std::pair<int16_t, int16_t>> erwartet{{9, 0}, {39, 0}, {52, 0}, {9, 0}, {9, 0}, {16, 1}, {9, 1}};
    EXPECT_EQ(tasten, erwartet);
}

TEST(Grid, TabOnTheLastLineAppendsAsTheFeeFormsDoIt) {
    // The fee forms' key handler: Tab or Right in the last editable column without shift moves
    // to the next line or, on the last line, inserts one; the pending edit is committed first.
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    std::vector<std::string> protokoll;
    g.CellIsDirty = [&](int16_t& flag) {
        protokoll.push_back("dirty " + std::to_string(g.Row()) + ":" + g.Text());
        flag = 0;
    };
    g.KeyDown = [&](int16_t& KeyCode, int16_t& Shift) {
        if (g.Col() == 4 && Shift == 0 && (KeyCode == ui::vbKeyTab || KeyCode == ui::vbKeyRight)) {
            if (g.Row() == g.Rows()) {
                g.InsertRow(g.Row());
                g.RowHeight(g.Row(), 300);
                g.Col(1);
                g.Text("Flst.Nr. 7");
                protokoll.push_back("neu " + std::to_string(g.Row()));
            } else {
                g.Row(g.Row() + 1);
            }
            g.EditMode(1);
            KeyCode = 0;
        }
    };
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(4);
    Tippen("500");
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.CellText(1, 4), "500");
    EXPECT_EQ(g.CellText(2, 1), "Flst.Nr. 7");
    EXPECT_EQ(g.EditMode(), 1);
    EXPECT_EQ(protokoll, (std::vector<std::string>{"dirty 1:500", "neu 2"}));
}

TEST(Grid, RowAndColumnEventsFireForUserMovesBeforeTheCellMoves) {
    Gridform f;
    ui::Grid& g = f.GridGebühren1;
    g.Rows(3);
    std::vector<std::string> ereignisse;
    auto hier = [&] { return std::to_string(g.Row()) + "," + std::to_string(g.Col()); };
    g.RowChanged = [&](int32_t row) { ereignisse.push_back("Row " + std::to_string(row) + " at " + hier()); };
    g.ColChanged = [&](int32_t col) { ereignisse.push_back("Col " + std::to_string(col) + " at " + hier()); };
    g.CellEntered = [&](int32_t row, int32_t col) {
        ereignisse.push_back("Entered " + std::to_string(row) + "," + std::to_string(col) + " at " + hier());
    };
    // Moves by code fire nothing.
    g.Row(2);
    g.Col(2);
    g.InsertRow(3);
    g.DeleteRow(4);
    g.SelectRow(1);
    EXPECT_TRUE(ereignisse.empty());
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(1);
    Taste(Qt::Key_Right);
    Taste(Qt::Key_Down);
    const QRect zelle = g.visualRect(g.model()->index(2, 3));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, zelle.center());
    const std::vector<std::string> erwartet{
        "Col 2 at 1,1", "Entered 1,2 at 1,2", "Row 2 at 1,2", "Entered 2,2 at 2,2",
        "Row 3 at 2,2", "Col 4 at 2,2",       "Entered 3,4 at 3,4",
    };
    EXPECT_EQ(ereignisse, erwartet);
}

// A grid between two controls of its form, and a chooser that CellEntered may give the focus to.
class Zwischenform : public Gridform {
public:
    Zwischenform() : vorher(this, "cmdVorher"), nachher(this, "cmdNachher"), auswahl(this, "cboAuswahl") {
        vorher.Move(360, 4500, 1335, 375);
        nachher.Move(1800, 4500, 1335, 375);
        auswahl.Move(3240, 4500, 1335, 315);
        vorher.TabIndex(0);
        GridGebühren1.TabIndex(1);
        nachher.TabIndex(2);
        auswahl.TabIndex(3);
    }
    ui::CommandButton vorher, nachher;
    ui::ComboBox auswahl;
};

QWidget* Fokus() { return QApplication::focusWidget(); }

// Tab out of an open editor moves on and opens the next cell's editor, so a typist goes on typing;
// when entering the cell gave the focus to another control, that control keeps it.
TEST(Grid, TabOutOfAnEditOpensTheNextCellUnlessEnteringItGaveTheFocusAway) {
    Zwischenform f;
    ui::Grid& g = f.GridGebühren1;
    int dirty = 0;
    g.CellIsDirty = [&](int16_t& flag) {
        ++dirty;
        flag = 0;
    };
    bool abgeben = false;
    g.CellEntered = [&](int32_t, int32_t col) {
        if (abgeben && col == 2) f.auswahl.SetFocus();
    };
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(1);
    Tippen("Flst");
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.CellText(1, 1), "Flst");
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.EditMode(), 1);
    Tippen("12");
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g.CellText(1, 2), "12");
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.EditMode(), 1);
    EXPECT_EQ(dirty, 2);

    abgeben = true;
    Tippen("Flst.Nr. 3");
    Taste(Qt::Key_Tab);
    EXPECT_EQ(dirty, 3);
    EXPECT_EQ(g.CellText(1, 1), "Flst.Nr. 3");
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.EditMode(), 0);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.auswahl));
    // The same from the cell after it, backwards.
    g.SetFocus();
    g.Col(3);
    Tippen("7");
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g.CellText(1, 3), "7");
    EXPECT_EQ(g.EditMode(), 0);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.auswahl));
}

// Tab belongs to the cells; Ctrl+Tab and Ctrl+Shift+Tab take the focus to the form's next and
// previous control, after KeyDown has seen them and with the edit committed.
TEST(Grid, CtrlTabLeavesTheGridForTheNextAndPreviousControl) {
    Zwischenform f;
    ui::Grid& g = f.GridGebühren1;
    std::vector<std::string> protokoll;
    bool schlucken = false;
    g.KeyDown = [&](int16_t& KeyCode, int16_t& Shift) {
        if (KeyCode != ui::vbKeyTab) return;
        protokoll.push_back("KeyDown " + std::to_string(Shift));
        if (schlucken) KeyCode = 0;
    };
    g.CellIsDirty = [&](int16_t& flag) {
        protokoll.push_back("dirty " + g.Text());
        flag = 0;
    };
    Aktivieren(f);
    g.setFocus();
    g.Row(1);
    g.Col(1);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&g));
    Tippen("500");
    Taste(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Fokus(), static_cast<QWidget*>(&f.nachher));
    EXPECT_EQ(g.EditMode(), 0);
    EXPECT_EQ(g.CellText(1, 2), "500");
    EXPECT_EQ(g.Col(), 2) << "the grid's cursor stays where it was";
    // Back with Shift+Tab, then out the other way.
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&g));
    Taste(Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Fokus(), static_cast<QWidget*>(&f.vorher));
    Taste(Qt::Key_Tab);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&g));
    // A KeyDown that swallows the key keeps the focus in the grid.
    schlucken = true;
    Taste(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&g));
    // The edit is committed after KeyDown has seen Ctrl+Tab.
    const std::vector<std::string> soll{"KeyDown 0", "KeyDown 2", "dirty 500", "KeyDown 3", "KeyDown 2"};
    EXPECT_EQ(protokoll, soll);
}

// What code sees of a grid: rows, current cell, every text, the row heights.
std::string Zustand(const ui::Grid& g) {
    std::string z = std::to_string(g.Rows()) + " rows, at " + std::to_string(g.Row()) + "," + std::to_string(g.Col()) + ":";
    for (int r = 1; r <= g.Rows(); ++r) {
        z += " [" + std::to_string(g.RowHeight(r));
        for (int c = 1; c <= g.Cols(); ++c) z += "|" + g.CellText(r, c);
        z += "]";
    }
    return z;
}

TEST(Grid, ABatchChangesNothingButWhenTheViewCatchesUp) {
    // The same calls on two grids, one of them in a batch, leave the same grid after every call;
    // calls that work with the view's own cursor or selection (delete, select, Rows) come between
    // the cheap ones (moves, texts, inserts).
    const std::vector<std::function<void(ui::Grid&)>> schritte{
        [](ui::Grid& g) { g.InsertRow(g.Row()); },
        [](ui::Grid& g) { g.RowHeight(g.Row(), 450); },
        [](ui::Grid& g) { g.Col(2); },
        [](ui::Grid& g) { g.Text(Variant(2.5)); },
        [](ui::Grid& g) { g.Row(1); },
        [](ui::Grid& g) { g.InsertRow(g.Row()); },
        [](ui::Grid& g) { g.Text("zwischen"); },
        [](ui::Grid& g) { g.CellText(3, 5, "fünf"); },
        [](ui::Grid& g) { g.InsertRow(g.Rows()); },
        [](ui::Grid& g) { g.Col(1); },
        [](ui::Grid& g) { g.Text("unten"); },
        [](ui::Grid& g) { g.DeleteRow(2); },
        [](ui::Grid& g) { g.Text("nach dem Löschen"); },
        [](ui::Grid& g) { g.SelectRow(1); },
        [](ui::Grid& g) { g.Col(4); },
        [](ui::Grid& g) { g.Rows(6); },
        [](ui::Grid& g) { g.Row(6); },
        [](ui::Grid& g) { g.InsertRow(g.Row()); },
        [](ui::Grid& g) { g.Text("zuletzt"); },
    };
    Gridform ohne, mit;
    ohne.Show();
    mit.Show();
    ui::Grid& a = ohne.GridGebühren1;
    ui::Grid& b = mit.GridGebühren1;
    int ereignisse = 0;
    b.RowChanged = [&](int32_t) { ++ereignisse; };
    b.ColChanged = [&](int32_t) { ++ereignisse; };
    b.CellEntered = [&](int32_t, int32_t) { ++ereignisse; };
    b.CellIsDirty = [&](int16_t&) { ++ereignisse; };
    b.StapelBeginnen();
    b.StapelBeginnen();  // nested: only the outer end counts
    EXPECT_FALSE(b.updatesEnabled());
    for (size_t i = 0; i < schritte.size(); ++i) {
        schritte[i](a);
        schritte[i](b);
        ASSERT_EQ(Zustand(b), Zustand(a)) << "after step " << i + 1;
    }
    b.StapelBeenden();
    EXPECT_TRUE(b.ImStapel());
    EXPECT_FALSE(b.updatesEnabled());
    b.StapelBeenden();
    EXPECT_FALSE(b.ImStapel());
    EXPECT_TRUE(b.updatesEnabled());
    EXPECT_EQ(ereignisse, 0);
    // Now the view has caught up: its cursor, its selection and its rows' places are the same.
    EXPECT_EQ(Zustand(b), Zustand(a));
    EXPECT_EQ(b.currentIndex(), b.model()->index(a.Row() - 1, a.Col() - 1));
    const auto auswahl = [](const ui::Grid& g) {
        std::vector<std::pair<int, int>> zellen;
        for (const QModelIndex& i : g.selectionModel()->selectedIndexes()) zellen.emplace_back(i.row(), i.column());
        return zellen;
    };
    EXPECT_EQ(auswahl(b), auswahl(a));
    EXPECT_EQ(b.SelectedCount(), a.SelectedCount());
    for (int r = 1; r <= a.Rows(); ++r) EXPECT_EQ(b.RowTop(r), a.RowTop(r)) << r;
    EXPECT_EQ(b.item(b.Rows() - 1, 4)->flags() & Qt::ItemIsEditable, 0);  // new rows keep the column's settings
    // A grid that was not painting before the batch is not painting after it.
    b.setUpdatesEnabled(false);
    b.StapelBeginnen();
    b.StapelBeenden();
    EXPECT_FALSE(b.updatesEnabled());
    b.StapelBeenden();  // one end too many changes nothing
    EXPECT_FALSE(b.ImStapel());
}

}  // namespace

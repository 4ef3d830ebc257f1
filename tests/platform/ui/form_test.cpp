// The form base: life cycle, close button, modal show, key preview, MDI hosting, the event boundary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "platform/ui/Form.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/Steuerelemente.h"
#include "platform/ui/System.h"
#include "runtime/Laufzeitfehler.h"
#include "uitest.h"

using namespace flavo;
using namespace flavo::test::ui;

namespace {

class Testform : public ui::Form {
public:
    // Both buttons get this form as their owner. Positions are in twips at 15 per pixel, so cmdB's
    // 1650, 150, 1335, 375 become the pixel rectangle 110, 10, 89, 25.
    Testform() : Form("frmTest"), cmdA(this, "cmdA"), cmdB(this, "cmdB") {
        ScaleWidth(4500);
        ScaleHeight(3000);
        cmdA.Move(150, 150, 1335, 375);
        cmdB.Move(1650, 150, 1335, 375);
    }
    ui::CommandButton cmdA;
    ui::CommandButton cmdB;
    // Count the Form_Load and Form_Unload calls. abbrechen is handed back as Cancel, and any
    // nonzero value keeps the form loaded.
    int geladen = 0, entladen = 0;
    int16_t abbrechen = 0;
    std::vector<std::pair<int16_t, int16_t>> tasten;
    bool schlucken = false;

protected:
    void Form_Load() override { ++geladen; }
    void Form_Unload(int16_t& Cancel) override {
        ++entladen;
        Cancel = abbrechen;
    }
    void Form_KeyDown(int16_t& KeyCode, int16_t& Shift) override {
        tasten.emplace_back(KeyCode, Shift);
        // Setting KeyCode to 0 swallows the key, so the focused control never gets it.
        if (schlucken) KeyCode = 0;
    }
};

TEST(Form, ClientAndOuterSizesInTwips) {
    Testform f;
    EXPECT_FLOAT_EQ(f.ScaleWidth(), 4500);
    EXPECT_FLOAT_EQ(f.ScaleHeight(), 3000);
    // Width and Height are the client size plus the frame constants RahmenBreite and RahmenHöhe.
    EXPECT_FLOAT_EQ(f.Width(), 4500 + ui::Form::RahmenBreite);
    EXPECT_FLOAT_EQ(f.Height(), 3000 + ui::Form::RahmenHöhe);
    f.Height(3555);
    EXPECT_FLOAT_EQ(f.Height(), 3555);
    // An outer Height of 3555 twips minus the 360 frame leaves 3195, and 3195 / 15 gives a client
    // height of 213 pixels for the widget.
    EXPECT_EQ(f.height(), (3555 - 360) / 15);
    f.Top(1500);
    f.Left(300);
    EXPECT_FLOAT_EQ(f.Top(), 1500);
    EXPECT_FLOAT_EQ(f.Left(), 300);
    EXPECT_FLOAT_EQ(f.cmdB.Left(), 1650);
    EXPECT_EQ(f.cmdB.geometry(), QRect(110, 10, 89, 25));
    // 3 lies outside the accepted window states and raises Laufzeitfehler.
    EXPECT_THROW(f.WindowState(3), Laufzeitfehler);
}

TEST(Form, CloseButtonUnloadsUnlessCancelled) {
    Testform f;
    f.Show();
    EXPECT_EQ(f.geladen, 1);
    f.abbrechen = 1;
    // A cancelled close returns false and the form stays loaded and visible. Form_Unload still
    // ran, which is why entladen reaches 2 after the second close.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.Visible());
    f.abbrechen = 0;
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.Loaded());
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.entladen, 2);
    f.Show();  // loads again
    EXPECT_EQ(f.geladen, 2);
    // Hide() only hides: the form stays loaded, and only Unload() runs Form_Unload a third time.
    f.Hide();
    EXPECT_TRUE(f.Loaded());
    f.Unload();
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(f.entladen, 3);
}

TEST(Form, ModalShowReturnsWhenHiddenOrUnloaded) {
    Isolieren();
    for (bool entladen : {false, true}) {
        Testform f;
        f.cmdA.Click = [&] {
            if (entladen)
                f.Unload();
            else
                f.Hide();
        };
        int gesehen = 0;
        // The watcher has to be set before Show(vbModal), because that call returns only once the
        // click has hidden or unloaded the form.
        ui::Form::SetzeModalBeobachter([&](ui::Form& modal) {
            ++gesehen;
            EXPECT_EQ(&modal, &f);
            EXPECT_TRUE(f.isModal());
            QTest::mouseClick(&f.cmdA, Qt::LeftButton);
        });
        f.Show(ui::vbModal);
        ui::Form::SetzeModalBeobachter(nullptr);
        EXPECT_EQ(gesehen, 1);
        EXPECT_FALSE(f.Visible());
        EXPECT_EQ(f.Loaded(), !entladen);
        EXPECT_FALSE(f.isModal());
    }
}

TEST(Form, KeyPreviewSeesKeysBeforeTheControlAndCanSwallowThem) {
    Testform f;
    f.KeyPreview(true);
    Aktivieren(f);
    f.cmdA.setFocus();
    int klicks = 0;
    f.cmdA.Click = [&] { ++klicks; };
    Taste(Qt::Key_F1);
    Taste(Qt::Key_Tab);
    Taste(Qt::Key_Right, Qt::ShiftModifier);
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    Taste(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // The modifier keys themselves arrive too, as they are pressed.
    const std::vector<std::pair<int16_t, int16_t>> erwartet{{112, 0}, {9, 0}, {16, 1}, {39, 1}, {16, 1},
                                                           {9, 1},   {17, 2}, {18, 6}, {65, 6}};
    EXPECT_EQ(f.tasten, erwartet);
    // The Tab went on to the control: the focus moved. A swallowed Space never clicks.
    f.cmdA.setFocus();
    f.schlucken = true;
    // With schlucken set, neither Space nor Tab reaches cmdA: there is no click and the focus
    // stays put.
    Taste(Qt::Key_Space);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(klicks, 0);
    EXPECT_EQ(QApplication::focusWidget(), &f.cmdA);
    f.schlucken = false;
    Taste(Qt::Key_Space);
    EXPECT_EQ(klicks, 1);
}

TEST(Form, FailureEscapingAHandlerIsLoggedAtTheBoundary) {
    Isolieren();
    Testform f;
    // Each exception escaping a handler, whether Laufzeitfehler or std::runtime_error, is caught
    // at the event boundary. It becomes one logged block whose place names the form, the control
    // and the event.
    f.cmdA.Click = [] { throw Laufzeitfehler(13); };
    f.cmdB.Click = [] { throw std::runtime_error("kaputt"); };
    Aktivieren(f);
    QTest::mouseClick(&f.cmdA, Qt::LeftButton);
    QTest::mouseClick(&f.cmdB, Qt::LeftButton);
    EXPECT_EQ(Blöcke(), 2);
    EXPECT_NE(Protokoll().find("Error 13"), std::string::npos);
    EXPECT_NE(Protokoll().find("Ort  : frmTest.cmdA_Click"), std::string::npos);
    EXPECT_NE(Protokoll().find("Ort  : frmTest.cmdB_Click"), std::string::npos);
}

TEST(Form, GotFocusAndLostFocusFollowTheControls) {
    Testform f;
    std::vector<std::string> ereignisse;
    f.cmdA.GotFocus = [&] { ereignisse.push_back("A+"); };
    f.cmdA.LostFocus = [&] {
        ereignisse.push_back("A-");
        // the new control has the focus when the old one hears of it
        EXPECT_EQ(f.ActiveControl(), &f.cmdB);
    };
    f.cmdB.GotFocus = [&] { ereignisse.push_back("B+"); };
    Aktivieren(f);
    f.cmdA.SetFocus();
    f.cmdB.SetFocus();
    EXPECT_EQ(ereignisse, (std::vector<std::string>{"A+", "A-", "B+"}));
    f.cmdB.Visible(false);
    // SetFocus on a control that is not visible raises Laufzeitfehler.
    EXPECT_THROW(f.cmdB.SetFocus(), Laufzeitfehler);
}

TEST(Form, SetParentMakesTheFormAnMdiChildWithARaisedEdge) {
    QMdiArea bereich;
    bereich.resize(800, 600);
    Aktivieren(bereich);
    const int32_t hWndMDI = ui::FensterHandle(&bereich);
    EXPECT_EQ(ui::FensterAusHandle(hWndMDI), &bereich);
    {
        Testform f;
        f.Show();
        f.Top(300);
        f.Left(450);
        // SetParent with the area's handle hosts the form as an MDI sub-window.
        ui::SetParent(f.hWnd(), hWndMDI);
        // SetWindowLongA returns the previous extended style: 0 the first time, then the 0x140
        // just set.
        EXPECT_EQ(ui::SetWindowLongA(f.hWnd(), ui::GWL_EXSTYLE, ui::WS_EX_MDICHILD | ui::WS_EX_WINDOWEDGE), 0);
        EXPECT_EQ(f.ErweiterterStil(), 0x140);
        EXPECT_EQ(ui::SetWindowLongA(f.hWnd(), ui::GWL_EXSTYLE, 0x140), 0x140);
        ASSERT_EQ(bereich.subWindowList().size(), 1);
        QMdiSubWindow* sub = bereich.subWindowList().front();
        EXPECT_EQ(sub->widget(), &f);
        EXPECT_TRUE(sub->isVisible());
        // 4500 by 3000 twips at 15 per pixel gives 300 by 200 pixels. Top and Left are still
        // reported in twips as set before hosting.
        EXPECT_EQ(f.size(), QSize(300, 200));  // the designed client area inside the sub-window's frame
        EXPECT_FLOAT_EQ(f.Top(), 300);
        EXPECT_FLOAT_EQ(f.Left(), 450);
        f.WindowState(ui::vbMaximized);
        EXPECT_EQ(f.WindowState(), ui::vbMaximized);
        f.WindowState(ui::vbNormal);
        // Closing the sub-window unloads the form and takes it out of the area.
        EXPECT_TRUE(sub->close());
        EXPECT_FALSE(f.Loaded());
        // The closed sub-window leaves the area's list only once deferred deletions have been
        // processed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bereich.subWindowList().isEmpty());
        // The form was taken out of the sub-window before it was deleted, so the form object
        // survives and can be hosted again.
        EXPECT_EQ(f.parentWidget(), nullptr);
        // Loading again and hosting again works as the first time; Unload by code leaves the area too.
        f.Show();
        ui::SetParent(f.hWnd(), hWndMDI);
        EXPECT_EQ(bereich.subWindowList().size(), 1);
        f.Unload();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bereich.subWindowList().isEmpty());
    }
    // A handle that maps to no window gives 0, and so does a window that is not a form.
    EXPECT_EQ(ui::SetParent(0x7FFF0000, hWndMDI), 0);
    EXPECT_EQ(ui::SetWindowLongA(hWndMDI, ui::GWL_EXSTYLE, 0x140), 0);  // not a form
}

TEST(Form, AFormHostedFromItsOwnLoadShowsInsideTheArea) {
    // As the fee forms do it: the last step of Form_Load makes the still hidden form a child.
    class Kindform : public Testform {
    public:
        int32_t bereich = 0;

    protected:
        // This Form_Load does not count loads; it hosts the still hidden form and sets its style.
        // The form must still show inside the area at 0, 0 with its designed size.
        void Form_Load() override {
            ui::SetParent(hWnd(), bereich);
            ui::SetWindowLongA(hWnd(), ui::GWL_EXSTYLE, 0x140);
        }
    };
    QMdiArea bereich;
    bereich.resize(800, 600);
    Aktivieren(bereich);
    Kindform f;
    f.bereich = ui::FensterHandle(&bereich);
    f.Show();
    ASSERT_EQ(bereich.subWindowList().size(), 1);
    EXPECT_TRUE(bereich.subWindowList().front()->isVisible());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.cmdA.isVisible());
    EXPECT_EQ(f.size(), QSize(300, 200));
    EXPECT_FLOAT_EQ(f.Top(), 0);
    EXPECT_FLOAT_EQ(f.Left(), 0);
}

TEST(Form, DeletingTheHostsAreaLeavesTheFormAlive) {
    Testform f;
    {
        QMdiArea bereich;
        f.Show();
        ui::SetParent(f.hWnd(), ui::FensterHandle(&bereich));
        ASSERT_EQ(bereich.subWindowList().size(), 1);
    }
    // Destroying the area detaches and unloads the form rather than deleting it, so Show() can
    // load it again.
    EXPECT_EQ(f.parentWidget(), nullptr);
    EXPECT_FALSE(f.Loaded());
    f.Show();
    EXPECT_TRUE(f.Visible());
}

TEST(Form, MousePointerHourglassAndBack) {
    ui::Screen::MousePointer(ui::vbHourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A second hourglass call does not stack: one vbDefault removes the override cursor, and
    // MousePointer() reads 0 afterwards.
    ui::Screen::MousePointer(ui::vbHourglass);
    ui::Screen::MousePointer(ui::vbDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
}

}  // namespace

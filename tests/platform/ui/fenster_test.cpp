// Window positions per user, the message-box wrapper and the help opener.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "platform/ui/Dialoge.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/System.h"
#include "shared/G_Funktionen.h"
#include "testsupport.h"
#include "uitest.h"

using namespace flavo;
using namespace flavo::test::ui;

namespace {

// A dialog that keeps its place as the table-choice dialog does: restored on load, saved on unload.
class Dialog : public ui::Form {
public:
    // The client size and the position set here, in twips, are what the dialog keeps when nothing
    // usable is stored. The test with a Top that is no number expects 2400 back from here.
    Dialog() : Form("G_frmTabelle") {
        ScaleWidth(4245);
        ScaleHeight(3855);
        Top(2400);
        Left(3000);
    }

protected:
    // Both Unload() and the window's close button go through Form_Unload, so either way of closing
    // stores the place. Show() runs Form_Load, which restores it.
    void Form_Load() override { GetWindowReg(*this); }
    void Form_Unload(int16_t&) override { SetWindowReg(*this); }
};

// Reads one stored value of the dialog's section, giving "-" when the key is absent, so a missing
// key never looks like a stored empty text.
std::string Wert(const char* schlüssel) { return ui::GetSetting("WynBrexal", "G_frmTabelle", schlüssel, "-"); }

// A host's main window: a menu bar over an MDI area, or over a plain client area.
struct Gastgeber {
    // The menu is added before the central widget is set, so the client area starts below the menu
    // bar; the first test asserts this before it relies on it.
    explicit Gastgeber(bool mitMdi, QSize größe) {
        fenster.menuBar()->addMenu(QStringLiteral("&Datei"));
        if (mitMdi) mdi = new QMdiArea;
        fenster.setCentralWidget(mdi ? static_cast<QWidget*>(mdi) : new QWidget);
        fenster.setGeometry(QRect(QPoint(30, 40), größe));
        Aktivieren(fenster);
    }
    // The central widget's rectangle in global screen pixels, the same frame as the dialog's
    // Left/Top once they are turned into pixels.
    QRect Fläche() const {
        QWidget* innen = fenster.centralWidget();
        return {innen->mapToGlobal(QPoint(0, 0)), innen->size()};
    }
    QMainWindow fenster;
    QMdiArea* mdi = nullptr;
};

// Never placed by this user, a dialog opens in the normal state centred over the host's MDI area
// (or its client area below the menu), never above it: not in the screen's corner over the menu.
TEST(Fensterposition, FirstOpeningIsCentredOverTheOwnerBelowItsMenu) {
    // höherAlsFläche marks the case where the host's area is lower than the dialog; then only top
    // alignment can hold, not vertical centring.
    struct Fall {
        const char* name;
        bool mitMdi;
        QSize größe;
        bool höherAlsFläche;
    };
    for (const Fall& fall : {Fall{"MDI area", true, {700, 520}, false}, Fall{"client area", false, {700, 520}, false},
                             Fall{"dialog taller than the area", true, {700, 220}, true}}) {
        SCOPED_TRACE(fall.name);
        Isolieren();
        Gastgeber gast(fall.mitMdi, fall.größe);
        const QRect fläche = gast.Fläche();
        // Unless the area starts below the menu bar's top, centring over the area could not be
        // told apart from centring over the whole window.
        ASSERT_GT(fläche.top(), gast.fenster.menuBar()->mapToGlobal(QPoint(0, 0)).y());
        Dialog d;
        d.Show();
        EXPECT_EQ(d.WindowState(), ui::vbNormal);
        // Left, Top, Width and Height are outer values in twips; ui::Pixel brings them to pixels,
        // and the checks allow 1 pixel for rounding.
        const QRect außen(ui::Pixel(d.Left()), ui::Pixel(d.Top()), ui::Pixel(d.Width()), ui::Pixel(d.Height()));
        EXPECT_LE(std::abs(außen.center().x() - fläche.center().x()), 1);
        if (fall.höherAlsFläche)
            EXPECT_EQ(außen.top(), fläche.top());
        else
            EXPECT_LE(std::abs(außen.center().y() - fläche.center().y()), 1);
        EXPECT_GE(außen.top(), fläche.top());
        EXPECT_EQ(Blöcke(), 0);
        d.Unload();
    }
}

TEST(Fensterposition, ClosedMaximisedStoresTwoAndKeepsTheLastNormalPosition) {
    Isolieren();
    flavo::test::Deutsch();
    {
        Dialog d;
        d.Show();
        d.Top(600);
        d.Left(915);
        // close() returns true because Form_Unload left Cancel alone, and SetWindowReg has written
        // State, Top and Left by then.
        EXPECT_TRUE(d.close());  // the window's close button
        EXPECT_EQ(Wert("State"), "0");
        EXPECT_EQ(Wert("Top"), "600");
        EXPECT_EQ(Wert("Left"), "915");
    }
    {
        Dialog d;
        d.Show();
        EXPECT_FLOAT_EQ(d.Top(), 600);
        EXPECT_FLOAT_EQ(d.Left(), 915);
        d.WindowState(ui::vbMaximized);
        EXPECT_TRUE(d.close());
        // A maximised close stores State "2" but still stores the last normal Top and Left, 600
        // and 915.
        EXPECT_EQ(Wert("State"), "2");
        EXPECT_EQ(Wert("Top"), "600");
        EXPECT_EQ(Wert("Left"), "915");
    }
    {
        Dialog d;
        d.Show();
        // The third opening comes back maximised from State "2". Setting it normal before Unload
        // makes the stored state "0" again.
        EXPECT_EQ(d.WindowState(), ui::vbMaximized);
        d.WindowState(ui::vbNormal);
        d.Unload();
    }
    EXPECT_EQ(Wert("State"), "0");
    EXPECT_EQ(Blöcke(), 0);
}

TEST(Fensterposition, AStoredTopThatIsNoNumberLogsOneBlockAndLeftIsStillRestored) {
    Isolieren();
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Top", "abc");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Left", "450");
    Dialog d;
    d.Show();
    // The stored Top cannot be read, so the form's own 2400 stays, while Left 450 is still
    // applied. The log names GetWindowReg and a line within it.
    EXPECT_FLOAT_EQ(d.Top(), 2400);  // where the form put it
    EXPECT_FLOAT_EQ(d.Left(), 450);
    EXPECT_EQ(Blöcke(), 1);
    EXPECT_NE(Protokoll().find("Error 13"), std::string::npos);
    EXPECT_NE(Protokoll().find("Zeile: 130"), std::string::npos);
    EXPECT_NE(Protokoll().find("Ort  : G_Funktionen.GetWindowReg"), std::string::npos);
}

TEST(Fensterposition, AStoredStateThatIsNoNumberStillRestoresThePosition) {
    Isolieren();
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "State", "groß");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Top", "300");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Left", "150");
    Dialog d;
    d.Show();
    // A State that is no number leaves the dialog normal and logs one block, yet Top and Left are
    // still restored.
    EXPECT_EQ(d.WindowState(), ui::vbNormal);
    EXPECT_FLOAT_EQ(d.Top(), 300);
    EXPECT_FLOAT_EQ(d.Left(), 150);
    EXPECT_EQ(Blöcke(), 1);
    EXPECT_NE(Protokoll().find("Zeile: 110"), std::string::npos);
}

// The button that the watcher clicks, paired with the result MsgBox must return for it.
struct Antwort {
    QMessageBox::StandardButton knopf;
    int32_t ergebnis;
};

TEST(MsgBox, QuestionReturnsSixForYesAndSevenForNo) {
    Isolieren();
    for (const Antwort& a : {Antwort{QMessageBox::Yes, 6}, Antwort{QMessageBox::No, 7}}) {
        QString text;
        QMessageBox::Icon symbol = QMessageBox::NoIcon;
        QMessageBox::StandardButtons knöpfe;
        // The watcher gets each box as it is shown: it records text, icon and buttons, then
        // answers by clicking the case's button. Style 36 must give a question icon with Yes and
        // No.
        ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
            text = box.text();
            symbol = box.icon();
            knöpfe = box.standardButtons();
            QTest::mouseClick(box.button(a.knopf), Qt::LeftButton);
        });
        EXPECT_EQ(MsgBox("Zeile löschen?", 36, "", "", 0, 0, "", -2, 0, nullptr), a.ergebnis);
        EXPECT_EQ(text, QStringLiteral("Zeile löschen?"));
        EXPECT_EQ(symbol, QMessageBox::Question);
        EXPECT_EQ(knöpfe, QMessageBox::Yes | QMessageBox::No);
    }
    // An OK box; Escape answers it as OK.
    ui::SetzeMeldungsBeobachter([](QMessageBox& box) {
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    // Style 0 gives a lone OK button, and Escape answers it with 1.
    EXPECT_EQ(MsgBox("Tabellenblatt konnte nicht geöffnet werden", 0, "", "", 0, 0, "", -2, 0, nullptr), 1);
    // Clearing the watcher keeps its lambda from answering message boxes outside this test.
    ui::SetzeMeldungsBeobachter(nullptr);
    EXPECT_EQ(Blöcke(), 0);
}

TEST(MsgBox, WithoutTheDialogClassFourBlocksAreLoggedAndTheResultIsNoYes) {
    Isolieren();
    // Availability is restored right after the call, so only this one MsgBox runs without the
    // dialog class. It returns 0 and logs four blocks.
    ui::SetzeMeldungsDialogVerfügbar(false);
    const int32_t ergebnis = MsgBox("Zeile löschen?", 36, "", "", 0, 0, "", -2, 0, nullptr);
    ui::SetzeMeldungsDialogVerfügbar(true);
    EXPECT_EQ(ergebnis, 0);
    EXPECT_EQ(Blöcke(), 4);
    EXPECT_NE(Protokoll().find("Error 429"), std::string::npos);
    EXPECT_NE(Protokoll().find("Error 91"), std::string::npos);
}

TEST(Hilfe, OpensTheHelpFileAtTheTopicOrItsStartPage) {
    std::vector<std::pair<std::string, std::string>> geöffnet;
    ui::SetzeHilfeBeobachter([&](const std::string& datei, const std::string& thema) { geöffnet.emplace_back(datei, thema); });
    HTMLHelp_ShowTopic("Fehlermeldungen.htm");
    HTMLHelp_ShowTopic("");
    ui::SetzeHilfeBeobachter(nullptr);
    // The help file is WynHelp.chm in the Hilfe folder under KomponentenOrdner(). An empty topic
    // is passed on as empty, which opens the start page.
    const std::string datei = (KomponentenOrdner() / "Hilfe" / "WynHelp.chm").string();
    EXPECT_EQ(geöffnet, (std::vector<std::pair<std::string, std::string>>{{datei, "Fehlermeldungen.htm"}, {datei, ""}}));
    EXPECT_EQ(KomponentenOrdner(), flavo::test::BuildDir() / "lib");
}

}  // namespace

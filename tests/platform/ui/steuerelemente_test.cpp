// The controls, the image list, the settings store and the file-open dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/ui/Dialoge.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Form.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Steuerelemente.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"
#include "uitest.h"

using namespace flavo;
using namespace flavo::test::ui;

namespace {

using test::Fehlernummer;

// A form with a two-digit mask box and a command button, shared by the MaskEdBox tests; the button
// gives the focus a place to start, so a Tab can carry it into the box.
class Maskenform : public ui::Form {
public:
    // The mask "##" with a space as prompt character is what the tests below rely on: an empty box
    // reads as two spaces, and each position takes one digit.
    Maskenform() : Form("frmMaske"), msk(this, "msk"), cmd(this, "cmd") {
        ScaleWidth(3000);
        ScaleHeight(1500);
        msk.Move(150, 150, 495, 315);
        msk.Mask("##");
        msk.PromptChar(" ");
        cmd.Move(150, 600, 1335, 375);
    }
    ui::MaskEdBox msk;
    ui::CommandButton cmd;
};

// Each case pairs an assigned text with what Text() then returns: positions left open are filled
// with the prompt character, so "5" reads "5 " and "" reads "  ". A letter, a third character or a
// comma is refused with error 380.
TEST(MaskEdBox, CodeTextKeepsPromptCharactersAndRefusesWhatDoesNotFit) {
    Maskenform f;
    EXPECT_EQ(f.msk.Text(), "  ");
    const std::pair<const char*, const char*> fälle[] = {{" 0", " 0"}, {"30", "30"}, {"5", "5 "}, {"", "  "}};
    for (const auto& [rein, raus] : fälle) {
        f.msk.Text(rein);
        EXPECT_EQ(f.msk.Text(), raus) << rein;
    }
    for (const char* falsch : {"a1", "123", "1,"})
        EXPECT_EQ(Fehlernummer([&] { f.msk.Text(falsch); }), 380) << falsch;
    // A second box with four positions shows that a text filling every position comes back
    // unchanged.
    ui::MaskEdBox bezug{&f, "mskBezug"};
    bezug.Mask("####");
    bezug.PromptChar(" ");
    bezug.Text("1000");
    EXPECT_EQ(bezug.Text(), "1000");
}

// The box starts as " 0". GotFocus selects everything, and SelLength(255) ends up as 2, the mask's
// length. The typed digits replace the selection. A third digit is refused because no position is
// left. Backspace turns the last position back into the prompt character, and a letter is refused.
TEST(MaskEdBox, TypingOverTheSelectionFiresChangeAndTheFocusEvents) {
    Maskenform f;
    f.msk.Text(" 0");
    int änderungen = 0, rein = 0, raus = 0;
    std::string beimVerlassen;
    f.msk.Change = [&] { ++änderungen; };
    f.msk.GotFocus = [&] {
        ++rein;
        f.msk.SelStart(0);
        f.msk.SelLength(255);
    };
    f.msk.LostFocus = [&] {
        ++raus;
        beimVerlassen = f.msk.Text();
    };
    // The focus sits on the button before activation, so the one Tab that follows brings it into
    // the box and fires GotFocus exactly once.
    f.cmd.setFocus();
    Aktivieren(f);
    ASSERT_EQ(QApplication::focusWidget(), &f.cmd);
    Taste(Qt::Key_Tab);  // into the box
    ASSERT_EQ(QApplication::focusWidget(), &f.msk);
    EXPECT_EQ(rein, 1);
    EXPECT_EQ(f.msk.SelStart(), 0);
    EXPECT_EQ(f.msk.SelLength(), 2);
    Tippen("45");
    EXPECT_EQ(f.msk.Text(), "45");
    Tippen("7");  // no position left
    EXPECT_EQ(f.msk.Text(), "45");
    Taste(Qt::Key_Backspace);
    EXPECT_EQ(f.msk.Text(), "4 ");
    Tippen("x");  // not a digit
    EXPECT_EQ(f.msk.Text(), "4 ");
    // Three changes: one for each accepted digit and one for Backspace. The refused "7" and "x"
    // fire no Change.
    EXPECT_EQ(änderungen, 3);
    Taste(Qt::Key_Tab);
    // LostFocus reads the text at the moment the focus leaves, so the handler sees "4 ".
    EXPECT_EQ(raus, 1);
    EXPECT_EQ(beimVerlassen, "4 ");
}

// optNeu and the five optTabelle sit directly on the form, so all six form one group: choosing one
// clears the others. A chosen option stays chosen when disabled, a click on a disabled option
// chooses nothing, and Value(false) in code leaves the group with none chosen.
TEST(OptionButton, OneChosenPerGroupAndOnlySelectableOnesByTheUser) {
    ui::Form f("frmOptionen");
    ui::OptionButton optNeu{&f, "optNeu"};
    optNeu.Caption("neuer Abrechnungspunkt");
    // A control array of five: elements 0 to 4 share the name "optTabelle" and differ by Index, so
    // element 5 raises error 340.
    ui::Steuerelementfeld<ui::OptionButton> optTabelle{&f, "optTabelle", 5};
    optNeu.Move(480, 360, 2055, 255);
    for (int16_t i = 0; i < 5; ++i) {
        optTabelle(i).Move(480, 720 + 360 * i, 2055, 255);
        optTabelle(i).Caption(std::to_string(i + 1) + ". vorhandener Eintrag");
    }
    EXPECT_EQ(optTabelle(3).Index(), 3);
    EXPECT_EQ(optTabelle(3).Name(), "optTabelle");
    EXPECT_EQ(Fehlernummer([&] { optTabelle(5).Enabled(true); }), 340);
    optTabelle(2).Value(true);
    optNeu.Value(true);
    EXPECT_FALSE(optTabelle(2).Value());
    optTabelle(2).Value(true);
    optTabelle(2).Enabled(false);  // a chosen option stays chosen when it is no longer selectable
    EXPECT_TRUE(optTabelle(2).Value());
    EXPECT_FALSE(optNeu.Value());
    f.Show();
    optTabelle(4).Enabled(false);
    // Six pixels in from the left, at half the height, hits the round button. Every option was
    // moved with the same height, so one point serves both clicks.
    const QPoint knopf(6, optNeu.height() / 2);  // on the round button itself
    QTest::mouseClick(&optTabelle(4), Qt::LeftButton, Qt::NoModifier, knopf);
    EXPECT_FALSE(optTabelle(4).Value());
    QTest::mouseClick(&optNeu, Qt::LeftButton, Qt::NoModifier, knopf);
    EXPECT_TRUE(optNeu.Value());
    EXPECT_FALSE(optTabelle(2).Value());
    optNeu.Value(false);
    EXPECT_FALSE(optNeu.Value());
}

// The keys and the choice of a group are one: Tab comes to the chosen option and goes past the
// others; the arrows move the choice with the focus, over options that cannot be chosen, round
// from the end to the start, firing Click; the keys given to an option by code go to the chosen
// one. While the chosen option cannot be chosen, the first that can takes the keys unchosen.
TEST(OptionButton, FokusUndWahlSindEinsInDerGruppe) {
    ui::Form f("frmGruppe");
    ui::CommandButton vorher{&f, "cmdVorher"};
    ui::Frame rahmen{&f, "fraGruppe"};
    // The options sit inside a frame, which makes them a group apart from the two buttons before
    // and after it. opt(1) is chosen and opt(2) disabled before the form is shown.
    ui::Steuerelementfeld<ui::OptionButton> opt{&rahmen, "opt", 4};
    ui::CommandButton nachher{&f, "cmdNachher"};
    vorher.Move(120, 120, 1200, 375);
    rahmen.Move(120, 600, 3000, 1800);
    for (int16_t i = 0; i < 4; ++i) {
        opt(i).Move(240, 240 + 360 * i, 2000, 255);
        opt(i).Caption("Option " + std::to_string(i));
    }
    nachher.Move(120, 2520, 1200, 375);
    std::string klicks;
    // Each Click appends its index, so the order of clicks can be checked as one string.
    for (int16_t i = 0; i < 4; ++i) opt(i).Click = [&klicks, i] { klicks += std::to_string(i); };
    opt(1).Value(true);
    opt(2).Enabled(false);
    ::flavo::test::ui::Aktivieren(f);
    auto fokus = [] { return QApplication::focusWidget(); };

    vorher.SetFocus();
    ::flavo::test::ui::Taste(Qt::Key_Tab);
    EXPECT_EQ(fokus(), &opt(1));
    ::flavo::test::ui::Taste(Qt::Key_Tab);
    EXPECT_EQ(fokus(), &nachher) << "Tab goes past the group's other options";
    ::flavo::test::ui::Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(fokus(), &opt(1));
    ::flavo::test::ui::Taste(Qt::Key_Down);  // over the one that cannot be chosen
    EXPECT_EQ(fokus(), &opt(3));
    EXPECT_TRUE(opt(3).Value());
    ::flavo::test::ui::Taste(Qt::Key_Down);  // round to the start
    EXPECT_EQ(fokus(), &opt(0));
    EXPECT_TRUE(opt(0).Value());
    ::flavo::test::ui::Taste(Qt::Key_Up);
    EXPECT_EQ(fokus(), &opt(3));
    EXPECT_TRUE(opt(3).Value());
    // "303": the three arrow keys fired Click on opt(3), opt(0) and opt(3); the Tab moves fired
    // none.
    EXPECT_EQ(klicks, "303");
    opt(1).Value(true);
    opt(0).SetFocus();
    EXPECT_EQ(fokus(), &opt(1)) << "the keys go to the chosen option";

    // opt(2) is chosen while it can be chosen and is then disabled. Now Tab brings the focus to
    // opt(0), the first option that can be chosen, without choosing it, and the next Down moves
    // focus and choice together to opt(1).
    opt(2).Enabled(true);
    opt(2).Value(true);
    opt(2).Enabled(false);
    vorher.SetFocus();
    ::flavo::test::ui::Taste(Qt::Key_Tab);
    EXPECT_EQ(fokus(), &opt(0));
    EXPECT_TRUE(opt(2).Value()) << "the keys alone choose nothing";
    ::flavo::test::ui::Taste(Qt::Key_Down);
    EXPECT_EQ(fokus(), &opt(1));
    EXPECT_TRUE(opt(1).Value());
}

// The CheckBox accepts 1 and refuses 2 with error 380. In the ComboBox, ListIndex copies the item
// into Text, and free text sets ListIndex to -1. With three items, index 3 raises 380 from
// ListIndex and 381 from List.
TEST(CheckBoxAndComboBox, ValuesAndItems) {
    ui::Form f("frmWerte");
    ui::CheckBox chk{&f, "chk"};
    EXPECT_EQ(chk.Value(), 0);
    chk.Value(1);
    EXPECT_EQ(chk.Value(), 1);
    EXPECT_EQ(Fehlernummer([&] { chk.Value(2); }), 380);

    ui::ComboBox cbo{&f, "ComboBox4"};
    cbo.Clear();
    for (const char* t : {"4.1.1", "4.1.2", "4.1.3"}) cbo.AddItem(t);
    cbo.ListIndex(0);
    EXPECT_EQ(cbo.Text(), "4.1.1");
    cbo.ListIndex(2);
    EXPECT_EQ(cbo.Text(), "4.1.3");
    EXPECT_EQ(cbo.ListCount(), 3);
    EXPECT_EQ(cbo.List(1), "4.1.2");
    cbo.Text(" 4.1.1");  // free text in the editable box: no item
    EXPECT_EQ(cbo.Text(), " 4.1.1");
    EXPECT_EQ(cbo.ListIndex(), -1);
    EXPECT_EQ(Fehlernummer([&] { cbo.ListIndex(3); }), 380);
    EXPECT_EQ(Fehlernummer([&] { (void)cbo.List(3); }), 381);
}

// For each key the picture must not be null and its image must differ from that of a new pixmap of
// the same size. An unknown key raises error 35601. Resource icon 9 loads, and 10 raises error
// 326. Giving a button a picture keeps its caption, including the &.
TEST(ImageList, EveryButtonKeyHasAPictureAndTheComponentAnIcon) {
    for (const char* key : {"OK", "Abbruch", "Löschen", "Dokument", "Refresh", "ExcelImport"}) {
        const QPixmap& p = ui::ImageListButton().ListImages(key).Picture();
        EXPECT_FALSE(p.isNull()) << key;
        EXPECT_NE(p.toImage(), QPixmap(p.size()).toImage()) << key;  // something is drawn
    }
    EXPECT_EQ(Fehlernummer([] { (void)ui::ImageListButton().ListImages("Speichern"); }), 35601);
    EXPECT_FALSE(ui::LoadResPicture(9, ui::vbResIcon).isNull());
    EXPECT_EQ(Fehlernummer([] { (void)ui::LoadResPicture(10, ui::vbResIcon); }), 326);
    ui::Form f("frmBild");
    ui::CommandButton cmdEnde{&f, "cmdEnde"};
    cmdEnde.Caption("&OK");
    cmdEnde.Picture(ui::ImageListButton().ListImages("OK").Picture());
    EXPECT_FALSE(cmdEnde.icon().isNull());
    EXPECT_EQ(cmdEnde.Caption(), "&OK");
}

// Isolieren points the store at a fresh folder, so values written by SaveSetting are read back
// from WynBrexal.ini under its "config" folder. A missing key or section gives the default, and
// non-ASCII keys and values come back unchanged. With the folder cleared, the file is placed under
// XDG_CONFIG_HOME in "Flavo".
TEST(Einstellungen, ValuesOutlastTheStoreObjectAndLiveInTheXdgFolder) {
    const auto ordner = Isolieren();
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Top", "0"), "0");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Top", "1234,5");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Größe", "ä/ö");
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Top"), "1234,5");
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Größe"), "ä/ö");
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmError", "Top", "leer"), "leer");
    EXPECT_TRUE(std::filesystem::exists(ordner / "config" / "WynBrexal.ini"));
    ui::DeleteSetting("WynBrexal", "G_frmTabelle", "Top");
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Top", "weg"), "weg");

    ui::SetzeEinstellungsOrdner({});
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((ordner / "xdg").string()));
    EXPECT_EQ(ui::EinstellungsDatei("WynBrexal"), ordner / "xdg" / "Flavo" / "WynBrexal.ini");
    // The variable and the folder are restored, so later settings calls in this test run still
    // write into the scratch folder.
    qunsetenv("XDG_CONFIG_HOME");
    ui::SetzeEinstellungsOrdner(ordner / "config");
}

// SetzeAntwort installs a function that ShowOpen calls with the dialog. The function sees the
// title and start folder set beforehand. When it returns true, the FileName it wrote is kept; when
// it returns false, FileName keeps its earlier value even though the function changed it.
TEST(CommonDialog, ShowOpenTakesTheChosenFileAndKeepsTheNameOnCancel) {
    ui::CommonDialog dlg;
    dlg.Filter = "Excel Daten (*.xls)|*.xls|Alle Dateien (*.*)|*.*";
    dlg.DialogTitle = "Datei mit ALB Daten auswählen";
    dlg.InitDir = "/opt/flavo";
    ui::CommonDialog gesehen;
    ui::CommonDialog::SetzeAntwort([&](ui::CommonDialog& d) {
        gesehen = d;
        d.FileName = "/daten/alb.xls";
        return true;
    });
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "/daten/alb.xls");
    EXPECT_EQ(gesehen.DialogTitle, "Datei mit ALB Daten auswählen");
    EXPECT_EQ(gesehen.InitDir, "/opt/flavo");
    ui::CommonDialog::SetzeAntwort([](ui::CommonDialog& d) {
        d.FileName = "/anders.xls";
        return false;
    });
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "/daten/alb.xls");
    // Clearing the function keeps it from answering ShowOpen calls in later tests.
    ui::CommonDialog::SetzeAntwort(nullptr);
}

}  // namespace

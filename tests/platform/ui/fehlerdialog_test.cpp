// The error dialog, and screenshots of it and of a grid for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include "platform/ui/Dialoge.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Grundlagen.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/System.h"
#include "shared/G_frmError.h"
#include "testsupport.h"
#include "uitest.h"

using namespace flavo;
using namespace flavo::test::ui;

namespace {

// Show loads the form collapsed at 3555 twips, with the detail labels starting below the client
// area. The first click on cmdDetails enlarges the form to 5640 twips; the second click leaves it
// at that height, because it does not toggle back.
TEST(G_frmError, LoadsCollapsedWithItsTextsAndDetailsEnlargeItOnce) {
    Isolieren();
    G_frmError f;
    f.Show();
    EXPECT_EQ(f.Caption(), "Problembehandlung");
    EXPECT_FLOAT_EQ(f.Height(), 3555);
    EXPECT_FLOAT_EQ(f.ScaleWidth(), 6450);
    EXPECT_EQ(f.lblText.Caption(), "In der Anwendung ist ein Problem aufgetreten:\r\n\r\n");
    EXPECT_EQ(f.lblErläuterung.Caption(),
              "Wenn das Problem öfters auftritt, informieren Sie bitte die Hotline von Morvane.\r\n"
              "Beachten Sie auch die Erläuterungen unter 'Hinweis'.\r\n");
    EXPECT_EQ(f.lblModul.Caption(), "modulname");
    EXPECT_EQ(f.lblFunktion.Caption(), "funktionsname");
    EXPECT_EQ(f.lblNr.Caption(), "fehlernummer");
    EXPECT_EQ(f.lblHinweis.Caption(), "hinweis");
    EXPECT_EQ(f.BackColor(), ui::RGB(236, 233, 216));
    EXPECT_TRUE(f.lblFehler.font().bold());
    EXPECT_FALSE(f.lblText.font().bold());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The detail area lies below the collapsed client area.
    EXPECT_GE(f.lblModul.Top(), f.ScaleHeight());
    Aktivieren(f);
    QTest::mouseClick(&f.cmdDetails, Qt::LeftButton);
    EXPECT_FLOAT_EQ(f.Height(), 5640);
    QTest::mouseClick(&f.cmdDetails, Qt::LeftButton);
    EXPECT_FLOAT_EQ(f.Height(), 5640);
    // lblHinweis may end at most 15 twips past the bottom of the enlarged client area.
    EXPECT_GT(f.ScaleHeight(), f.lblHinweis.Top() + f.lblHinweis.Height() - 15);
    // Ignorieren sets RetWert to 5 and hides the form, but the form stays loaded, so RetWert can
    // still be read after the click.
    QTest::mouseClick(&f.cmdIgnorieren, Qt::LeftButton);
    EXPECT_EQ(f.RetWert, 5);
    EXPECT_FALSE(f.Visible());
    EXPECT_TRUE(f.Loaded());
    EXPECT_EQ(Blöcke(), 0);
}

// Show applies the Top and Left saved under G_frmError. Moving the form to 3000 and closing it
// must leave the stored Top at 1500.
TEST(G_frmError, RestoresItsPositionButNeverSavesIt) {
    Isolieren();
    ui::SaveSetting("WynBrexal", "G_frmError", "Top", "1500");
    ui::SaveSetting("WynBrexal", "G_frmError", "Left", "750");
    G_frmError f;
    f.Show();
    EXPECT_FLOAT_EQ(f.Top(), 1500);
    EXPECT_FLOAT_EQ(f.Left(), 750);
    f.Top(3000);
    // close() returns true, so the close is accepted rather than refused.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmError", "Top"), "1500");
}

// Counts the key presses that reach a widget.
class Tastenzähler : public QObject {
public:
    // Counts only KeyPress events that reach the watched object.
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++n;
        // Returning false lets each key go on to the button, so the filter only watches and never
        // swallows a key.
        return false;
    }
};

// Each button in turn takes the focus and gets F1, then A. The count of 1 shows that A arrives and
// F1 does not. Each F1 still reports the help file and a topic, so three presses give three
// identical topics.
TEST(G_frmError, F1ReachesNoControlAndOpensTheTopicWhicheverHasTheFocus) {
    Isolieren();
    std::vector<std::string> themen;
    ui::SetzeHilfeBeobachter([&](const std::string& datei, const std::string& thema) {
        EXPECT_NE(datei.find("Hilfe/WynHelp.chm"), std::string::npos);
        themen.push_back(thema);
    });
    G_frmError f;
    Aktivieren(f);
    for (ui::CommandButton* knopf : {&f.cmdIgnorieren, &f.cmdDetails, &f.cmdHinweis}) {
        // A fresh counter for each button, so a key sent while one button has the focus is never
        // counted for another.
        Tastenzähler zähler;
        knopf->installEventFilter(&zähler);
        knopf->setFocus();
        Taste(Qt::Key_F1);
        Taste(Qt::Key_A);  // any other key is left alone
        knopf->removeEventFilter(&zähler);
        EXPECT_EQ(zähler.n, 1) << knopf->Name();
    }
    // The observer captures `themen` by reference, so it is cleared before that vector goes out of
    // scope.
    ui::SetzeHilfeBeobachter(nullptr);
    EXPECT_EQ(themen, (std::vector<std::string>(3, "Fehlermeldungen.htm")));
}

// The first pass uses an empty address and saves no setting, so the text must end with
// SupportAdresseStandard. Only the second pass stores an address. Reversing the order would leave
// the saved address in place for the empty case.
TEST(G_frmError, HintNamesTheLogAndTheConfiguredSupportAddress) {
    Isolieren();
    G_frmError f;
    Aktivieren(f);
    for (const char* adresse : {"", "hilfe@vermessung.example"}) {
        if (*adresse) ui::SaveSetting("WynBrexal", "Support", "Adresse", adresse);
        QString text;
        // The observer clicks OK itself, so the modal box does not block the mouseClick that
        // opened it.
        ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
            text = box.text();
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            box.button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(&f.cmdHinweis, Qt::LeftButton);
        // Reset on every pass, because the lambda captures `text`, which is local to the loop
        // body.
        ui::SetzeMeldungsBeobachter(nullptr);
        // The box shows the message's CR LF as line breaks.
        const std::string erwartet = std::string("Aufgetretene Fehler werden in der Datei 'Brex.log' im Programmverzeichnis mitgeschrieben.\n"
                                                 "Zur Beseitigung der Fehler senden Sie bitte diese Datei mit einer Beschreibung des Fehlerbilds \n"
                                                 "per e-Mail an ") +
                                     (*adresse ? adresse : SupportAdresseStandard) + ".\n";
        EXPECT_EQ(text.toStdString(), erwartet);
    }
}

// Grabs the widget into an image and writes it as a PNG under the build directory's screenshots
// folder. The folder is created first so that saving does not fail on a missing path.
void Speichern(QWidget& w, const char* name) {
    const auto ordner = flavo::test::BuildDir() / "screenshots";
    std::filesystem::create_directories(ordner);
    const QImage bild = w.grab().toImage();
    EXPECT_FALSE(bild.isNull());
    EXPECT_TRUE(bild.save(QString::fromStdString((ordner / name).string()), "PNG"));
}

TEST(Bildschirmfoto, ErrorDialogAndAGridWithThreeRows) {
    Isolieren();
    G_frmError f;
    Aktivieren(f);
    // Calls the click handler directly to expand the details. processEvents then lets the new size
    // and layout settle before the grab.
    f.cmdDetails_Click();
    QApplication::processEvents();
    Speichern(f, "G_frmError.png");

    flavo::test::Deutsch();
    ui::Form form("frmKat2");
    form.Caption("Gebäudeaufnahme nach Nr. 78.2.1");
    form.BackColor(ui::Formfarbe);
    form.Icon(ui::KomponentenIcon());
    form.ScaleWidth(8955);
    form.ScaleHeight(5700);
    ui::Grid g{&form, "GridGebühren2"};
    g.Move(360, 600, 8295, 4215);
    g.Rows(3);
    g.Cols(6);
    const char* köpfe[] = {"Flurstücksnummer", " Baukosten [€]", " Gebäudeteile", " Anteil [1/1000]", " Kosten [€]",
                           " Gebäudebeschreibung"};
    const int breiten[] = {2700, 1300, 1100, 1400, 1000, 3000};
    // Grid columns are numbered from 1, hence the `c - 1` into both arrays. Columns 1 and 6 hold
    // text and get alignment 0; the numeric columns get 1.
    for (int c = 1; c <= 6; ++c) {
        g.ColHeader(c, köpfe[c - 1]);
        g.ColWidth(c, breiten[c - 1]);
        g.ColAlignment(c, c == 1 || c == 6 ? 0 : 1);
    }
    g.ColEditable(5, false);
    const char* zeilen[3][6] = {{"Flst.Nr. 12/3", "  250.000", "   2", "1000", "  204,52", "Wohnhaus"},
                                {"Flst.Nr. 14", "   80.000", "   6", " 333", "   55,39", "Scheune mit Anbau"},
                                {"Flst.Nr. 15/1", "1.500.000", "  12", "1000", " 1227,11", "Gewerbehalle"}};
    for (int r = 1; r <= 3; ++r) {
        g.RowHeight(r, 300);
        for (int c = 1; c <= 6; ++c) g.CellText(r, c, zeilen[r - 1][c - 1]);
    }
    // Makes row 2, column 2 the current cell, so the screenshot shows a selection.
    g.Row(2);
    g.Col(2);
    ui::CommandButton ok{&form, "CommandEnde"};
    ok.Caption("&OK");
    ok.Picture(ui::ImageListButton().ListImages("OK").Picture());
    ok.Move(7320, 5040, 1335, 375);
    ui::CommandButton abbruch{&form, "CommandAbbruch"};
    abbruch.Caption("&Abbruch");
    abbruch.Picture(ui::ImageListButton().ListImages("Abbruch").Picture());
    abbruch.Move(5880, 5040, 1335, 375);
    Aktivieren(form);
    QApplication::processEvents();
    Speichern(form, "Grid_drei_Zeilen.png");
}

// The end of a long import: row 32,767 shows its whole number, and an area too wide for its
// column shows "###" rather than a cut number that would read as another one.
TEST(Bildschirmfoto, AGridWith32767RowsAndANumberWiderThanItsColumn) {
    Isolieren();
    flavo::test::Deutsch();
    ui::Form form("frmKat1");
    form.Caption("Flurstückszerlegung nach Nr. 78.1.1");
    form.BackColor(ui::Formfarbe);
    form.ScaleWidth(8955);
    form.ScaleHeight(5700);
    ui::Grid g{&form, "GridGebühren1"};
    g.Move(360, 720, 8295, 3615);
    g.Cols(5);
    const char* köpfe[] = {"", " Fläche [m²]", " Wert [€/m²]", " Anteil [1/1000]", " Kosten [€]"};
    const int breiten[] = {3400, 950, 1000, 1200, 1000};
    for (int c = 1; c <= 5; ++c) {
        g.ColHeader(c, köpfe[c - 1]);
        g.ColWidth(c, breiten[c - 1]);
        g.ColAlignment(c, c == 1 ? 0 : 1);
    }
    // 32767 rows are allocated, but only the last 15, from 32753 to 32767, get cell text.
    constexpr int32_t zeilen = 32767;
    g.StapelBeginnen();
    g.Rows(zeilen);
    // These rows are the ones in view after scrollToBottom.
    for (int32_t r = zeilen - 14; r <= zeilen; ++r) {
        g.RowHeight(r, 300);
        g.CellText(r, 1, "Flst.Nr. " + std::to_string(r));
        g.CellText(r, 2, " 500");
        g.CellText(r, 3, "  120,00");
        g.CellText(r, 4, "1000");
        g.CellText(r, 5, "1.175,97");
    }
    const QString fläche = QStringLiteral("1.000.000.000");
    // Only the last row gets an area and a cost too wide for their columns. Row 32766 keeps " 500"
    // and "1.175,97" as a comparison that fits.
    g.CellText(zeilen, 2, fläche.toStdString());
    g.CellText(zeilen, 5, "2.351.940.000,00");
    // A long text in column 1 checks that the "###" marking applies to numbers only.
    g.CellText(zeilen - 1, 1, "Flst.Nr. 32766 mit einer Beschreibung, die länger ist als die Spalte breit");
    g.StapelBeenden();
    g.Row(zeilen);
    g.Col(3);
    g.scrollToBottom();
    Aktivieren(form);
    QApplication::processEvents();
    Speichern(form, "Grid_32767_Zeilen.png");

    // The row selectors hold the widest five-digit number, in the bold of the current row.
    QHeaderView* köpfeLinks = g.verticalHeader();
    QFont fett = köpfeLinks->font();
    fett.setBold(true);
    // rand covers the header margin on both sides of the number.
    const int rand = 2 * g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, köpfeLinks);
    EXPECT_GE(köpfeLinks->width(), QFontMetrics(fett).horizontalAdvance(QStringLiteral("32767")) + rand);
    // "88888" is checked as well as "32767", since digits can differ in width in a proportional
    // font.
    EXPECT_GE(köpfeLinks->width(), QFontMetrics(fett).horizontalAdvance(QStringLiteral("88888")) + rand);
    // Column 1 starts right after the frame and the row header, so the header width alone decides
    // where the data columns begin.
    EXPECT_EQ(g.ColLeft(1), ui::Twips(g.frameWidth() + köpfeLinks->width()));
    // The designed widths stay; what does not fit them is marked, numbers only.
    EXPECT_EQ(g.ColWidth(2), 945);
    // Qt's column index 1 is grid column 2, since grid column 1 sits at Qt column 0, as the
    // ColLeft(1) check shows. Twice the focus-frame margin plus one pixel is taken off for the two
    // sides.
    const int textbreite = g.columnWidth(1) - 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1);
    // ASSERT rather than EXPECT, so the "###" checks below never run on a width where the number
    // would actually fit.
    ASSERT_GT(QFontMetrics(g.font()).horizontalAdvance(fläche), textbreite) << "the area must be too wide for the test";
    EXPECT_EQ(g.Anzeigetext(zeilen, 2), "###");
    EXPECT_EQ(g.Anzeigetext(zeilen, 5), "###");
    EXPECT_EQ(g.Anzeigetext(zeilen - 1, 2), " 500");
    EXPECT_EQ(g.Anzeigetext(zeilen - 1, 5), "1.175,97");
    // Anzeigetext is only what the cell shows; the stored text is left intact.
    EXPECT_EQ(g.CellText(zeilen, 2), fläche.toStdString()) << "the cell keeps its number";
    EXPECT_EQ(g.Anzeigetext(zeilen - 1, 1), g.CellText(zeilen - 1, 1)) << "a text is no number";
    // Fewer rows: four digits at least, as before.
    g.Rows(3);
    EXPECT_GE(köpfeLinks->sizeHint().width(), QFontMetrics(fett).horizontalAdvance(QStringLiteral("0000")) + rand);
    EXPECT_LT(köpfeLinks->sizeHint().width(), QFontMetrics(fett).horizontalAdvance(QStringLiteral("00000")) + rand);
}

}  // namespace

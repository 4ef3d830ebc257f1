// The table-choice dialog itself: its controls, its picture for a person to look at, and its
// window position kept per user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <vector>

#include "Tastendruck.h"
#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "dokumente.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Grundlagen.h"
#include "testsupport.h"

using namespace flavo;
using namespace tabtest;

namespace {

const std::string M1 = Abrechnungsdokument::MarkeFlurstückszerlegung;

class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        test::Deutsch();
        ordner = test::Scratch();
        EinstellungenAbseits(ordner / "einstellungen");
        DialogEntladen();
        Mitschreiben();
    }
    void TearDown() override { DialogBeenden(); }
    fs::path ordner;  // the test's scratch folder
};

TEST_F(Dialog, SteuerelementeUndBeschriftungen) {
    G_frmTabelle& frm = G_frmTabelle::Instanz();
    struct Soll {
        ui::Steuerelement* element;
        std::string beschriftung;
        float links, oben, breite, höhe;
    };
    const Soll soll[] = {
        {&frm.sevFrame1, "zu bearbeitende Tabelle auswählen", 480, 120, 3255, 3015},
        {&frm.optNeu, "neuer Abrechnungspunkt", 480, 360, 2055, 255},
        {&frm.optTabelle(0), "1. vorhandener Eintrag", 480, 720, 2055, 255},
        {&frm.optTabelle(1), "2. vorhandener Eintrag", 480, 1080, 2055, 255},
        {&frm.optTabelle(2), "3. vorhandener Eintrag", 480, 1440, 2055, 255},
        {&frm.optTabelle(3), "4. vorhandener Eintrag", 480, 1800, 2055, 255},
        {&frm.optTabelle(4), "5. vorhandener Eintrag", 480, 2160, 2055, 255},
        {&frm.optAktTabelle, "aktuelle Cursorposition als Abrechnungspunkt interpretieren", 480, 2520, 2655, 375},
        {&frm.cmdEnde, "&OK", 2400, 3240, 1335, 375},
    };
    for (const Soll& s : soll) {
        SCOPED_TRACE(s.element->Name());
        std::string caption;
        if (auto* o = dynamic_cast<ui::OptionButton*>(s.element)) caption = o->Caption();
        if (auto* f = dynamic_cast<ui::Frame*>(s.element)) caption = f->Caption();
        if (auto* b = dynamic_cast<ui::CommandButton*>(s.element)) caption = b->Caption();
        EXPECT_EQ(caption, s.beschriftung);
        EXPECT_EQ(s.element->Left(), s.links);
        EXPECT_EQ(s.element->Top(), s.oben);
        // At least the designed size: a control grows to a caption its font makes wider.
        EXPECT_GE(s.element->Width(), s.breite);
        EXPECT_GE(s.element->Height(), s.höhe);
    }
    // The options belong to the frame: one group.
    EXPECT_EQ(frm.optNeu.parentWidget(), &frm.sevFrame1);
    EXPECT_EQ(frm.optAktTabelle.parentWidget(), &frm.sevFrame1);
    EXPECT_EQ(frm.Caption(), "Tabellenwahl");
    EXPECT_EQ(frm.ScaleWidth(), 4245);
    EXPECT_EQ(frm.ScaleHeight(), 3855);
    EXPECT_EQ(frm.BackColor(), ui::RGB(236, 233, 216));
    // The sixth option does not exist.
    EXPECT_THROW(frm.optTabelle(5), Laufzeitfehler);
}

// A picture of the dialog as the user sees it: three marked tables, the cursor in an unmarked one.
TEST_F(Dialog, Bildschirmfoto) {
    Schreiben({Markiert(M1), Tabelle(), Markiert(M1), Markiert(M1)}, ordner / "foto.docx");
    Öffnen(ordner / "foto.docx");
    CursorInTabelle(2);
    fs::path bild = test::BuildDir() / "screenshots" / "G_frmTabelle.png";
    fs::remove(bild);
    Dialogbesuch besuch;
    DialogFühren("optTabelle(1)", besuch, bild);
    auto t = TabelleErmitteln(M1, false);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(TabellenNr(), 3);
    EXPECT_EQ(besuch.wählbar, "111001");
    EXPECT_TRUE(fs::exists(bild));
    EXPECT_GT(fs::file_size(bild), 1000u);
}

// What the dialog paints: every option, caption and all, stands inside the frame's line, which no
// option paints over, and the frame and the button inside the window. The frame's line is what
// the frame paints without its options; the dialog is painted with every option offered.
TEST_F(Dialog, OptionenInnerhalbIhresRahmens) {
    G_frmTabelle& frm = G_frmTabelle::Instanz();
    frm.Load();
    std::vector<ui::OptionButton*> optionen{&frm.optNeu, &frm.optAktTabelle};
    for (int i = 0; i < 5; ++i) optionen.push_back(&frm.optTabelle(i));
    for (ui::OptionButton* o : optionen) o->Enabled(true);
    frm.Show();
    QApplication::processEvents();
    const QImage dialog = frm.grab().toImage();
    ASSERT_FALSE(dialog.isNull());
    const fs::path bild = test::BuildDir() / "screenshots" / "G_frmTabelle-alle.png";
    fs::create_directories(bild.parent_path());
    dialog.save(QString::fromStdString(bild.string()));

    QWidget& rahmen = frm.sevFrame1;
    QImage linie(rahmen.size(), QImage::Format_ARGB32);
    linie.fill(Qt::transparent);
    rahmen.render(&linie, {}, {}, QWidget::DrawWindowBackground);
    const QRgb grund = rahmen.palette().color(QPalette::Window).rgb();
    const QPoint versatz = rahmen.mapTo(&frm, QPoint(0, 0));
    int striche = 0;
    for (int y = 0; y < linie.height(); ++y)
        for (int x = 0; x < linie.width(); ++x) {
            const QRgb p = linie.pixel(x, y);
            if (p == grund) continue;
            ++striche;
            const QPoint hier(x, y);
            ASSERT_EQ(dialog.pixel(versatz + hier), p) << "the frame's line is painted over at " << x << "," << y;
            for (ui::OptionButton* o : optionen)
                ASSERT_FALSE(o->geometry().contains(hier)) << o->Name() << " lies over the frame's line at " << x << "," << y;
        }
    EXPECT_GT(striche, 2 * (rahmen.width() + rahmen.height())) << "the frame paints its line";
    for (ui::OptionButton* o : optionen) {
        SCOPED_TRACE(o->Name() + ": " + o->Caption());
        EXPECT_TRUE(rahmen.rect().contains(o->geometry()));
        // The whole caption is painted: the button is as wide as it and its lines as high.
        EXPECT_LE(o->sizeHint().width(), o->width());
        EXPECT_LE(o->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, o->text()).height(), o->height());
    }
    EXPECT_TRUE(frm.rect().contains(rahmen.geometry()));
    EXPECT_TRUE(frm.rect().contains(frm.cmdEnde.geometry()));
    EXPECT_FALSE(frm.cmdEnde.geometry().intersects(rahmen.geometry()));
    frm.Hide();
}

// The keys in the dialog: the chosen option and the focus are one. The user takes the second table
// by Down, Down, Alt+O; next time closes the dialog by its close button; at the opening after that
// "neuer Abrechnungspunkt" is chosen again and has the focus, and Down takes both to the first
// table, which Alt+O returns.
TEST_F(Dialog, WahlUndFokusSindEins) {
    Schreiben({Markiert(M1), Markiert(M1), Markiert(M1)}, ordner / "tasten.docx");
    Öffnen(ordner / "tasten.docx");
    G_frmTabelle& frm = G_frmTabelle::Instanz();
    int besuch = 0;
    auto fokus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
    auto einig = [&](ui::OptionButton& o) {
        SCOPED_TRACE("visit " + std::to_string(besuch));
        EXPECT_TRUE(o.Value()) << o.Name() << o.Index();
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&o)) << fokus();
    };
    ui::Form::SetzeModalBeobachter([&](ui::Form&) {
        ++besuch;
        // The window system activates the dialog after it shows, and then its control takes the keys.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frm.isActiveWindow() && QApplication::focusWidget(); }, 2000));
        if (besuch == 2) {
            einig(frm.optTabelle(1));
            frm.close();
            return;
        }
        einig(frm.optNeu);
        test::Tastendruck(Qt::Key_Down);
        einig(frm.optTabelle(0));
        if (besuch == 1) {
            test::Tastendruck(Qt::Key_Down);
            einig(frm.optTabelle(1));
            // Up and Down again: the choice goes round with the focus.
            test::Tastendruck(Qt::Key_Up);
            test::Tastendruck(Qt::Key_Up);
            einig(frm.optNeu);
            test::Tastendruck(Qt::Key_Up);
            einig(frm.optTabelle(2));  // the last one offered
            test::Tastendruck(Qt::Key_Down);
            test::Tastendruck(Qt::Key_Down);
            test::Tastendruck(Qt::Key_Down);
            einig(frm.optTabelle(1));
        }
        test::Tastendruck(Qt::Key_O, Qt::AltModifier);
        QTest::qWait(250);
        if (frm.Visible()) {
            ADD_FAILURE() << "Alt+O did not close the dialog";
            frm.Hide();
        }
    });
    // The window the dialog is opened from, active again between the openings.
    QLineEdit host;
    host.show();
    auto ermitteln = [&] {
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        return TabelleErmitteln(M1, false);
    };
    auto t = ermitteln();
    EXPECT_TRUE(t.has_value());
    EXPECT_EQ(TabellenNr(), 2);
    EXPECT_EQ(ermitteln(), std::nullopt);
    EXPECT_EQ(TabellenNr(), 0);
    t = ermitteln();
    EXPECT_TRUE(t.has_value());
    EXPECT_EQ(TabellenNr(), 1);
    EXPECT_EQ(besuch, 3);
}

// The position comes from the user's settings when the dialog loads, and goes back there when
// the user closes it with the window's close button (the only way it is unloaded).
TEST_F(Dialog, PositionBeimLadenUndEntladen) {
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "State", "0");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Top", "1500");
    ui::SaveSetting("WynBrexal", "G_frmTabelle", "Left", "3000");
    Schreiben({Markiert(M1)}, ordner / "pos.docx");
    Öffnen(ordner / "pos.docx");

    float oben = -1, links = -1;
    ui::Form::SetzeModalBeobachter([&](ui::Form& f) {
        oben = f.Top();
        links = f.Left();
        f.Left(4500);
        f.Top(600);
        f.close();
    });
    SetzeTabellenNr(7);
    EXPECT_EQ(TabelleErmitteln(M1, false), std::nullopt);
    EXPECT_EQ(oben, 1500);
    EXPECT_EQ(links, 3000);
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Left"), "4500");
    EXPECT_EQ(ui::GetSetting("WynBrexal", "G_frmTabelle", "Top"), "600");
    EXPECT_EQ(TabellenNr(), 0);  // read again after unloading: "neuer Abrechnungspunkt"
    EXPECT_TRUE(G_frmTabelle::Instanz().Loaded());
    EXPECT_TRUE(G_frmTabelle::Instanz().optNeu.Value());
    EXPECT_TRUE(Protokoll().empty()) << Protokoll().front();
}

}  // namespace

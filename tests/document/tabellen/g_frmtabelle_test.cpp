// The table-choice dialog itself: its controls, its picture for a person to look at, and its
// window position kept per user.
#include <gtest/gtest.h>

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

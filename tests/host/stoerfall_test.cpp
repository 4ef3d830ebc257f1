// OK of the parcel-subdivision form on the example job while the database or the grid is under
// strain: each case ends either complete and correct, or with the document and the invoice row as
// they were, the form open with its lines and a message; never with a wrong invoice and no word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Auftrag.h"
#include "Hauptfenster.h"
#include "Testformular.h"
#include "component/sitzung/SitzungsDaten.h"
#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "testpaket.h"
#include "testsupport.h"

using namespace flavo;
namespace fs = std::filesystem;

namespace {

fs::path Beispiel(const char* name) { return test::BuildDir() / "examples" / name; }

// One job of the example in a folder of its own, opened in the host, the parcel-subdivision form
// shown with its first line.
struct Lauf {
    fs::path ordner = test::Scratch();
    std::unique_ptr<host::Auftrag> auftrag;
    std::unique_ptr<host::Hauptfenster> fenster;
    std::vector<std::string> meldungen;

    Lauf() {
        fs::copy_file(Beispiel("Rechnung.sqlite"), Datenbank());
        fs::copy_file(Beispiel("Rechnung.docx"), ordner / "Rechnung.docx");
        setenv("XDG_CONFIG_HOME", (ordner / "config").c_str(), 1);
        auftrag = std::make_unique<host::Auftrag>(ordner / "Rechnung.docx", Datenbank());
        auftrag->KomponenteErzeugen(test::BuildDir() / "lib" / "libflavo_hx_02.so");
        fenster = std::make_unique<host::Hauptfenster>(*auftrag);
        fenster->show();
        ui::SetzeMeldungsBeobachter([this](QMessageBox& box) {
            meldungen.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        fenster->Kategorie(0);
        QApplication::processEvents();
    }
    ~Lauf() {
        ui::SetzeMeldungsBeobachter({});
        if (auto* form = Formular()) form->CommandAbbruch_Click();
        fenster.reset();
        auftrag.reset();
    }
    fs::path Datenbank() const { return ordner / "Rechnung.sqlite"; }
    fees::Gebührenformular* Formular() const {
        if (!fenster) return nullptr;
        for (QMdiSubWindow* w : fenster->MdiBereich()->subWindowList())
            if (auto* form = dynamic_cast<fees::Gebührenformular*>(w->widget()); form && form->Loaded()) return form;
        return nullptr;
    }
    std::vector<std::string> Zeilen() const {
        std::vector<std::string> z;
        fees::Gebührenformular* form = Formular();
        for (int32_t r = 1; form && r <= form->Gitter.Rows(); r += std::max(1, form->Gitter.Rows() / 7))
            for (int32_t c = 1; c <= form->Gitter.Cols(); ++c) z.push_back(form->Gitter.CellText(r, c));
        return z;
    }
};

// Another program's connection to the job's database.
ComPtr<dao::Database> Fremd(const fs::path& datenbank) {
    return dao::DBEngine::Instance().CreateWorkspace("fremd")->OpenDatabase(datenbank.string());
}

TEST(Störfall, OkIstGanzOderGarNicht) {
    ui::AnwendungSicherstellen();
    test::Deutsch();
    if (!fs::exists(Beispiel("Rechnung.sqlite")) || !fs::exists(Beispiel("Rechnung.docx")))
        GTEST_SKIP() << "the example job is not built";

    // The undisturbed OK: what a complete and correct result is.
    std::string richtigerText;
    host::Auftrag::Rechnungsstand richtigeZeile;
    {
        Lauf l;
        ASSERT_NE(l.Formular(), nullptr);
        const auto vorher = l.auftrag->Rechnungssummen();
        l.Formular()->CommandEnde_Click();
        ASSERT_EQ(l.Formular(), nullptr);
        EXPECT_TRUE(l.meldungen.empty());
        richtigerText = l.auftrag->Dokument().Content().Text();
        richtigeZeile = l.auftrag->Rechnungssummen();
        ASSERT_EQ(richtigeZeile.Fehler, "");
        EXPECT_NE(richtigeZeile, vorher);
        // A final invoice: the instalments are deducted.
        EXPECT_NE(richtigerText.find("verbl. Restbetrag"), std::string::npos) << richtigerText;
    }

    // A lock held for the whole OK, longer than the connection waits for it.
    ComPtr<dao::Database> sperre;
    struct Fall {
        const char* name;
        std::function<void(Lauf&)> stören;
        bool scheitert;  // false: either way, but right
        const char* was;  // the start of the message
        std::function<void(Lauf&)> beheben;
    } fälle[] = {
        {"gesperrt",
         [&](Lauf& l) {
             sperre = Fremd(l.Datenbank());
             sperre->Execute("BEGIN EXCLUSIVE");
         },
         true, "Die früheren Rechnungen des Auftrags konnten nicht gelesen werden",
         [&](Lauf&) {
             sperre->Execute("ROLLBACK");
             sperre->Close();
             sperre.reset();
         }},
        {"abgeschnitten", [](Lauf& l) { fs::resize_file(l.Datenbank(), fs::file_size(l.Datenbank()) / 2); }, true,
         "Die früheren Rechnungen des Auftrags konnten nicht gelesen werden", {}},
        {"Tabelle Rechnung gelöscht", [](Lauf& l) { Fremd(l.Datenbank())->Execute("DROP TABLE Rechnung"); }, true,
         "Die früheren Rechnungen des Auftrags konnten nicht gelesen werden", {}},
        // Fails after the invoice row was written: the row gets its old totals back.
        {"Tabelle Version gelöscht", [](Lauf& l) { Fremd(l.Datenbank())->Execute("DROP TABLE Version"); }, true,
         "Die Einstellungen des Zahlungsziels konnten nicht aus der Datenbank gelesen werden", {}},
        {"Datei entfernt", [](Lauf& l) { fs::remove(l.Datenbank()); }, true,
         "Die Rechnungszeile in der Datenbank konnte nicht geschrieben werden", {}},
        // Root writes files whatever their mode: the host's connection itself is made read-only.
        {"schreibgeschützt", [](Lauf&) { Sitzung().NeueAbfrage->Execute("PRAGMA query_only = ON"); }, true,
         "Die Rechnungszeile in der Datenbank konnte nicht geschrieben werden",
         [](Lauf&) { Sitzung().NeueAbfrage->Execute("PRAGMA query_only = OFF"); }},
        // More lines than a fee table has rows.
        {"zu viele Zeilen",
         [](Lauf& l) {
             auto& g = l.Formular()->Gitter;
             g.Rows(word::GroessteZeilenzahl);
             for (int32_t r = 2; r <= g.Rows(); r += 1000) g.CellText(r, 1, "Flst.Nr. " + std::to_string(r));
         },
         true, "Die Gebührentabelle konnte nicht in das Dokument geschrieben werden", {}},
    };
    for (const Fall& fall : fälle) {
        SCOPED_TRACE(fall.name);
        Lauf l;
        ASSERT_NE(l.Formular(), nullptr);
        const std::string original = test::PaketTeile(l.ordner / "Rechnung.docx")["word/document.xml"];
        const std::string text = l.auftrag->Dokument().Content().Text();
        const auto zeile = l.auftrag->Rechnungssummen();
        fall.stören(l);
        const auto zeilen = l.Zeilen();
        l.Formular()->CommandEnde_Click();
        QApplication::processEvents();

        if (l.Formular() == nullptr) {
            EXPECT_FALSE(fall.scheitert) << "OK reported success";
            EXPECT_TRUE(l.meldungen.empty());
            EXPECT_EQ(l.auftrag->Dokument().Content().Text(), richtigerText);
            EXPECT_EQ(l.auftrag->Rechnungssummen(), richtigeZeile);
            continue;
        }
        // Nothing changed, and the user is told what failed.
        ASSERT_EQ(l.meldungen.size(), 1u);
        EXPECT_EQ(l.meldungen[0].rfind(fall.was, 0), 0u) << l.meldungen[0];
        EXPECT_NE(l.meldungen[0].find("Es wurde nichts geändert"), std::string::npos) << l.meldungen[0];
        EXPECT_EQ(l.Zeilen(), zeilen);
        EXPECT_EQ(l.auftrag->Dokument().Content().Text(), text);
        const auto danach = l.auftrag->Rechnungssummen();
        if (danach.Fehler.empty()) {
            EXPECT_EQ(danach, zeile);
        }
        l.auftrag->Speichern();
        EXPECT_EQ(test::PaketTeile(l.ordner / "Rechnung.docx")["word/document.xml"], original);

        // With the cause gone, the same form confirms as if nothing had happened.
        if (fall.beheben) {
            fall.beheben(l);
            l.meldungen.clear();
            l.Formular()->CommandEnde_Click();
            EXPECT_EQ(l.Formular(), nullptr);
            EXPECT_TRUE(l.meldungen.empty()) << l.meldungen[0];
            EXPECT_EQ(l.auftrag->Dokument().Content().Text(), richtigerText);
            EXPECT_EQ(l.auftrag->Rechnungssummen(), richtigeZeile);
        }
    }
}

}  // namespace

// OK of the parcel-subdivision form on the example job while the database or the grid is under
// strain: each case ends either complete and correct, or with the document and the invoice row as
// they were, the form open with its lines and a message; never with a wrong invoice and no word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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

    explicit Lauf(bool zeigen = true) {
        fs::copy_file(Beispiel("Rechnung.sqlite"), Datenbank());
        fs::copy_file(Beispiel("Rechnung.docx"), ordner / "Rechnung.docx");
        setenv("XDG_CONFIG_HOME", (ordner / "config").c_str(), 1);
        auftrag = std::make_unique<host::Auftrag>(ordner / "Rechnung.docx", Datenbank());
        auftrag->KomponenteErzeugen(test::BuildDir() / "lib" / "libflavo_hx_02.so");
        fenster = std::make_unique<host::Hauptfenster>(*auftrag);
        fenster->show();
        auto melden = [this](QMessageBox& box) {
            meldungen.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        };
        ui::SetzeMeldungsBeobachter(melden);
        host::Hauptfenster::SetzeFrageBeobachter(melden);
        if (zeigen) Zeigen();
    }
    void Zeigen() {
        fenster->Kategorie(0);
        QApplication::processEvents();
    }
    ~Lauf() {
        ui::SetzeMeldungsBeobachter({});
        host::Hauptfenster::SetzeFrageBeobachter({});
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

// The undisturbed OK: what a complete and correct result is, the document's text and the row.
struct Ergebnis {
    std::string text;
    host::Auftrag::Rechnungsstand zeile;
};
Ergebnis Richtig() {
    Ergebnis e;
    Lauf l;
    EXPECT_NE(l.Formular(), nullptr);
    if (!l.Formular()) return e;
    const auto vorher = l.auftrag->Rechnungssummen();
    l.Formular()->CommandEnde_Click();
    EXPECT_EQ(l.Formular(), nullptr);
    EXPECT_TRUE(l.meldungen.empty());
    e.text = l.auftrag->Dokument().Content().Text();
    e.zeile = l.auftrag->Rechnungssummen();
    EXPECT_EQ(e.zeile.Fehler, "");
    EXPECT_NE(e.zeile, vorher);
    // A final invoice: the instalments are deducted.
    EXPECT_NE(e.text.find("verbl. Restbetrag"), std::string::npos) << e.text;
    return e;
}

bool BeispielDa() {
    ui::AnwendungSicherstellen();
    test::Deutsch();
    return fs::exists(Beispiel("Rechnung.sqlite")) && fs::exists(Beispiel("Rechnung.docx"));
}

TEST(Störfall, OkIstGanzOderGarNicht) {
    if (!BeispielDa()) GTEST_SKIP() << "the example job is not built";
    const Ergebnis richtig = Richtig();
    const std::string& richtigerText = richtig.text;
    const host::Auftrag::Rechnungsstand& richtigeZeile = richtig.zeile;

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


// An earlier invoice that cannot be read whole, the invoice row locked while the form opens, a
// failure after the fee table and part of the sum table were written, the row changed by another
// user, the database replaced under the host: each first attempt ends complete and right, or with
// the document and the row as they were, the form open with its lines and a message; and the
// attempt the message invites then ends complete and right.
TEST(Störfall, JederFallEndetRichtigOderUnverändert) {
    if (!BeispielDa()) GTEST_SKIP() << "the example job is not built";
    const Ergebnis richtig = Richtig();
    ComPtr<dao::Database> sperre;
    auto ausführen = [](Lauf& l, const std::string& sql) { Fremd(l.Datenbank())->Execute(sql); };
    auto setzen = [&](const std::string& sql) { return [&ausführen, sql](Lauf& l) { ausführen(l, sql); }; };
    const std::string zweite = "Die Rechnung Nr. 2026-0049 vom 01.07.2026 konnte nicht vollständig gelesen werden";
    struct Fall {
        const char* name;
        std::function<void(Lauf&)> stören;  // with the form open, or before it is shown (zeigen)
        std::vector<std::string> meldung;   // what the message says, the first part at its start
        std::function<void(Lauf&)> beheben;
        bool zeigen = false;   // disturbed before Gebühren: no form opens
        bool klicken = false;  // OK as the user gives it, a click on the button
    } fälle[] = {
        {"Netto der Abschlagsrechnung leer", setzen("UPDATE Rechnung SET NettoRechnung = NULL WHERE ID_Rechnungsnummer = 2"),
         {zweite, "„NettoRechnung“", "ist leer", "noch einmal OK"},
         setzen("UPDATE Rechnung SET NettoRechnung = 100000 WHERE ID_Rechnungsnummer = 2")},
        {"Brutto der Abschlagsrechnung leer", setzen("UPDATE Rechnung SET Brutto = NULL WHERE ID_Rechnungsnummer = 2"),
         {zweite, "„Brutto“", "ist leer"}, setzen("UPDATE Rechnung SET Brutto = 119000 WHERE ID_Rechnungsnummer = 2")},
        {"steuerfreier Betrag der Abschlagsrechnung leer",
         setzen("UPDATE Rechnung SET MehrwertsteuerFreierbetrag = NULL WHERE ID_Rechnungsnummer = 2"),
         {zweite, "„MehrwertsteuerFreierbetrag“", "ist leer"},
         setzen("UPDATE Rechnung SET MehrwertsteuerFreierbetrag = 0 WHERE ID_Rechnungsnummer = 2")},
        {"Netto der Abschlagsrechnung Text", setzen("UPDATE Rechnung SET NettoRechnung = 'viel' WHERE ID_Rechnungsnummer = 2"),
         {zweite, "„NettoRechnung“", "keinen Betrag"},
         setzen("UPDATE Rechnung SET NettoRechnung = 100000 WHERE ID_Rechnungsnummer = 2")},
        {"Datum der Abschlagsrechnung leer", setzen("UPDATE Termine SET Datum = NULL WHERE ID_Rechnungsnummer = 2"),
         {"Die Rechnung Nr. 2026-0049 konnte nicht vollständig gelesen werden", "„Datum“", "ist leer"},
         setzen("UPDATE Termine SET Datum = '2026-07-01' WHERE ID_Rechnungsnummer = 2")},
        {"Rechnungszeile beim Zeigen gesperrt",
         [&](Lauf& l) {
             sperre = Fremd(l.Datenbank());
             sperre->Execute("BEGIN EXCLUSIVE");
         },
         {"Das Gebührenformular wurde nicht geöffnet: Die Rechnungszeile 3 lässt sich nicht lesen", "gesperrt"},
         [&](Lauf&) {
             sperre->Execute("ROLLBACK");
             sperre->Close();
             sperre.reset();
         },
         true},
        // After the fee table, the sum table up to its deduction block and the total places.
        {"Termine fehlen", setzen("ALTER TABLE Termine RENAME TO Termine_weg"),
         {"Die früheren Rechnungen des Auftrags konnten nicht gelesen werden", "noch einmal OK"},
         setzen("ALTER TABLE Termine_weg RENAME TO Termine")},
        {"Rechnungszeile von einem anderen Benutzer geändert",
         setzen("UPDATE Rechnung SET Brutto = 1 WHERE ID_Rechnungsnummer = 3"),
         {"Die Rechnungszeile in der Datenbank konnte nicht geschrieben werden", "(Fehler 3197)", "neu gelesen",
          "noch einmal OK"},
         {}},
        {"Datenbank durch Umbenennen ersetzt",
         [](Lauf& l) {
             fs::copy_file(l.Datenbank(), l.ordner / "Kopie.sqlite");
             fs::rename(l.ordner / "Kopie.sqlite", l.Datenbank());
         },
         {}, {}, false, true},
    };
    for (const Fall& fall : fälle) {
        SCOPED_TRACE(fall.name);
        Lauf l(!fall.zeigen);
        const std::string original = test::PaketTeile(l.ordner / "Rechnung.docx")["word/document.xml"];
        const std::string text = l.auftrag->Dokument().Content().Text();
        fall.stören(l);
        const auto zeile = l.auftrag->Rechnungssummen();
        const auto ok = [&] {
            l.meldungen.clear();
            if (fall.klicken) {
                QTest::mouseClick(&l.Formular()->CommandEnde, Qt::LeftButton);
            } else {
                l.Formular()->CommandEnde_Click();
            }
            QApplication::processEvents();
        };
        if (fall.zeigen) {
            l.Zeigen();
            EXPECT_EQ(l.Formular(), nullptr) << "a form without its invoice row";
        } else {
            ASSERT_NE(l.Formular(), nullptr);
            const auto zeilen = l.Zeilen();
            ok();
            if (l.Formular()) {
                EXPECT_EQ(l.Zeilen(), zeilen);
            }
        }

        if (!fall.meldung.empty()) {
            // Nothing changed, and the user is told what failed and what to do.
            ASSERT_EQ(l.meldungen.size(), 1u);
            const std::string& m = l.meldungen[0];
            EXPECT_EQ(m.rfind(fall.meldung[0], 0), 0u) << m;
            for (const std::string& teil : fall.meldung) EXPECT_NE(m.find(teil), std::string::npos) << teil << "\n" << m;
            EXPECT_EQ(fall.zeigen, l.Formular() == nullptr);
            EXPECT_EQ(l.auftrag->Dokument().Content().Text(), text);
            if (const auto danach = l.auftrag->Rechnungssummen(); danach.Fehler.empty() && zeile.Fehler.empty()) {
                EXPECT_EQ(danach, zeile);
            }
            l.auftrag->Speichern();
            EXPECT_EQ(test::PaketTeile(l.ordner / "Rechnung.docx")["word/document.xml"], original);
            if (fall.beheben) fall.beheben(l);
            if (fall.zeigen) {
                l.Zeigen();
                ASSERT_NE(l.Formular(), nullptr);
            }
            ok();
        }
        EXPECT_EQ(l.Formular(), nullptr);
        EXPECT_TRUE(l.meldungen.empty()) << l.meldungen[0];
        EXPECT_EQ(l.auftrag->Dokument().Content().Text(), richtig.text);
        EXPECT_EQ(l.auftrag->Rechnungssummen(), richtig.zeile);
    }
}

// The question on closing tells what the invoice row holds against what the last OK wrote, and
// says so when it cannot tell.
TEST(Störfall, SchließenSagtWasDieRechnungszeileHält) {
    if (!BeispielDa()) GTEST_SKIP() << "the example job is not built";
    Lauf l;
    ASSERT_NE(l.Formular(), nullptr);
    l.Formular()->CommandEnde_Click();
    QApplication::processEvents();
    ASSERT_EQ(l.Formular(), nullptr);
    std::vector<std::string> hinweise;
    host::Hauptfenster::SetzeFrageBeobachter([&](QMessageBox& box) {
        hinweise.push_back(box.informativeText().toStdString());
        box.button(QMessageBox::Cancel)->click();
    });
    auto schließen = [&] {
        EXPECT_FALSE(l.fenster->close());
        return hinweise.empty() ? std::string() : hinweise.back();
    };
    EXPECT_NE(schließen().find("enthält die neuen Summen bereits"), std::string::npos) << hinweise.back();
    // Another program puts a database with other totals in place.
    {
        Fremd(l.Datenbank())->Execute("UPDATE Rechnung SET Brutto = 4200 WHERE ID_Rechnungsnummer = 3");
    }
    std::string hinweis = schließen();
    EXPECT_NE(hinweis.find("andere Summen, als das letzte OK"), std::string::npos) << hinweis;
    EXPECT_NE(hinweis.find("nicht bekannt"), std::string::npos) << hinweis;
    fs::remove(l.Datenbank());
    hinweis = schließen();
    EXPECT_NE(hinweis.find("lässt sich nicht lesen: Datei"), std::string::npos) << hinweis;
    EXPECT_NE(hinweis.find("nicht bekannt"), std::string::npos) << hinweis;
    EXPECT_EQ(hinweis.find("(Datei"), std::string::npos) << hinweis;
    host::Hauptfenster::SetzeFrageBeobachter({});
}

}  // namespace

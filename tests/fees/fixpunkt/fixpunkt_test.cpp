// The four fee forms confirmed on one job document, then again without a change, then again after
// the document was saved and opened anew: from the second round on, word/document.xml stays as
// the first round wrote it, on a template that LibreOffice wrote and on the example template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <QMessageBox>
#include <QPushButton>
#include <map>
#include <memory>
#include <regex>

#include "Formulartest.h"
#include "component/sitzung/SitzungsDaten.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "fees/kat1/frmKat1.h"
#include "fees/kat2/frmKat2.h"
#include "fees/kat3/frmKat3.h"
#include "fees/kat4/frmKat4.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/word/Word.h"
#include "runtime/Format.h"
#include "runtime/Zeichenketten.h"
#include "shared/Funktionen.h"
#include "testpaket.h"
#include "testsupport.h"

using namespace flavo;
namespace fs = std::filesystem;

namespace {

class Fixpunkt : public test::Formularumgebung {
protected:
    void SetUp() override {
        Formularumgebung::SetUp();
        test::FormularsitzungEinrichten(ordner_);
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.Fläche = 500;
        w.Bodenwert = 30;
        w.Baukosten = 50000;
        w.Flurstücke = 3;
        w.Grenzlänge = 250;
        w.Achslänge = 100;
        w.AnzahlGrenzpunkte = 12;
    }

    // Form F shown; the table-choice dialog, if it comes, takes the first table.
    template <class F>
    static std::unique_ptr<F> Öffnen() {
        ui::Form::SetzeModalBeobachter([](ui::Form& dlg) {
            auto& wahl = dynamic_cast<G_frmTabelle&>(dlg);
            wahl.optTabelle(0).Value(true);
            wahl.cmdEnde.click();
        });
        auto form = std::make_unique<F>();
        form->Show();
        ui::Form::SetzeModalBeobachter({});
        return form;
    }

    // Opens form F (the table-choice dialog, if it comes, takes the first table) and confirms;
    // the `erste` time after the user has edited the first line and, in the parcel-subdivision
    // form, asked for the cadastre inspection, which later rounds find and keep.
    template <class F>
    void Ok(bool erste) {
        auto form = Öffnen<F>();
        if (erste) {
            // The user goes through the cells of the first line and leaves each one: every cell
            // gets the form's format and the line its fee, as after typing.
            const auto& m = form->Merkmale();
            for (int16_t c = 1; c <= m.Spalten; ++c) {
                if (c == m.Gebührenspalte) continue;
                form->Gitter.Row(1);
                form->Gitter.Col(c);
                int16_t flag = 1;
                form->Gitter_CellIsDirty(flag);
            }
            if constexpr (std::is_same_v<F, fees::frmKat1>) form->CheckBoxEinsichtnahme.Value(1);
            // Two forms read some texts back with other leading blanks than an edit leaves them
            // (the building costs and parts, the boundary-determination fee); the first line is
            // given those texts, the same values, so that the forms' own writing and reading are
            // each other's inverse and only what the placement and the totals do is compared.
            if constexpr (std::is_same_v<F, fees::frmKat2>) {
                form->Gitter.CellText(1, 2, WertFormatieren(ZahlText(CVal(form->Gitter.CellText(1, 2))), 8, 2));
                form->Gitter.CellText(1, 3, FormatText(ZahlText(CVal(form->Gitter.CellText(1, 3))), "@@@"));
            }
            if constexpr (std::is_same_v<F, fees::frmKat4>)
                form->Gitter.CellText(1, 6, WertFormatieren(ZahlText(CVal(form->Gitter.CellText(1, 6))), 8, 2));
        }
        form->CommandEnde_Click();
        EXPECT_FALSE(form->Loaded());
    }
    // OK of each fee form.
    void Runde(bool erste = false) {
        Ok<fees::frmKat1>(erste);
        Ok<fees::frmKat2>(erste);
        Ok<fees::frmKat3>(erste);
        Ok<fees::frmKat4>(erste);
    }
    // word/document.xml as saved. The ids the layer gives anew are left out: those of the
    // comments on the tables each OK deletes and writes again, the marker comments and the sum
    // table's "RE_Summe" (w:id of commentRangeStart, commentRangeEnd and commentReference), which
    // are numbered after the highest id left in the document. Everything else, the bookmark the
    // boundary-survey form sets again included, must stay byte for byte.
    std::string DokumentXml() {
        Sitzung().Doc->Save();
        const std::string xml = test::PaketTeile(ordner_ / "Auftrag.docx")["word/document.xml"];
        static const std::regex id("(<w:comment(RangeStart|RangeEnd|Reference) w:id=\")[0-9]+\"");
        return std::regex_replace(xml, id, "$1#\"");
    }
    void Öffnen(const fs::path& datei) {
        auto doc = word::Document::Open(datei);
        Sitzung().Doc = doc;
        Sitzung().WordApp = doc->Application();
    }
    // Three rounds: the second and the third leave the document as the first one did. Each
    // round's XML, one element a line, stays in the scratch folder for a diff.
    void DreiRunden() {
        auto runde = [&](int n) {
            std::string xml = DokumentXml();
            std::ofstream(ordner_ / ("runde-" + std::to_string(n) + ".xml")) << std::regex_replace(xml, std::regex("><"), ">\n<");
            return xml;
        };
        Runde(true);
        const std::string erste = runde(1);
        ASSERT_FALSE(erste.empty());
        Runde();
        EXPECT_TRUE(runde(2) == erste) << "second round: diff runde-1.xml runde-2.xml in " << ordner_;
        Wiedereröffnen();
        Runde();
        EXPECT_TRUE(runde(3) == erste) << "third round, on the document opened again: runde-3.xml in " << ordner_;
        EXPECT_EQ(test::DateiLesen(ordner_ / "Brex.log"), "");
    }

    // OK of form F failing at its end, when the payment-term settings cannot be read: the form
    // stays open and says so.
    template <class F>
    void Scheitern() {
        auto form = Öffnen<F>();
        std::vector<std::string> meldungen;
        ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
            meldungen.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        form->CommandEnde_Click();
        ui::SetzeMeldungsBeobachter({});
        EXPECT_TRUE(form->Loaded());
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_NE(meldungen[0].find("Zahlungsziels"), std::string::npos) << meldungen[0];
        form->CommandAbbruch_Click();
    }
    // The parts a failed OK must leave as they were. A comment's date is the second it was
    // written, so the twin's and this document's may differ by a second: it is left out.
    std::map<std::string, std::string> Teile(const fs::path& datei) {
        static const std::regex datum(" w:date=\"[^\"]*\"");
        auto teile = test::PaketTeile(datei);
        std::map<std::string, std::string> r;
        for (auto& [name, inhalt] : teile) {
            if (name == "word/document.xml") r[name] = inhalt;
            else if (name.find("comments") != std::string::npos) r[name] = std::regex_replace(inhalt, datum, "");
        }
        return r;
    }
    // A round of OKs on `vorlage`, then a round of OKs that fail, first with the round's changes
    // unsaved (the checkpoint keeps them), then once they are saved (they come back from the
    // file): word/document.xml and the comments part are byte for byte those of a twin document
    // that had only the first round.
    void ZurücknehmenPrüfen(const fs::path& vorlage) {
        const fs::path zwilling = ordner_ / "Zwilling.docx";
        const fs::path auftrag = ordner_ / "Auftrag.docx";
        fs::copy_file(vorlage, zwilling, fs::copy_options::overwrite_existing);
        fs::copy_file(vorlage, auftrag, fs::copy_options::overwrite_existing);
        Öffnen(zwilling);
        SetzeTabellenNr(0);
        Runde(true);
        Sitzung().Doc->Save();
        const auto erwartet = Teile(zwilling);
        ASSERT_EQ(erwartet.count("word/document.xml"), 1u);
        ASSERT_GE(erwartet.size(), 2u) << "the template has no comments part";

        Öffnen(auftrag);
        SetzeTabellenNr(0);
        Runde(true);
        // An empty database: it has no table "Version".
        std::ofstream(ordner_ / "leer.sqlite").close();
        Sitzung().NeueAbfrage = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase((ordner_ / "leer.sqlite").string());
        Sitzung().Vorgaben.Zahlungsziel = true;
        for (int durchgang = 0; durchgang < 2; ++durchgang) {
            SCOPED_TRACE(durchgang == 0 ? "unsaved changes" : "saved");
            Scheitern<fees::frmKat1>();
            Scheitern<fees::frmKat2>();
            Scheitern<fees::frmKat3>();
            Scheitern<fees::frmKat4>();
            Sitzung().Doc->Save();
            EXPECT_TRUE(Teile(auftrag) == erwartet);
        }
        Sitzung().NeueAbfrage.reset();
        Sitzung().Vorgaben.Zahlungsziel = false;
    }
};

// A comment `text` on the first `wort` in `bereich` (a paragraph or a cell without line breaks).
void Kommentieren(word::Document& doc, const word::Range& bereich, const std::string& wort, const std::string& text) {
    const size_t p = Utf16(bereich.Text()).find(Utf16(wort));
    ASSERT_NE(p, std::u16string::npos) << wort;
    const int32_t start = bereich.Start() + static_cast<int32_t>(p);
    doc.Comments().Add(doc.Range(start, start + Len(wort)), text);
}

// The invoice letter of an office that keeps its templates in Writer: the insertion marker on a
// word of a paragraph, total places on words in the middle of a paragraph and in table cells.
void Briefvorlage(const fs::path& datei) {
    auto doc = word::Document::Neu();
    doc->Content().InsertAfter(
        "Vermessungsbuero Muster\rRechnung Nr. 2026-0007\r\rFuer die Arbeiten berechnen wir:\r"
        "Zusammenstellung der Kosten\rNetto: Betrag und Auslagen: Summe ohne Steuer\r\rMit freundlichen Gruessen");
    auto absatz = [&](const std::string& anfang) {
        const std::string text = doc->Content().Text();
        const int32_t p = static_cast<int32_t>(Utf16(text.substr(0, text.find(anfang))).size());
        const int32_t e = static_cast<int32_t>(Utf16(text.substr(0, text.find('\r', text.find(anfang)))).size());
        return doc->Range(p, e);
    };
    Kommentieren(*doc, absatz("Zusammenstellung"), "Zusammenstellung", "wynStart");
    Kommentieren(*doc, absatz("Netto:"), "Betrag", "wynNetto");
    Kommentieren(*doc, absatz("Netto:"), "Summe", "wynAuslagen");
    // A table of two columns (it adds nothing to the sums) in the empty paragraph before the greeting.
    word::Range platz = absatz("Mit freundlichen");
    platz.SetRange(platz.Start() - 1, platz.Start() - 1);
    word::Table t = doc->Tables().Add(platz, 3, 2);
    const char* zellen[3][2] = {{"MwSt:", "Betrag"}, {"Brutto:", "Betrag gesamt"}, {"Zu zahlen:", "Gesamtbetrag"}};
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 1; c <= 2; ++c) t.Cell(r, c).Range().InsertAfter(zellen[r - 1][c - 1]);
    auto zelle = [&](int32_t r) {
        word::Range z = t.Cell(r, 2).Range();
        z.SetEnd(z.End() - 1);
        return z;
    };
    Kommentieren(*doc, zelle(1), "Betrag", "wynMwSt");
    Kommentieren(*doc, zelle(2), "Betrag", "wynBrutto");
    Kommentieren(*doc, zelle(3), "Gesamtbetrag", "wynGesamt");
    doc->SaveAs(datei);
}

// LibreOffice opens the file and saves it again as .docx, in its own way.
void DurchLibreOffice(const fs::path& datei, const fs::path& ordner) {
    const fs::path aus = ordner / "lo";
    fs::create_directories(aus);
    const std::string befehl = "soffice -env:UserInstallation=file://" + (ordner / "profil").string() +
                               " --headless --norestore --convert-to docx --outdir '" + aus.string() + "' '" +
                               datei.string() + "' > '" + (ordner / "soffice.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(ordner / "soffice.log");
    ASSERT_TRUE(fs::exists(aus / datei.filename())) << test::DateiLesen(ordner / "soffice.log");
    fs::copy_file(aus / datei.filename(), datei, fs::copy_options::overwrite_existing);
}

TEST_F(Fixpunkt, VorlageAusLibreOffice) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path datei = ordner_ / "Auftrag.docx";
    Briefvorlage(datei);
    DurchLibreOffice(datei, ordner_);
    ASSERT_FALSE(HasFatalFailure());
    Öffnen(datei);
    DreiRunden();

    // One total after each place, between the commented word and the text after it.
    word::Document& doc = *Sitzung().Doc;
    const std::string netto = test::Summe(doc);
    ASSERT_FALSE(netto.empty());
    const std::string text = doc.Content().Text();
    EXPECT_NE(text.find("Netto: Betrag" + netto + "  und Auslagen: Summe       0,00 €  ohne Steuer"), std::string::npos)
        << text;
    // In the cells: the commented word, its total, the rest of the cell's text.
    int gefunden = 0;
    for (word::Table t : doc.Tables()) {
        if (test::Zelle(t, 1, 1) != "MwSt:") continue;
        ++gefunden;
        for (int32_t r = 1; r <= 3; ++r) {
            const std::string zelle = test::Zelle(t, r, 2);
            ASSERT_GT(InStr(zelle, " €"), 0) << zelle;
            EXPECT_EQ(InStr(zelle, "€"), InStrRev(zelle, "€")) << "one total only: " << zelle;
            EXPECT_EQ(Mid(zelle, InStr(zelle, " €"), 3), " € ") << zelle;
        }
    }
    EXPECT_EQ(gefunden, 1);
}

TEST_F(Fixpunkt, GescheitertesOkLässtVorlageAusLibreOfficeUnverändert) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path datei = ordner_ / "Vorlage.docx";
    Briefvorlage(datei);
    DurchLibreOffice(datei, ordner_);
    ASSERT_FALSE(HasFatalFailure());
    ZurücknehmenPrüfen(datei);
}

TEST_F(Fixpunkt, GescheitertesOkLässtBeispielvorlageUnverändert) {
    const fs::path vorlage = test::BuildDir() / "examples" / "Rechnung.docx";
    ASSERT_TRUE(fs::exists(vorlage)) << vorlage;
    ZurücknehmenPrüfen(vorlage);
}

TEST_F(Fixpunkt, Beispielvorlage) {
    const fs::path vorlage = test::BuildDir() / "examples" / "Rechnung.docx";
    ASSERT_TRUE(fs::exists(vorlage)) << vorlage;
    fs::copy_file(vorlage, ordner_ / "Auftrag.docx", fs::copy_options::overwrite_existing);
    Öffnen(ordner_ / "Auftrag.docx");
    DreiRunden();
}

}  // namespace

#pragma once
// Building blocks of the invoice tests: a job document made with the document layer, an SQLite
// invoice database, and readers for what SummeBilden and ZahlungsZiel left behind.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "component/sitzung/SitzungsDaten.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

namespace summe_test {

using namespace flavo;

// An amount as the sum table and the total places write it: right-aligned to 11, then " €".
inline std::string B(const std::string& zahl) { return Space(11 - Len(zahl)) + zahl + " €"; }

// One row of a fee table: the amount text of column 5 and, when given, the VAT-rate comment on it.
struct Betragszeile {
    std::string betrag;
    std::optional<std::string> satz = std::nullopt;
    bool leererAbsatz = false;  // the cell holds only an empty paragraph
};

// A fee table: a header row (marked with "Flavo_HX_02_1" unless `marke` is false) and its rows.
struct Gebührentabelle {
    std::vector<Betragszeile> zeilen;
    bool marke = true;
};

// Appends content to a new document, paragraph by paragraph and table by table.
class Vorlage {
public:
    Vorlage() : app_(word::Application::Neu()), doc_(word::Document::Neu(app_)) {}

    // A paragraph of its own at the end of the document.
    Vorlage& Absatz(const std::string& text) {
        word::Range r = doc_->Content();
        r.Collapse(word::wdCollapseEnd);
        r.InsertAfter(text + "\r");
        return *this;
    }
    // A paragraph `davor` + `vor` + `danach` with a comment `kommentar` on the text `vor`.
    Vorlage& Platz(const std::string& vor, const std::string& kommentar, const std::string& danach = "",
                   const std::string& davor = "") {
        word::Range r = doc_->Content();
        r.Collapse(word::wdCollapseEnd);
        const int32_t start = r.Start() + Len(davor);
        r.InsertAfter(davor + vor + danach + "\r");
        doc_->Comments().Add(doc_->Range(start, start + Len(vor)), kommentar);
        return *this;
    }
    Vorlage& Tabelle(const Gebührentabelle& t) {
        Absatz("");
        word::Table tab = NeueTabelle(static_cast<int32_t>(t.zeilen.size()) + 1, 5);
        tab.Cell(1, 1).Range().InsertAfter("Nr.");
        tab.Cell(1, 2).Range().InsertAfter("Gegenstand");
        tab.Cell(1, 5).Range().InsertAfter("\v\vGebühr [€]");
        if (t.marke) doc_->Comments().Add(tab.Cell(1, 5).Range(), "Flavo_HX_02_1");
        for (size_t i = 0; i < t.zeilen.size(); ++i) {
            const auto& z = t.zeilen[i];
            const int32_t r = static_cast<int32_t>(i) + 2;
            tab.Cell(r, 2).Range().InsertAfter("Posten " + std::to_string(i + 1));
            if (z.leererAbsatz) tab.Cell(r, 5).Range().InsertParagraphAfter();
            tab.Cell(r, 5).Range().InsertAfter(z.betrag);
            if (z.satz) doc_->Comments().Add(tab.Cell(r, 5).Range(), *z.satz);
        }
        return *this;
    }
    // A table of `zeilen` x `spalten` with the given texts; `kommentar` on cell (kr, kc) when set.
    Vorlage& FreieTabelle(const std::vector<std::vector<std::string>>& zeilen, const std::string& kommentar = "",
                          int32_t kr = 1, int32_t kc = 1) {
        Absatz("");
        word::Table tab = NeueTabelle(static_cast<int32_t>(zeilen.size()), static_cast<int32_t>(zeilen[0].size()));
        for (size_t r = 0; r < zeilen.size(); ++r)
            for (size_t c = 0; c < zeilen[r].size(); ++c)
                if (!zeilen[r][c].empty())
                    tab.Cell(static_cast<int32_t>(r) + 1, static_cast<int32_t>(c) + 1).Range().InsertAfter(zeilen[r][c]);
        if (!kommentar.empty()) doc_->Comments().Add(tab.Cell(kr, kc).Range(), kommentar);
        return *this;
    }
    // A text box of that name, anchored at the end of the document.
    Vorlage& Textfeld(const std::string& name) {
        word::Shape s = doc_->Shapes().AddTextbox(word::msoTextOrientationHorizontal, 50, 50, 100, 20,
                                                  EndeDesTexts());
        s.SetName(name);
        return *this;
    }

    // Saves the document and opens it again from disk, as a host hands over a job's file.
    ComPtr<word::Document> Öffnen(const std::filesystem::path& pfad) {
        doc_->SaveAs(pfad);
        doc_.reset();
        app_ = word::Application::Neu();
        return word::Document::Open(pfad, app_);
    }

private:
    word::Range EndeDesTexts() {
        word::Range r = doc_->Content();
        r.Collapse(word::wdCollapseEnd);
        return r;
    }
    word::Table NeueTabelle(int32_t zeilen, int32_t spalten) {
        return doc_->Tables().Add(EndeDesTexts(), zeilen, spalten);
    }

    ComPtr<word::Application> app_;
    ComPtr<word::Document> doc_;
};

// The text of a cell without its end-of-cell mark.
inline std::string Zelltext(const word::Table& t, int32_t r, int32_t c) {
    std::string s = t.Cell(r, c).Range().Text();
    return s.size() >= 2 ? s.substr(0, s.size() - 2) : s;
}

// Every table of the document that carries a comment "RE_Summe".
inline std::vector<word::Table> Summentabellen(word::Document& doc) {
    std::vector<word::Table> r;
    for (auto& t : doc.Tables().Alle()) {
        bool markiert = false;
        for (auto& k : t.Range().Comments().Alle()) markiert = markiert || k.Range().Text() == "RE_Summe";
        if (markiert) r.push_back(t);
    }
    return r;
}

using Tabellentext = std::vector<std::array<std::string, 4>>;

inline Tabellentext Inhalt(word::Table& t) {
    Tabellentext r;
    for (int32_t i = 1; i <= t.Rows().Count(); ++i)
        r.push_back({Zelltext(t, i, 1), Zelltext(t, i, 2), Zelltext(t, i, 3), Zelltext(t, i, 4)});
    return r;
}

// The paragraph of the main text that starts with `anfang` (empty when there is none).
inline std::string Absatztext(word::Document& doc, const std::string& anfang) {
    std::string text = doc.Content().Text();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t ende = text.find('\r', pos);
        if (ende == std::string::npos) ende = text.size();
        std::string zeile = text.substr(pos, ende - pos);
        if (zeile.rfind(anfang, 0) == 0) return zeile;
        pos = ende + 1;
    }
    return {};
}

// An SQLite invoice database with the tables the invoice module reads.
class Rechnungsdatenbank {
public:
    // The example job's schema; `mitRechnung` false leaves out the table Rechnung.
    explicit Rechnungsdatenbank(const std::filesystem::path& pfad, bool mitRechnung = true) {
        std::ofstream{pfad};  // an empty file is an empty database
        db = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
        db->Execute(test::DateiLesen(test::SourceDir() / "examples" / "datenbank" / "schema.sql"));
        if (!mitRechnung) db->Execute("DROP TABLE Rechnung");
    }
    void Rechnung(int32_t id, int32_t auftrag, int32_t nummer, int16_t art, Variant netto = Variant::Null(),
                  Variant brutto = Variant::Null(), Variant frei = Variant::Null()) {
        db->Execute(
            "INSERT INTO Rechnung (ID_Rechnungsnummer, ID_Auftragsnummer, Rechnungsnummer, Rechnungsart, "
            "NettoRechnung, Brutto, MehrwertsteuerFreierbetrag) VALUES (?, ?, ?, ?, ?, ?, ?)",
            dao::Parameter{id, auftrag, nummer, art, netto, brutto, frei});
    }
    void Termin(int32_t art, int32_t rechnung, const std::string& isoDatum) {
        db->Execute("INSERT INTO Termine (ID_Terminart, ID_Rechnungsnummer, Datum) VALUES (?, ?, ?)",
                    dao::Parameter{art, rechnung, isoDatum});
    }
    void Version(float abstand, const std::string& text, int16_t bund) {
        db->Execute("INSERT INTO Version (AbstandZahlungsziel, Zahlungsziel, BundZahlungsziel) VALUES (?, ?, ?)",
                    dao::Parameter{abstand, text, bund});
    }
    // The host's recordset on one invoice row.
    ComPtr<dao::Recordset> Zeile(int32_t id) {
        return db->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = ?", dao::Parameter{id},
                                 dao::dbOpenDynaset);
    }
    Variant Feld(int32_t id, const std::string& name) { return Zeile(id)->Fields(name).Value(); }

    ComPtr<dao::Database> db;
};

// Every test starts from empty shared state, a German locale and a log of its own.
class Rechnungstest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Deutsch();
        ordner = test::Scratch();
        SetzeProtokollOrdner(ordner);
        auto& s = Sitzung();
        s.Doc.reset();
        s.WordApp.reset();
        s.NeueAbfrage.reset();
        s.Rechnung.reset();
        s.Vorgaben = Rechnungsvorgaben{};
        s.Vorgaben.Mehrwertsteuersatz = 16;
        s.Vorgaben.AbschlagProzent = 100;
    }
    void TearDown() override {
        auto& s = Sitzung();
        s.Doc.reset();
        s.WordApp.reset();
        s.NeueAbfrage.reset();
        s.Rechnung.reset();
        SetzeProtokollOrdner({});
    }
    // Hands a document to the component as the host does.
    void Übergeben(ComPtr<word::Document> doc) {
        Sitzung().WordApp = doc->Application();
        Sitzung().Doc = std::move(doc);
    }
    // Saves the document the component worked on and opens it again.
    ComPtr<word::Document> Gespeichert() {
        auto pfad = Sitzung().Doc->FullName();
        Sitzung().Doc->Save();
        return word::Document::Open(pfad, word::Application::Neu());
    }
    std::string Protokoll() const {
        auto p = ProtokollDatei();
        return std::filesystem::exists(p) ? test::DateiLesen(p) : std::string();
    }

    std::filesystem::path ordner;
};

// A job database with a final invoice and an instalment invoice to deduct.
class Rechnungszeile : public Rechnungstest {
protected:
    void SetUp() override {
        Rechnungstest::SetUp();
        db.emplace(ordner / "rechnung.sqlite");
        // Job 7: the current final invoice 10, an instalment invoice 11 with its date, an invoice
        // of another kind and an instalment invoice of another job.
        db->Rechnung(10, 7, 510, 4);
        db->Rechnung(11, 7, 511, 5, 10000.0, 11600.0, 0.0);
        db->Rechnung(12, 7, 512, 7, 500.0, 580.0, 0.0);
        db->Rechnung(13, 8, 513, 5, 99900.0, 99900.0, 0.0);
        db->Rechnung(20, 9, 520, 1);
        db->Rechnung(21, 9, 521, 7);
        db->Rechnung(22, 9, 522, 4);
        db->Termin(3, 11, "2026-02-01");
        db->Termin(8, 11, "2026-03-01");
        Sitzung().NeueAbfrage = db->db;
    }
    void Dokument(const Gebührentabelle& t) {
        Vorlage v;
        v.Platz("Gesamt:", "wynGesamt")
            .Platz("Netto:", "wynNetto")
            .Platz("MwSt:", "wynMwSt")
            .Platz("Brutto:", "wynBrutto")
            .Platz("Auslagen:", "wynAuslagen")
            .Tabelle(t);
        Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    }
    std::optional<Rechnungsdatenbank> db;
};

}  // namespace summe_test

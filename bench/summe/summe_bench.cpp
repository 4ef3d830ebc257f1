// SummeBilden on job documents of 5, 50 and 200 fee tables of 10 rows: open the .docx, rebuild
// the totals (sum table, places, invoice row, payment-term box), save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "component/sitzung/SitzungsDaten.h"
#include "document/G_modSumme.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Gebietsschema.h"
#include "shared/Fehlerprotokoll.h"

namespace {

using namespace flavo;

std::filesystem::path Ordner() {
    static const std::filesystem::path p = [] {
        auto o = std::filesystem::temp_directory_path() / ("flavo-bench-summe-" + std::to_string(::getpid()));
        std::filesystem::create_directories(o);
        return o;
    }();
    return p;
}

// A job document: the total places, then `tabellen` marked fee tables of 10 amount rows.
std::filesystem::path Vorlage(int tabellen) {
    auto pfad = Ordner() / ("vorlage-" + std::to_string(tabellen) + ".docx");
    if (std::filesystem::exists(pfad)) return pfad;
    auto doc = word::Document::Neu();
    auto absatz = [&](const std::string& text, const std::string& kommentar) {
        word::Range r = doc->Content();
        r.Collapse(word::wdCollapseEnd);
        const int32_t start = r.Start();
        r.InsertAfter(text + "\r");
        if (!kommentar.empty()) doc->Comments().Add(doc->Range(start, start + static_cast<int32_t>(text.size())), kommentar);
    };
    absatz("Gesamt:", "wynGesamt");
    absatz("Netto: ", "wynNetto");
    absatz("MwSt:  ", "wynMwSt");
    for (int t = 0; t < tabellen; ++t) {
        absatz("", "");
        word::Range ende = doc->Content();
        ende.Collapse(word::wdCollapseEnd);
        word::Table tab = doc->Tables().Add(ende, 11, 5);
        tab.Cell(1, 5).Range().InsertAfter("\v\vGebühr [€]");
        doc->Comments().Add(tab.Cell(1, 5).Range(), "Flavo_HX_02_1");
        for (int r = 2; r <= 11; ++r) {
            tab.Cell(r, 1).Range().InsertAfter(std::to_string(r - 1));
            tab.Cell(r, 2).Range().InsertAfter("Flurstück " + std::to_string(t) + "/" + std::to_string(r));
            tab.Cell(r, 5).Range().InsertAfter("    1" + std::to_string(r) + "0,50 €");
            if (r == 11) doc->Comments().Add(tab.Cell(r, 5).Range(), "7");
        }
    }
    absatz("Ende", "wynStart");
    doc->SaveAs(pfad);
    return pfad;
}

ComPtr<dao::Database> Datenbank() {
    static ComPtr<dao::Database> db = [] {
        auto pfad = Ordner() / "rechnung.sqlite";
        std::ofstream{pfad};
        auto d = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
        d->Execute(
            "CREATE TABLE Rechnung (ID_Rechnungsnummer INTEGER PRIMARY KEY, ID_Auftragsnummer INTEGER, "
            "Rechnungsnummer INTEGER, Rechnungsart SMALLINT, NettoRechnung DOUBLE, Brutto DOUBLE, "
            "MehrwertsteuerFreierbetrag DOUBLE, Mehrwertsteuersatz SMALLINT)");
        d->Execute("CREATE TABLE Termine (ID_Termin INTEGER PRIMARY KEY, ID_Terminart INTEGER, "
                   "ID_Rechnungsnummer INTEGER, Datum DATETIME)");
        d->Execute("CREATE TABLE Version (ID INTEGER PRIMARY KEY, AbstandZahlungsziel SINGLE, Zahlungsziel TEXT, "
                   "BundZahlungsziel SMALLINT)");
        d->Execute("INSERT INTO Rechnung VALUES (1, 7, 101, 1, NULL, NULL, NULL, NULL)");
        d->Execute("INSERT INTO Termine VALUES (1, 8, 1, '2026-03-01')");
        d->Execute("INSERT INTO Version VALUES (1, 25.5, 'Zahlbar bis <14> ohne Abzug.', 0)");
        return d;
    }();
    return db;
}

void BM_SummeBilden(benchmark::State& state) {
    Gebietsschema::Setze(Gebietsschema::Deutsch());
    SetzeProtokollOrdner(Ordner());
    const auto vorlage = Vorlage(static_cast<int>(state.range(0)));
    const auto arbeit = Ordner() / "arbeit.docx";
    auto& s = Sitzung();
    s.NeueAbfrage = Datenbank();
    s.Vorgaben.Mehrwertsteuersatz = 16;
    s.Vorgaben.AbschlagProzent = 100;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(vorlage, arbeit, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        s.Doc = word::Document::Open(arbeit);
        s.WordApp = s.Doc->Application();
        s.Rechnung = s.NeueAbfrage->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = 1",
                                                  dao::dbOpenDynaset);
        SummeBilden(true);
        s.Doc->Save();
        s.Rechnung.reset();
        s.Doc.reset();
        s.WordApp.reset();
    }
    state.counters["Tabellen"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SummeBilden)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// SummeBilden on job documents of 10, 50, 200 and 1000 fee tables of 10 rows (bench/word/rechnung.h):
// open the .docx, rebuild the totals (sum table, places, invoice row, payment-term box), save. The
// counter Zeit/Tabelle shows whether the cost per table stays flat as the invoice grows;
// bench/peers/python_docx_vergleich.py runs it beside python-docx. BM_RechnungPrüfen times the
// read-back of the invoice SummeBilden leaves (sum table, total places, invoice row) on its own,
// for its share of the OK.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "document/Rechnungsprobe.h"
#include "summenlauf.h"

namespace {

using namespace flavo;

void BM_SummeBilden(benchmark::State& state) {
    bench::SummensitzungEinrichten();
    const auto tabellen = static_cast<int>(state.range(0));
    const auto vorlage = bench::Rechnung(tabellen);
    const auto arbeit = bench::Ordner() / ("arbeit-" + std::to_string(tabellen) + ".docx");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(vorlage, arbeit, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        bench::Summenlauf(arbeit);
    }
    state.counters["Tabellen"] = tabellen;
    state.counters["Zeit/Tabelle"] =
        benchmark::Counter(tabellen, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SummeBilden)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RechnungPrüfen(benchmark::State& state) {
    bench::SummensitzungEinrichten();
    const auto tabellen = static_cast<int>(state.range(0));
    const auto arbeit = bench::Ordner() / ("probe-" + std::to_string(tabellen) + ".docx");
    std::filesystem::copy_file(bench::Rechnung(tabellen), arbeit, std::filesystem::copy_options::overwrite_existing);
    auto& s = Sitzung();
    s.Doc = word::Document::Open(arbeit);
    s.WordApp = s.Doc->Application();
    s.Rechnung = s.NeueAbfrage->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = 1", dao::dbOpenDynaset);
    SummeBilden(true);
    word::Table summentabelle;
    for (auto& t : s.Doc->Tables().Alle())
        for (auto& k : t.Range().Comments().Alle())
            if (k.Range().Text() == "RE_Summe") summentabelle = t;
    for (auto _ : state) RechnungPrüfen(*s.Doc, summentabelle, s.Rechnung.get());
    s.Rechnung.reset();
    s.Doc.reset();
    s.WordApp.reset();
    state.counters["Tabellen"] = tabellen;
}
BENCHMARK(BM_RechnungPrüfen)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

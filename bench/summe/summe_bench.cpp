// SummeBilden on job documents of 10, 50, 200 and 1000 fee tables of 10 rows (bench/word/rechnung.h):
// open the .docx, rebuild the totals (sum table, places, invoice row, payment-term box), save. The
// counter Zeit/Tabelle shows whether the cost per table stays flat as the invoice grows;
// bench/peers/python_docx_vergleich.py runs it beside python-docx.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();

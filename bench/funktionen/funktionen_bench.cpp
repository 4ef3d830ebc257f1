// Texts per second of the number formatter and the reader, on the kinds of text the grids hold.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/Gebietsschema.h"
#include "shared/Funktionen.h"

namespace {

const std::vector<std::string>& Eingaben() {
    static const std::vector<std::string> texte = {"1234,5", "-1234,567", "", "1234567,89", "12,5", "2,345",
                                                   "1.234,56", "1234 567", "abc", "999,999", "10%", "   1.234,50"};
    return texte;
}

void BM_WertFormatieren(benchmark::State& state) {
    flavo::Gebietsschema::Setze(flavo::Gebietsschema::Deutsch());
    const auto& texte = Eingaben();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(flavo::WertFormatieren(texte[i], 11, 2));
        if (++i == texte.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WertFormatieren);

void BM_CVal(benchmark::State& state) {
    flavo::Gebietsschema::Setze(flavo::Gebietsschema::Deutsch());
    // Texts that read without a logged failure, as the component's own text does.
    const std::vector<std::string> texte = {"   1.234,56", "12,50 €", "12 m", "-2,5", "", "       0,00", "1.234.567,89"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(flavo::CVal(texte[i]));
        if (++i == texte.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CVal);

}  // namespace

BENCHMARK_MAIN();

// The host's document view on invoices of 5, 50 and 200 fee tables of 10 rows (5 columns): the
// whole view built afresh (what every change of the document costs), and the look after a form
// closed without a change (what a cancelled form costs: the comparison, no rebuild).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdlib>
#include <map>
#include <string>

#include "Dokumentansicht.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"

namespace {

using namespace flavo;

// An invoice letter with `tabellen` fee tables, each with a header and 10 amount rows; made once
// per size (the benchmark library calls a benchmark more than once).
word::Document& Rechnung(int tabellen) {
    static std::map<int, ComPtr<word::Document>> fertig;
    if (auto it = fertig.find(tabellen); it != fertig.end()) return *it->second;
    auto doc = word::Document::Neu();
    doc->Content().InsertAfter("Vermessungsbüro Muster\rRechnung Nr. 2026-0057\rWir berechnen:\r");
    for (int t = 0; t < tabellen; ++t) {
        word::Range ende = doc->Content();
        ende.Collapse(word::wdCollapseEnd);
        word::Table tab = doc->Tables().Add(ende, 11, 5);
        tab.Cell(1, 1).Range().InsertAfter("Flurstückszerlegung nach Nr. 78.1\v\vFlurstücke/Zuflurstücke");
        tab.Cell(1, 5).Range().InsertAfter("\v\vGebühr [€]");
        for (int r = 2; r <= 11; ++r) {
            tab.Cell(r, 1).Range().InsertAfter("Flst.Nr. " + std::to_string(t) + "/" + std::to_string(r));
            tab.Cell(r, 3).Range().InsertAfter("     450");
            tab.Cell(r, 4).Range().InsertAfter("  120,00");
            tab.Cell(r, 5).Range().InsertAfter("  1.1" + std::to_string(r) + "7,17 €");
        }
        doc->Content().InsertAfter("\r");
    }
    doc->Content().InsertAfter("Mit freundlichen Grüßen\r");
    return *(fertig[tabellen] = doc);
}

struct Ansicht {
    host::Dokumentansicht view;
    Ansicht() {
        view.resize(500, 800);
        view.show();
    }
};

void Zähler(benchmark::State& state, int tabellen) {
    state.counters["tables"] = tabellen;
    state.counters["cells"] = tabellen * 11 * 5;
    state.counters["cells_per_s"] =
        benchmark::Counter(static_cast<double>(tabellen) * 55, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AnsichtAufbauen(benchmark::State& state) {
    const int tabellen = static_cast<int>(state.range(0));
    word::Document& doc = Rechnung(tabellen);
    Ansicht a;
    a.view.Anzeigen(doc);
    QApplication::processEvents();
    for (auto _ : state) {
        a.view.Anzeigen(doc);
        QApplication::processEvents();  // the view lays out and paints what it was given
    }
    Zähler(state, tabellen);
}
BENCHMARK(BM_AnsichtAufbauen)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_AnsichtUnverändert(benchmark::State& state) {
    const int tabellen = static_cast<int>(state.range(0));
    word::Document& doc = Rechnung(tabellen);
    Ansicht a;
    a.view.Anzeigen(doc);
    QApplication::processEvents();
    const int32_t aufbauten = a.view.Aufbauten();
    for (auto _ : state) benchmark::DoNotOptimize(a.view.Auffrischen(doc));
    if (a.view.Aufbauten() != aufbauten) state.SkipWithError("the unchanged document was rebuilt");
    Zähler(state, tabellen);
}
BENCHMARK(BM_AnsichtUnverändert)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    flavo::ui::AnwendungSicherstellen();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

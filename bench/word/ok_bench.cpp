// OK of the parcel-subdivision form writing L = 500, 5000 and 20000 lines into an invoice of 20
// fee tables: the form writes its table line by line and cell by cell, formats it and runs the
// sum pass. Filling the grid is not timed. The counter Zeit/Zeile shows whether the cost per
// written line stays flat as the table grows.
#include <benchmark/benchmark.h>

#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "component/sitzung/SitzungsDaten.h"
#include "document/WB_WordAuto.h"
#include "fees/kat1/frmKat1.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "formularsitzung.h"
#include "rechnung.h"

namespace {

using namespace flavo;

void ParzellenOK(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::Formularsitzung sitzung(bench::Ordner());
    ui::SetzeMeldungsBeobachter([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });

    const auto zeilen = static_cast<int32_t>(state.range(0));
    // The invoice's tables belong to another form, so this one starts without a table of its own.
    const auto vorlage = bench::Rechnung(20, "Flavo_HX_02_4");
    const auto arbeit = bench::Ordner() / "ok-arbeit.docx";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(vorlage, arbeit, std::filesystem::copy_options::overwrite_existing);
        auto doc = word::Document::Open(arbeit);
        Sitzung().Doc = doc;
        Sitzung().WordApp = doc->Application();
        SetzeTabellenNr(0);
        auto form = std::make_unique<fees::frmKat1>();
        form->Show();
        form->Gitter.Rows(zeilen);
        form->Gebühren.assign(static_cast<size_t>(zeilen) + 1, 0.0);
        for (int32_t r = 1; r <= zeilen; ++r) {
            form->Gitter.CellText(r, 1, "Flst.Nr. " + std::to_string(r));
            form->Gitter.CellText(r, 2, "     500");
            form->Gitter.CellText(r, 3, "    5,00");
            form->Gitter.CellText(r, 4, r % 3 ? "1000" : " 333");
        }
        form->cmdRefresh_Click();
        state.ResumeTiming();
        form->CommandEnde_Click();
        state.PauseTiming();
        if (form->Loaded()) state.SkipWithError("OK did not close the form");
        form.reset();
        Sitzung().Doc.reset();
        Sitzung().WordApp.reset();
        state.ResumeTiming();
    }
    ui::SetzeMeldungsBeobachter({});
    state.counters["Zeilen"] = zeilen;
    state.counters["Zeit/Zeile"] =
        benchmark::Counter(zeilen, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ParzellenOK)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

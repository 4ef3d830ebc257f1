// The parcel data import of the parcel-subdivision form over workbooks of n parcel rows (the
// largest, 32,766 rows, is every row the import's 16-bit row counter can name), from .xlsx and
// from .xls, taken apart into what it costs:
//   BM_MappeLesen     open the workbook and read the four cells of every row, as the import does
//   BM_GitterFüllen   the import's grid statements for n rows, with cells already read
//   BM_Neuberechnung  the fees of every line, computed once after the rows are in: in the
//                     import's batch (stapel:1) and on its own, as the refresh button does it
//   BM_Import         the whole import behind the Import button: all of the above
//   BM_ImportJeLesen  the import and the read of the same workbook, alternately in one run; the
//                     counter "Import/Lesen" is the import's CPU time over the read's
// The counter "s/Zeile" is the time per row; it stays flat as n grows when the cost is linear.
// At the largest size the form is full before the sheet ends: the import takes rows up to the
// form's line limit and tells so in a message box, which the benchmark answers as a user would.
//
// Run: QT_QPA_PLATFORM=offscreen nice build/bin/bench_import
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <ctime>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../word/formularsitzung.h"
#include "Mappenschreiber.h"
#include "component/sitzung/SitzungsDaten.h"
#include "fees/kat1/frmKat1.h"
#include "platform/excel/Excel.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"

using namespace flavo;
namespace fs = std::filesystem;

namespace {

constexpr int64_t Größte = 32766;

// A folder of this run's workbooks and log, removed at the end.
struct Arbeitsordner {
    fs::path pfad = fs::temp_directory_path() / ("flavo-import-bench-" + std::to_string(getpid()));
    Arbeitsordner() { fs::create_directories(pfad); }
    ~Arbeitsordner() {
        std::error_code ec;
        fs::remove_all(pfad, ec);
    }
};
const fs::path& Ordner() {
    static Arbeitsordner o;
    return o.pfad;
}

// Parcel rows 2 to n + 1 under a heading row: a text parcel, numbers for area and land value,
// and a share that is left empty in every third row.
std::vector<std::vector<Variant>> Parzellen(int64_t n) {
    std::vector<std::vector<Variant>> zeilen{{"Flurstück", "Fläche", "Bodenwert", "Anteil"}};
    for (int64_t r = 2; r <= n + 1; ++r)
        zeilen.push_back({"12/" + std::to_string(r), 100.0 + static_cast<double>(r % 900),
                          2.5 + static_cast<double>(r % 40), r % 3 == 0 ? Variant() : Variant(500.0)});
    return zeilen;
}

// The workbook of n rows as .xlsx (art 0) or .xls (art 1), made once per run.
fs::path Mappe(int64_t art, int64_t n) {
    static std::map<std::pair<int64_t, int64_t>, fs::path> gemacht;
    if (auto it = gemacht.find({art, n}); it != gemacht.end()) return it->second;
    const fs::path xlsx = Ordner() / ("alb" + std::to_string(n) + ".xlsx");
    if (!fs::exists(xlsx)) test::XlsxSchreiben(xlsx, Parzellen(n));
    fs::path p = xlsx;
    if (art == 1) {
        p = Ordner() / ("alb" + std::to_string(n) + ".xls");
        const std::string befehl = "soffice --headless --norestore -env:UserInstallation=file://" +
                                   (Ordner() / "lo").string() + " --convert-to xls --outdir '" + Ordner().string() +
                                   "' '" + xlsx.string() + "' >/dev/null 2>&1";
        if (std::system(befehl.c_str()) != 0 || !fs::exists(p)) return {};
    }
    return gemacht[{art, n}] = p;
}

const char* Art(int64_t art) { return art == 1 ? "xls" : "xlsx"; }

// The workbook of a run with the arguments (art, n), its kind as the label; empty (and the run
// skipped) when there is none.
fs::path MappeDesLaufs(benchmark::State& state) {
    const fs::path p = Mappe(state.range(0), state.range(1));
    if (p.empty()) state.SkipWithError("LibreOffice did not convert the workbook");
    state.SetLabel(Art(state.range(0)));
    return p;
}

bool Leer(const Variant& v) { return v.IstEmpty() || (v.IstText() && v.Text().empty()); }

void ZeitJeZeile(benchmark::State& state, int64_t zeilen) {
    state.counters["Zeilen"] = static_cast<double>(zeilen);
    state.counters["s/Zeile"] = benchmark::Counter(static_cast<double>(zeilen),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The parcel-subdivision form inside a host window, on an empty job document.
class Formular {
public:
    Formular() : sitzung_(Ordner()) {
        auto& s = Sitzung();
        auto doc = word::Document::Neu();
        doc->Content().InsertAfter("Rechnung");
        doc->SaveAs(Ordner() / "Auftrag.docx");
        s.Doc = doc;
        s.WordApp = doc->Application();
        form_ = std::make_unique<fees::frmKat1>();
        form_->Show();
        // The message of a full form has one button; whichever it is, it is pressed.
        ui::SetzeMeldungsBeobachter([](QMessageBox& box) {
            if (QAbstractButton* b = box.defaultButton() ? box.defaultButton() : box.buttons().value(0)) b->click();
        });
    }
    ~Formular() {
        ui::SetzeMeldungsBeobachter({});
        ui::CommonDialog::SetzeAntwort({});
        form_.reset();
        Sitzung().Doc.reset();
        Sitzung().WordApp.reset();
    }
    fees::frmKat1& operator*() { return *form_; }
    fees::frmKat1* operator->() { return form_.get(); }
    // The grid lines after importing a sheet of n rows: one per row, up to the line limit.
    int32_t ZeilenNachImport(int64_t n) const {
        return static_cast<int32_t>(std::min<int64_t>(n + 1, form_->Zeilengrenze()));
    }
    // The file the import's dialog is answered with.
    void DateiWählen(const fs::path& p) {
        ui::CommonDialog::SetzeAntwort([p](ui::CommonDialog& d) {
            d.FileName = p.string();
            return true;
        });
    }
    // Back to the one line a new form opens with.
    void Leeren() {
        form_->Gitter.Rows(1);
        form_->Gebühren.assign(2, 0.0);
        form_->Gitter.Row(1);
        form_->Gitter.Col(1);
    }

private:
    bench::Formularsitzung sitzung_;  // first in, last out: the form goes before its MDI area
    std::unique_ptr<fees::frmKat1> form_;
};

// Reads the four cells of every row up to the first empty one, as the import does; the rows read.
int64_t MappeLesen(const fs::path& p) {
    auto excel = excel::Application::Global();
    auto mappe = excel->Workbooks().Open(p.string());
    auto blatt = excel->Worksheets(mappe->ActiveSheet()->Name());
    int64_t gelesen = 0;
    for (int32_t i = 2; !Leer(blatt->Cells(i, 1).Value()); ++i, ++gelesen)
        for (int32_t c = 1; c <= 4; ++c) benchmark::DoNotOptimize(blatt->Cells(i, c).Value());
    mappe->Close();
    return gelesen;
}

void BM_MappeLesen(benchmark::State& state) {
    const int64_t n = state.range(1);
    const fs::path p = MappeDesLaufs(state);
    if (p.empty()) return;
    int64_t gelesen = 0;
    for (auto _ : state) gelesen = MappeLesen(p);
    if (gelesen != n) state.SkipWithError("wrong number of rows read");
    ZeitJeZeile(state, n);
}

// The statements the import runs per row, in one batch of the grid as during an import.
void BM_GitterFüllen(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::vector<std::vector<Variant>> zeilen = Parzellen(n);
    Formular form;
    ui::Grid& g = form->Gitter;
    for (auto _ : state) {
        state.PauseTiming();
        form.Leeren();
        state.ResumeTiming();
        g.StapelBeginnen();
        for (size_t i = 1; i < zeilen.size(); ++i) {
            const std::vector<Variant>& z = zeilen[i];
            g.InsertRow(g.Row());
            g.RowHeight(g.Row(), 300);
            form->Gebühren.insert(form->Gebühren.begin() + g.Row(), 0.0);
            for (int32_t c = 1; c <= 3; ++c) {
                g.Col(c);
                g.Text(z[static_cast<size_t>(c - 1)]);
            }
            g.Col(4);
            g.Text(Leer(z[3]) ? Variant("1000") : z[3]);
            ui::DoEvents();
        }
        g.StapelBeenden();
    }
    if (g.Rows() != n + 1) state.SkipWithError("wrong number of grid rows");
    ZeitJeZeile(state, n);
}

void BM_Neuberechnung(benchmark::State& state) {
    const int64_t n = state.range(0);
    state.SetLabel(state.range(1) != 0 ? "im Stapel" : "allein");
    const fs::path p = Mappe(0, n);
    Formular form;
    form.DateiWählen(p);
    form->cmdImport_Click();
    const bool stapel = state.range(1) != 0;
    for (auto _ : state) {
        if (stapel) form->Gitter.StapelBeginnen();
        form->cmdRefresh_Click();
        if (stapel) form->Gitter.StapelBeenden();
    }
    if (form->Gitter.Rows() != form.ZeilenNachImport(n)) state.SkipWithError("wrong number of grid rows");
    ZeitJeZeile(state, form->Gitter.Rows() - 1);
}

void BM_Import(benchmark::State& state) {
    const int64_t n = state.range(1);
    const fs::path p = MappeDesLaufs(state);
    if (p.empty()) return;
    Formular form;
    form.DateiWählen(p);
    for (auto _ : state) {
        state.PauseTiming();
        form.Leeren();
        state.ResumeTiming();
        form->cmdImport_Click();
    }
    if (form->Gitter.Rows() != form.ZeilenNachImport(n)) state.SkipWithError("wrong number of grid rows");
    ZeitJeZeile(state, form->Gitter.Rows() - 1);
}

double CpuSekunden() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The import against the read of the same workbook, one after the other in every iteration, so
// both see the same load; the median of the per-iteration ratios is the counter.
void BM_ImportJeLesen(benchmark::State& state) {
    const int64_t n = state.range(1);
    const fs::path p = MappeDesLaufs(state);
    if (p.empty()) return;
    Formular form;
    form.DateiWählen(p);
    std::vector<double> import, lesen, verhältnis;
    for (auto _ : state) {
        state.PauseTiming();
        form.Leeren();
        state.ResumeTiming();
        double t0 = CpuSekunden();
        if (MappeLesen(p) != n) return state.SkipWithError("wrong number of rows read");
        double t1 = CpuSekunden();
        form->cmdImport_Click();
        double t2 = CpuSekunden();
        lesen.push_back(t1 - t0);
        import.push_back(t2 - t1);
        verhältnis.push_back((t2 - t1) / (t1 - t0));
    }
    if (form->Gitter.Rows() != form.ZeilenNachImport(n)) return state.SkipWithError("wrong number of grid rows");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["Zeilen"] = form->Gitter.Rows() - 1;
    state.counters["Import_ms"] = median(import) * 1e3;
    state.counters["Lesen_ms"] = median(lesen) * 1e3;
    state.counters["Import/Lesen"] = median(verhältnis);
}

void Größen(benchmark::internal::Benchmark* b) {
    for (int64_t n : {int64_t{1024}, int64_t{8192}, Größte}) b->Arg(n);
}
void ArtenUndGrößen(benchmark::internal::Benchmark* b) {
    for (int64_t art : {0, 1})
        for (int64_t n : {int64_t{1024}, int64_t{8192}, Größte}) b->Args({art, n});
}

BENCHMARK(BM_MappeLesen)->Apply(ArtenUndGrößen)->ArgNames({"xls", "n"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitterFüllen)->Apply(Größen)->ArgNames({"n"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Neuberechnung)->ArgsProduct({{1024, 8192, Größte}, {1, 0}})->ArgNames({"n", "stapel"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Apply(ArtenUndGrößen)->ArgNames({"xls", "n"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJeLesen)->Apply(ArtenUndGrößen)->ArgNames({"xls", "n"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3);

}  // namespace
BENCHMARK_MAIN();

// Peak memory of opening a workbook and reading its cells, in a child process of its own so
// that each measurement starts from a small process and reads nothing of the others:
//   BM_GeteilterText  one shared string of `kb` KB that 2000 cells refer to (.xlsx)
//   BM_GroßesBlatt    one sheet part of `mb` MB: four cells a row, numbers, shared and inline texts
//   BM_DreiBlätter    three sheets of `zeilen` rows of 16-character texts, against the budget
// The counter "Spitze_MB" is the child's resident peak in MiB (getrusage of the child); "Teil_MB"
// the size of the unpacked sheet part in MB (10^6 bytes). Goals: at most 150 MB for 2000 references to 1 MB, and at
// most 500 MB for a sheet part of 100 MB.
//
// Run: build/bin/bench_mappenspeicher
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Laufzeitfehler.h"

using namespace flavo;
namespace fs = std::filesystem;

namespace {

const std::string Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of `blätter` sheets ("ALB", "ALB2", ...), each with the given sheet part, and the
// given shared strings.
void Schreiben(const fs::path& p, const std::string& blatt, const std::string& sst, int blätter = 1) {
    const std::string teile[][2] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + Rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst " + Ns + ">" + sst + "</sst>"}};
    std::string blattliste, beziehungen;
    for (int b = 1; b <= blätter; ++b) {
        const std::string n = std::to_string(b);
        blattliste += "<sheet name=\"ALB" + (b > 1 ? n : "") + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        beziehungen += "<Relationship Id=\"rId" + n + "\" Type=\"" + Rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    }
    const std::string mappe = "<workbook " + Ns + " xmlns:r=\"" + Rel + "\"><sheets>" + blattliste + "</sheets></workbook>";
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + beziehungen +
                             "<Relationship Id=\"rIdS\" Type=\"" + Rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    std::vector<std::string> namen;
    for (int b = 1; b <= blätter; ++b) namen.push_back("xl/worksheets/sheet" + std::to_string(b) + ".xml");
    fs::remove(p);
    int fehler = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE, &fehler);
    for (const auto& t : teile) zip_file_add(z, t[0].c_str(), zip_source_buffer(z, t[1].data(), t[1].size(), 0), 0);
    zip_file_add(z, "xl/workbook.xml", zip_source_buffer(z, mappe.data(), mappe.size(), 0), 0);
    zip_file_add(z, "xl/_rels/workbook.xml.rels", zip_source_buffer(z, rels.data(), rels.size(), 0), 0);
    for (const auto& n : namen) zip_file_add(z, n.c_str(), zip_source_buffer(z, blatt.data(), blatt.size(), 0), 0);
    zip_close(z);
}

// Runs `f` in a child; its resident peak in MB, or a negative number when it failed. With
// `gelungen`, a failure of `f` is told there and the peak is still given.
template <class F>
double SpitzeImKind(F f, bool* gelungen = nullptr) {
    pid_t kind = fork();
    if (kind == 0) _exit(f() ? 0 : 1);
    int status = 0;
    rusage nutzung{};
    if (wait4(kind, &status, 0, &nutzung) != kind || !WIFEXITED(status)) return -1;
    if (gelungen) *gelungen = WEXITSTATUS(status) == 0;
    else if (WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(nutzung.ru_maxrss) / 1024.0;  // KB on Linux
}

bool LesenUndAlleZellen(const fs::path& p, int32_t zeilen) {
    try {
        auto app = excel::Application::Global();
        auto mappe = app->Workbooks().Open(p.string());
        auto blatt = app->Worksheets("ALB");
        for (int32_t z = 1; z <= zeilen; ++z) benchmark::DoNotOptimize(blatt->Cells(z, 1).Value());
        mappe->Close();
        return true;
    } catch (const Laufzeitfehler&) {
        return false;
    }
}

fs::path Ordner() {
    fs::path d = fs::temp_directory_path() / ("flavo-mappenspeicher-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
}

void BM_GeteilterText(benchmark::State& state) {
    const size_t kb = static_cast<size_t>(state.range(0));
    const fs::path p = Ordner() / "geteilt.xlsx";
    // Written in a child too: the parent stays small for the children that measure.
    if (SpitzeImKind([&] {
            std::string zellen;
            for (int i = 1; i <= 2000; ++i) zellen += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>0</v></c></row>";
            Schreiben(p, "<worksheet " + Ns + "><sheetData>" + zellen + "</sheetData></worksheet>",
                      "<si><t>" + std::string(kb * 1024, 'x') + "</t></si>");
            return true;
        }) < 0)
        return state.SkipWithError("could not write the workbook");
    double spitze = 0;
    for (auto _ : state) spitze = SpitzeImKind([&] { return LesenUndAlleZellen(p, 2000); });
    if (spitze < 0) return state.SkipWithError("the workbook was refused");
    state.counters["Spitze_MB"] = spitze;
    state.counters["Datei_KB"] = static_cast<double>(fs::file_size(p)) / 1024.0;
    fs::remove_all(p.parent_path());
}
BENCHMARK(BM_GeteilterText)->ArgName("kb")->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GroßesBlatt(benchmark::State& state) {
    const size_t mb = static_cast<size_t>(state.range(0));
    const fs::path p = Ordner() / "gross.xlsx";
    int32_t zeilen = 0;
    if (SpitzeImKind([&] {
            std::string blatt = "<worksheet " + Ns + "><sheetData>";
            blatt.reserve(mb * 1000000);
            for (int32_t z = 1; blatt.size() + 200 < mb * 1000000 && z < 1048576; ++z) {
                const std::string r = std::to_string(z);
                blatt += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + ".5</v></c><c r=\"B" + r +
                         "\" t=\"s\"><v>0</v></c><c r=\"C" + r + "\"><v>12.25</v></c><c r=\"D" + r +
                         "\" t=\"inlineStr\"><is><t>Flur " + r + "</t></is></c></row>";
            }
            blatt += "</sheetData></worksheet>";
            Schreiben(p, blatt, "<si><t>Gemarkung</t></si>");
            return true;
        }) < 0)
        return state.SkipWithError("could not write the workbook");
    {
        int fehler = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &fehler);
        zip_stat_t st;
        zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st);
        state.counters["Teil_MB"] = static_cast<double>(st.size) / 1e6;
        zip_discard(z);
    }
    zeilen = 1000;
    double spitze = 0;
    for (auto _ : state) spitze = SpitzeImKind([&] { return LesenUndAlleZellen(p, zeilen); });
    if (spitze < 0) return state.SkipWithError("the workbook was refused");
    state.counters["Spitze_MB"] = spitze;
    fs::remove_all(p.parent_path());
}
BENCHMARK(BM_GroßesBlatt)->ArgName("mb")->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// Three sheets of `zeilen` rows of 16 text cells (t="str") of 16 characters each, read under the
// default budget: refused or read, the resident peak stays within it ("Grenze_MB", 512 MiB, as
// the budget's megabytes are 2^20 bytes) and a few percent. At 140,000 rows (a file of 1 MB) the
// cells would take more than the budget.
void BM_DreiBlätter(benchmark::State& state) {
    const auto zeilen = static_cast<int32_t>(state.range(0));
    const fs::path p = Ordner() / "drei.xlsx";
    if (SpitzeImKind([&] {
            std::string blatt = "<worksheet " + Ns + "><sheetData>";
            std::string zeile = "<row>";
            for (int s = 0; s < 16; ++s) zeile += "<c t=\"str\"><v>Flur 0123456789A</v></c>";
            zeile += "</row>";
            blatt.reserve(static_cast<size_t>(zeilen) * zeile.size() + 100);
            for (int32_t z = 0; z < zeilen; ++z) blatt += zeile;
            blatt += "</sheetData></worksheet>";
            Schreiben(p, blatt, "", 3);
            return true;
        }) < 0)
        return state.SkipWithError("could not write the workbook");
    double spitze = 0;
    bool gelesen = false;
    for (auto _ : state) spitze = SpitzeImKind([&] { return LesenUndAlleZellen(p, 1000); }, &gelesen);
    if (spitze < 0) return state.SkipWithError("the child failed");
    state.counters["Spitze_MB"] = spitze;
    state.counters["Grenze_MB"] = static_cast<double>(excel::detail::Speicherkonto::StandardMB);
    state.counters["gelesen"] = gelesen ? 1 : 0;
    state.counters["Datei_KB"] = static_cast<double>(fs::file_size(p)) / 1024.0;
    fs::remove_all(p.parent_path());
}
BENCHMARK(BM_DreiBlätter)->ArgName("zeilen")->Arg(60000)->Arg(100000)->Arg(140000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The document layer on invoices of growing size: open, sum column 5 of every table, add a
// 4-column table, save. Documents of 5, 50 and 200 tables of 10 rows. And comments added one
// after another, each on a word of its own paragraph: Zeit/Kommentar stays flat when adding them
// costs linear time in all.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/word/Word.h"

using namespace flavo;
using namespace flavo::word;
namespace fs = std::filesystem;

namespace {

// Made once per process under the temp folder, named by process ID; main removes it after all
// benchmarks.
fs::path Ordner() {
    static fs::path p = [] {
        auto o = fs::temp_directory_path() / ("flavo-word-bench-" + std::to_string(::getpid()));
        fs::create_directories(o);
        return o;
    }();
    return p;
}

std::string Zelle(const std::string& text) {
    // 1900 times five cells equals the 9500 of tblW and the five gridCol entries.
    // xml:space="preserve" keeps the leading spaces of amounts. Text is inserted unescaped, so
    // callers pass only text without XML special characters.
    return "<w:tc><w:tcPr><w:tcW w:w=\"1900\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p></w:tc>";
}

// A document written directly as XML, as a word processor would store it.
fs::path Dokument(int tabellen) {
    // Cached per table count, so each size is written once per process even though the benchmark
    // calls this for every run.
    static std::map<int, fs::path> fertig;
    if (fertig.count(tabellen)) return fertig[tabellen];
    std::string body;
    // Each table gets a heading paragraph, then 10 rows of 5 cells; column 5 holds "  100,50 €" up
    // to "  109,50 €".
    for (int t = 0; t < tabellen; ++t) {
        body += "<w:p><w:r><w:t>Abrechnungspunkt " + std::to_string(t + 1) + "</w:t></w:r></w:p>";
        body += "<w:tbl><w:tblPr><w:tblW w:w=\"9500\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>";
        for (int s = 0; s < 5; ++s) body += "<w:gridCol w:w=\"1900\"/>";
        body += "</w:tblGrid>";
        for (int z = 0; z < 10; ++z) {
            body += "<w:tr>" + Zelle("Flurstück " + std::to_string(z)) + Zelle("1") + Zelle("333") + Zelle("Gebühr nach Nr. 78.1") +
                    Zelle("  " + std::to_string(100 + z) + ",50 €") + "</w:tr>";
        }
        body += "</w:tbl>";
    }
    // The empty paragraph after the last table keeps the body ending in a paragraph before sectPr.
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "<w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1134\" w:right=\"851\"/></w:sectPr></w:body></w:document>";
    std::string typen =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    fs::path p = Ordner() / ("tabellen-" + std::to_string(tabellen) + ".docx");
    int err = 0;
    // ZIP_TRUNCATE overwrites a file left from an earlier call. With freep 0 the buffers are
    // neither copied nor freed, so typen, rels and doc must live until zip_close writes the
    // archive.
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& [name, daten] : std::map<std::string, std::string*>{{"[Content_Types].xml", &typen}, {"_rels/.rels", &rels}, {"word/document.xml", &doc}})
        zip_file_add(za, name.c_str(), zip_source_buffer(za, daten->data(), daten->size(), 0), 0);
    zip_close(za);
    fertig[tabellen] = p;
    return p;
}

void OeffnenSummierenTabelleSpeichern(benchmark::State& state) {
    fs::path quelle = Dokument(static_cast<int>(state.range(0)));
    fs::path ziel = Ordner() / ("aus-" + std::to_string(state.range(0)) + ".docx");
    double summe = 0;
    for (auto _ : state) {
        // Opens the unchanged source each iteration; saving to ziel keeps it so for the next run.
        auto d = Document::Open(quelle);
        summe = 0;
        for (const Table& t : d->Tables()) {
            int32_t zeilen = t.Rows().Count();
            for (int32_t i = 1; i <= zeilen; ++i) {
                std::string text = t.Cell(i, 5).Range().Text();
                // Under the C locale a program starts in, strtod skips the spaces and stops at the
                // comma, so only integer parts count: 100 through 109 make 1045 per table, 5225
                // for 5 tables.
                summe += std::strtod(text.c_str(), nullptr);
            }
        }
        Range r = d->Content();
        r.Collapse(wdCollapseEnd);
        // The paragraph is appended and the range collapsed again, so the new 3-by-4 table starts
        // in a paragraph of its own at the end.
        r.InsertParagraphAfter();
        r.Collapse(wdCollapseEnd);
        Table neu = d->Tables().Add(r, 3, 4);
        neu.Cell(1, 1).Range().InsertAfter("Summe");
        neu.Cell(1, 4).Range().InsertAfter(std::to_string(summe));
        d->SaveAs(ziel);
        benchmark::DoNotOptimize(summe);
    }
    state.counters["Tabellen"] = static_cast<double>(state.range(0));
}

void KommentareNacheinander(benchmark::State& state) {
    const auto anzahl = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Building the document is not timed; each iteration times only the comment additions.
        auto d = Document::Neu();
        std::string text;
        for (int32_t i = 0; i < anzahl; ++i) text += "Betrag " + std::to_string(i) + "\r";
        d->Content().InsertAfter(text);
        state.ResumeTiming();
        int32_t p = 0;
        for (int32_t i = 0; i < anzahl; ++i) {
            d->Comments().Add(d->Range(p, p + 6), "wyn" + std::to_string(i));
            // Each paragraph is "Betrag ", the digits of i and "\r", 8 plus digits long: for i = 0
            // the next starts at 9. The range p to p+6 covers "Betrag".
            p += 8 + static_cast<int32_t>(std::to_string(i).size());
        }
        benchmark::DoNotOptimize(d->Comments().Count());
    }
    state.counters["Kommentare"] = anzahl;
    // Iterations times anzahl over time, inverted, gives seconds per comment.
    state.counters["Zeit/Kommentar"] =
        benchmark::Counter(anzahl, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(KommentareNacheinander)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Without UseRealTime this reports CPU time, unlike the comment benchmark.
BENCHMARK(OeffnenSummierenTabelleSpeichern)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the folder after Shutdown, once no benchmark uses its files any longer.
    fs::remove_all(Ordner());
    return 0;
}

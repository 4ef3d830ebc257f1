// The sum pass against the least work any implementation on libzip + pugixml must do for the
// same job, on the same invoices of 200 and 1000 fee tables (bench/word/rechnung.h), alternately
// in every iteration so that both sides see the same load:
//   the limit  read and unzip every entry of the package, parse word/document.xml in place,
//              walk the fifth column of every table and add its amounts, append a table of the
//              sum table's shape (4 columns, 3 rows), serialize, zip with the unchanged entries
//              copied still compressed, write through a temporary file, fsync, rename
//   the layer  Document::Open, SummeBilden, Save (with the job database opened first)
// Each side runs in a child process of its own, and its CPU time (user and system) is that
// process's: both start from the same heap and pay for every page they touch, as a host's one
// sum pass per job does, and neither inherits the memory the other has just freed.
// Counters: the median CPU time of each side, and "Schicht/Grenze", the median of the
// per-iteration ratios of the layer's CPU time to the limit's.
//
// Run: nice build/bin/bench_summe_grenze
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "summenlauf.h"

namespace {

using namespace flavo;
namespace fs = std::filesystem;

// Runs f in a child process and returns the child's CPU time; throws when the child failed.
template <class F>
double ImKind(F&& f) {
    const pid_t kind = ::fork();
    if (kind < 0) throw std::runtime_error("fork");
    if (kind == 0) {
        int code = 0;
        try {
            f();
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    rusage verbrauch{};
    if (::wait4(kind, &status, 0, &verbrauch) != kind || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process failed");
    auto sekunden = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return sekunden(verbrauch.ru_utime) + sekunden(verbrauch.ru_stime);
}

[[noreturn]] void Scheitern(const std::string& was) { throw std::runtime_error(was); }

// "    1 120,50 €" as a number: digits and the decimal comma, everything else skipped.
double Betrag(const std::string& text) {
    std::string zahl;
    for (char c : text) {
        if (c >= '0' && c <= '9') zahl += c;
        if (c == ',') zahl += '.';
    }
    return std::strtod(zahl.c_str(), nullptr);
}

void Text(pugi::xml_node n, std::string& aus) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) aus += c.value();
        else if (c.type() == pugi::node_element) Text(c, aus);
    }
}

pugi::xml_node Zelle(pugi::xml_node tr, const std::string& text) {
    pugi::xml_node tc = tr.append_child("w:tc");
    tc.append_child("w:tcPr").append_child("w:tcW").append_attribute("w:w") = 2268;
    pugi::xml_node t = tc.append_child("w:p").append_child("w:r").append_child("w:t");
    t.append_child(pugi::node_pcdata).set_value(text.c_str());
    return tc;
}

// The job on libzip + pugixml alone; the sum of the amounts in the fifth columns.
double Grenze(const fs::path& quelle, const fs::path& ziel) {
    int fehler = 0;
    zip_t* za = zip_open(quelle.c_str(), ZIP_RDONLY, &fehler);
    if (!za) Scheitern("zip_open");
    const auto n = static_cast<zip_uint64_t>(zip_get_num_entries(za, 0));
    std::vector<std::unique_ptr<char[]>> inhalt(n);
    std::vector<size_t> groesse(n);
    zip_uint64_t haupt = n;
    for (zip_uint64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) != 0) Scheitern("zip_stat");
        groesse[i] = static_cast<size_t>(st.size);
        inhalt[i] = std::make_unique<char[]>(groesse[i] + 1);
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f || zip_fread(f, inhalt[i].get(), st.size) != static_cast<zip_int64_t>(st.size) || zip_fclose(f) != 0)
            Scheitern("zip_fread");
        if (std::string(st.name) == "word/document.xml") haupt = i;
    }
    if (haupt == n) Scheitern("no word/document.xml");

    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(inhalt[haupt].get(), groesse[haupt],
                                 pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata))
        Scheitern("XML");
    pugi::xml_node body = doc.document_element().child("w:body");
    double summe = 0;
    std::string text;
    for (pugi::xml_node tbl = body.child("w:tbl"); tbl; tbl = tbl.next_sibling("w:tbl"))
        for (pugi::xml_node tr = tbl.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
            pugi::xml_node tc = tr.child("w:tc");
            for (int k = 1; k < 5 && tc; ++k) tc = tc.next_sibling("w:tc");
            if (!tc) continue;
            text.clear();
            Text(tc, text);
            summe += Betrag(text);
        }
    pugi::xml_node tbl = body.insert_child_before("w:tbl", body.child("w:sectPr"));
    tbl.append_child("w:tblPr").append_child("w:tblW").append_attribute("w:w") = 9072;
    pugi::xml_node gitter = tbl.append_child("w:tblGrid");
    for (int k = 0; k < 4; ++k) gitter.append_child("w:gridCol").append_attribute("w:w") = 2268;
    for (int r = 0; r < 3; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int k = 0; k < 4; ++k) Zelle(tr, k == 3 ? std::to_string(summe) : "Summe");
    }

    struct InText : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t z) override { s.append(static_cast<const char*>(d), z); }
    } xml;
    xml.s.reserve(groesse[haupt] + groesse[haupt] / 8);
    doc.save(xml, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);

    const fs::path zwischen = ziel.parent_path() / ("." + ziel.filename().string() + ".tmp");
    zip_t* zo = zip_open(zwischen.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (!zo) Scheitern("zip_open for writing");
    for (zip_uint64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, i, 0);
        zip_source_t* s = i == haupt ? zip_source_buffer(zo, xml.s.data(), xml.s.size(), 0)
                                     : zip_source_zip(zo, za, i, ZIP_FL_COMPRESSED, 0, -1);
        const zip_int64_t j = s ? zip_file_add(zo, name, s, ZIP_FL_ENC_UTF_8) : -1;
        if (j < 0) Scheitern("zip_file_add");
        if (i == haupt) zip_set_file_compression(zo, static_cast<zip_uint64_t>(j), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zo) != 0) Scheitern("zip_close");
    zip_discard(za);
    const int fd = ::open(zwischen.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) Scheitern("fsync");
    ::close(fd);
    if (::rename(zwischen.c_str(), ziel.c_str()) != 0) Scheitern("rename");
    const int ordner = ::open(ziel.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordner >= 0) {
        ::fsync(ordner);
        ::close(ordner);
    }
    return summe;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_SummeGegenGrenze(benchmark::State& state) {
    const auto tabellen = static_cast<int>(state.range(0));
    const fs::path vorlage = bench::Rechnung(tabellen);
    const fs::path arbeit = bench::Ordner() / ("grenze-schicht-" + std::to_string(tabellen) + ".docx");
    const fs::path grenzeZiel = bench::Ordner() / ("grenze-" + std::to_string(tabellen) + ".docx");
    bench::Rechnungsdatenbank();  // made before the children start
    std::vector<double> grenze, schicht, verhaeltnis;
    try {
        for (auto _ : state) {
            fs::copy_file(vorlage, arbeit, fs::copy_options::overwrite_existing);
            const double g = ImKind([&] { benchmark::DoNotOptimize(Grenze(vorlage, grenzeZiel)); });
            const double l = ImKind([&] {
                bench::SummensitzungEinrichten();
                bench::Summenlauf(arbeit);
            });
            grenze.push_back(g);
            schicht.push_back(l);
            verhaeltnis.push_back(l / g);
        }
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    state.counters["Tabellen"] = tabellen;
    state.counters["Grenze_ms"] = Median(grenze) * 1e3;
    state.counters["Schicht_ms"] = Median(schicht) * 1e3;
    state.counters["Schicht/Grenze"] = Median(verhaeltnis);
}
BENCHMARK(BM_SummeGegenGrenze)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// The invoice the benchmarks work on: the total places (comments "wynGesamt", "wynNetto",
// "wynMwSt"), then `tabellen` fee tables of 10 amount rows marked with `marke`, then the place of
// the sum table ("wynStart"). Written once per size into the benchmark folder
// ($FLAVO_BENCH_ORDNER, else a temporary folder), so other programs can read the same file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/word/Word.h"

namespace flavo::bench {

inline std::filesystem::path Ordner() {
    static const std::filesystem::path p = [] {
        const char* e = std::getenv("FLAVO_BENCH_ORDNER");
        auto o = e && *e ? std::filesystem::path(e)
                         : std::filesystem::temp_directory_path() / ("flavo-bench-word-" + std::to_string(::getpid()));
        std::filesystem::create_directories(o);
        return o;
    }();
    return p;
}

inline std::filesystem::path Rechnung(int tabellen, const std::string& marke = "Flavo_HX_02_1") {
    auto pfad = Ordner() / ("rechnung-" + std::to_string(tabellen) + "-" + marke + ".docx");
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
        doc->Comments().Add(tab.Cell(1, 5).Range(), marke);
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

}  // namespace flavo::bench

#pragma once
// Documents with a body written by hand, for markup other word processors write.
#include <filesystem>
#include <string>

#include "platform/word/Word.h"
#include "zipeintraege.h"

namespace flavo::test {

// A .docx in `ordner` whose body is `koerper` (before the section properties). Its comments.xml
// holds comment 0 "wynNetto" and comment 1 "wynBrutto", for the body's comment marks.
inline std::filesystem::path MitKoerper(const std::filesystem::path& ordner, const std::string& koerper) {
    std::filesystem::path basis = ordner / "basis.docx";
    {
        auto d = word::Document::Neu();
        d->Content().InsertAfter("x y");
        d->Comments().Add(d->Range(0, 1), "wynNetto");
        d->Comments().Add(d->Range(2, 3), "wynBrutto");
        d->SaveAs(basis);
    }
    auto eintraege = ZipLesen(basis);
    for (auto& [name, daten] : eintraege) {
        if (name != "word/document.xml") continue;
        auto a = daten.find("<w:body>") + 8;
        auto e = daten.find("<w:sectPr");
        daten = daten.substr(0, a) + koerper + daten.substr(e);
    }
    std::filesystem::path p = ordner / "vorlage.docx";
    ZipSchreiben(p, eintraege);
    return p;
}

}  // namespace flavo::test

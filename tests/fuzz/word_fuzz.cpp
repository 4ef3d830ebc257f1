// A .docx as the component meets it: open, read every table, cell, comment and range, edit,
// save, reopen. Damaged input may be refused with a runtime error; anything else (a crash, a
// foreign exception, a saved file that does not open again or reads differently) is a finding.
#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"

namespace fs = std::filesystem;
using namespace flavo;
using namespace flavo::word;

namespace {

// One folder per process (libFuzzer's workers run in processes of their own); in memory where
// the system has a tmpfs for it, as every save flushes to disk.
const fs::path& Ordner() {
    static const fs::path ordner = [] {
        std::error_code ec;
        fs::path basis = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path p = basis / ("flavo-fuzz-word-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] { std::error_code ec; fs::remove_all(Ordner(), ec); });
        return p;
    }();
    return ordner;
}

[[noreturn]] void Befund(const std::string& was) {
    std::fprintf(stderr, "word fuzz: %s\n", was.c_str());
    std::abort();
}

// Something of everything the forms read: the text of every range a walk reaches.
std::string Lesen(Document& d) {
    std::string r = d.Content().Text();
    for (const Table& t : d.Tables()) {
        r += '|' + t.Range().Text();
        int32_t zeilen = t.Rows().Count(), spalten = t.Columns().Count();
        for (int32_t z = 1; z <= zeilen; ++z) {
            r += t.Rows().Item(z).Range().Text();
            for (int32_t s = 1; s <= spalten; ++s) {
                try {
                    Cell c = t.Cell(z, s);
                    r += c.Range().Text();
                    for (const Table& n : c.Tables()) r += n.Range().Text();
                } catch (const Laufzeitfehler&) {
                    r += '#';  // merged away or beyond the row
                }
            }
        }
    }
    for (const Comment& c : d.Comments()) r += '|' + c.Range().Text() + c.Scope().Text() + c.Author();
    return r;
}

// Whether the text is UTF-8 to iconv (half of a character outside the BMP is not).
bool IstUtf8(const std::string& s) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::string ein = s, aus(s.size() * 4 + 4, '\0');
    char *e = ein.data(), *a = aus.data();
    size_t el = ein.size(), al = aus.size();
    const bool gut = iconv(cd, &e, &el, &a, &al) != static_cast<size_t>(-1) && el == 0;
    iconv_close(cd);
    return gut;
}

// Edits chosen by the input's bytes, so that different inputs take different paths.
void Bearbeiten(Document& d, const std::uint8_t* data, std::size_t size) {
    auto byte = [&](std::size_t i) -> int32_t { return size ? data[(i * 7919) % size] : 0; };
    Range inhalt = d.Content();
    int32_t ende = inhalt.End();
    Range r = d.Range(byte(1) % (ende + 1), byte(2) % (ende + 1));
    r.InsertAfter("Flavo\r1.234,50\t");
    r.MoveEnd(wdWord, byte(3) % 5);
    r.MoveStart(wdCharacter, -(byte(4) % 3));
    if (byte(5) & 1) r.Delete();
    Tables tabellen = d.Tables();
    if (tabellen.Count() > 0) {
        Table t = tabellen.Item(1 + byte(6) % tabellen.Count());
        t.Rows().Add();
        try {
            Cell c = t.Cell(1, 1);
            c.Range().InsertAfter("Zelle");
            d.Comments().Add(c.Range(), "wynStart");
        } catch (const Laufzeitfehler&) {
        }
        if (byte(7) % 4 == 0) t.Delete();
    } else {
        Range e = d.Content();
        e.Collapse(wdCollapseEnd);
        Table t = d.Tables().Add(e, 1 + byte(8) % 3, 1 + byte(9) % 3);
        t.Cell(1, 1).Range().SetText("neu");
    }
    Range anfang = d.Content();
    anfang.Collapse(wdCollapseStart);
    anfang.InsertParagraphAfter();
    d.Bookmarks().Add("Flavo_Marke", anfang);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::path ein = Ordner() / "ein.docx", aus = Ordner() / "aus.docx";
    {
        std::ofstream o(ein, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string gespeichert;
    try {
        auto d = Document::Open(ein);
        const bool ganz = IstUtf8(Lesen(*d));
        Bearbeiten(*d, data, size);
        gespeichert = Lesen(*d);
        // Edits at whole characters leave whole characters.
        if (ganz && !IstUtf8(gespeichert)) Befund("an edit split a character");
        d->SaveAs(aus);
    } catch (const Laufzeitfehler&) {
        return 0;  // refused with the layer's own error: damaged input, or an edit it does not allow
    } catch (const std::exception& e) {
        Befund(std::string("foreign exception: ") + e.what());
    }
    // What the layer wrote, it must read back as it was.
    try {
        auto wieder = Document::Open(aus);
        if (Lesen(*wieder) != gespeichert) Befund("the saved document reads differently");
    } catch (const Laufzeitfehler& e) {
        Befund("the saved document does not open again: " + e.Beschreibung());
    }
    return 0;
}

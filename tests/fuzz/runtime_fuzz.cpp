// The number text of the component and the language's conversions, on any text under both
// locales: Val, CVal, Format, FormatText, WertFormatieren, the C* conversions, IsNumeric and
// ZahlText. They may raise the language's runtime errors where they are documented to; a crash,
// a foreign exception or a raise from a function that never raises (Val: only the overflow of a
// number beyond a double) is a finding.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"

namespace fs = std::filesystem;
using namespace flavo;

namespace {

const char* const Muster[] = {"#,##0.00", "#,##0.0", "#,##0.000", "#,##0", "0.00", "0", "0.0", "0.000"};

[[noreturn]] void Befund(const std::string& was, const std::string& text) {
    std::fprintf(stderr, "runtime fuzz: %s (text of %zu bytes)\n", was.c_str(), text.size());
    std::abort();
}

// CVal and WertFormatieren log what they trap: into a folder of this process, emptied now and then.
void ProtokollBeiseite() {
    static const fs::path ordner = [] {
        fs::path p = fs::temp_directory_path() / ("flavo-fuzz-runtime-" + std::to_string(::getpid()));
        fs::create_directories(p);
        SetzeProtokollOrdner(p);
        std::atexit([] { std::error_code ec; fs::remove_all(ordner, ec); });
        return p;
    }();
    static unsigned n = 0;
    if (++n % 1024 == 0) {
        std::error_code ec;
        fs::remove(ProtokollDatei(), ec);
    }
}

template <class F>
void Erlaubt(F&& f) {
    try {
        f();
    } catch (const Laufzeitfehler&) {
    }
}

// `erlaubt`: the one error the function may raise (0: none).
template <class F>
void NurFehler(int32_t erlaubt, const char* was, const std::string& text, F&& f) {
    try {
        f();
    } catch (const Laufzeitfehler& e) {
        if (e.Nummer() != erlaubt || erlaubt == 0) Befund(std::string(was) + " raised " + std::to_string(e.Nummer()), text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    ProtokollBeiseite();
    Gebietsschema::Setze((data[0] & 1) ? Gebietsschema::Englisch() : Gebietsschema::Deutsch());
    const std::string muster = Muster[(data[0] >> 1) % std::size(Muster)];
    const auto stellen = static_cast<int16_t>(static_cast<int8_t>(data[1]));
    const auto nachkomma = static_cast<int16_t>(static_cast<int8_t>(data[2]) % 6);
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    try {
        double v = 0, c = 0;
        NurFehler(fehler::Ueberlauf, "Val", text, [&] { v = Val(text); });
        NurFehler(0, "CVal", text, [&] { c = CVal(text); });
        NurFehler(0, "WertFormatieren", text, [&] { WertFormatieren(text, stellen, nachkomma); });
        Erlaubt([&] { Format(v, muster); });
        Erlaubt([&] { Format(c, muster); });
        Erlaubt([&] { FormatText(text, muster.substr(0, static_cast<std::size_t>(data[1] % 4))); });

        // The text's first bytes as a number too: every double, NaN and the infinities among them.
        double roh = 0;
        std::memcpy(&roh, text.data(), std::min(text.size(), sizeof roh));
        Erlaubt([&] { Format(roh, muster); });
        Erlaubt([&] { ZahlText(roh); });
        Erlaubt([&] { ZahlText(static_cast<float>(roh)); });
        Erlaubt([&] { RundenGerade(roh); });

        std::vector<Variant> werte;
        werte.emplace_back(text);
        werte.emplace_back(roh);
        werte.emplace_back(static_cast<float>(roh));
        // A date only as the language makes one, and written as text again.
        std::vector<Datum> daten;
        for (const Variant& w : werte) Erlaubt([&] { daten.push_back(CDate(w)); });
        for (Datum d : daten) werte.emplace_back(d);
        for (const Variant& w : werte) {
            bool zahl = false;
            NurFehler(0, "IsNumeric", text, [&] { zahl = IsNumeric(w); });
            bool gelesen = false;
            Erlaubt([&] {
                CDbl(w);
                gelesen = true;
            });
            if (zahl != gelesen) Befund("IsNumeric and CDbl disagree", text);
            Erlaubt([&] { CInt(w); });
            Erlaubt([&] { CLng(w); });
            Erlaubt([&] { CSng(w); });
            Erlaubt([&] { CBool(w); });
            Erlaubt([&] { CStr(w); });
            Erlaubt([&] { CDate(w); });
        }
        double gelesen = 0;
        Erlaubt([&] { TextAlsZahl(text, gelesen); });
    } catch (const std::exception& e) {
        Befund(std::string("foreign exception: ") + e.what(), text);
    }
    return 0;
}

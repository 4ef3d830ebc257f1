/*
 * Builds the locale that the runtime reads and writes numbers, dates and Booleans with. AusProzess
 * starts from the German defaults and handles each category separately: first the English or
 * German preset, then whatever the C library reports for the named locale. The result lives in one
 * function-local static. The first call of Aktuell or Setze reads the environment to fill it,
 * Aktuell returns it, and Setze overwrites it, so every later reader sees the new values.
 */
#include "runtime/Gebietsschema.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace flavo {

Gebietsschema Gebietsschema::Deutsch() { return Gebietsschema{}; }

// Only the separators, the date form and the Boolean words change; ZeitTrenner stays ":" as in the
// German preset.
Gebietsschema Gebietsschema::Englisch() {
    Gebietsschema g;
    g.Dezimal = ".";
    g.Tausender = ",";
    g.DatumTrenner = "/";
    g.ZeitTrenner = ":";
    g.KurzDatum = "MM/dd/yyyy";
    g.Wahr = "True";
    g.Falsch = "False";
    return g;
}

namespace {

std::string Umgebung(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The first non-empty of LC_ALL, the category's own variable and LANG; empty when none of them is
// set.
std::string KategorieName(const char* kategorie) {
    std::string n = Umgebung("LC_ALL");
    if (n.empty()) n = Umgebung(kategorie);
    if (n.empty()) n = Umgebung("LANG");
    return n;
}

// Turns a C date format ("%d.%m.%Y") into the d/M/y form of the regional settings.
std::string KurzformAusC(const std::string& c) {
    std::string out;
    for (size_t i = 0; i < c.size(); ++i) {
        // A conversion maps to its d/M/y letters: "%d.%m.%Y" gives "dd.MM.yyyy" and "%m/%d/%y"
        // gives "MM/dd/yy". Other conversions are dropped with their letter, and a '%' at the very
        // end is copied as it is.
        if (c[i] == '%' && i + 1 < c.size()) {
            char k = c[++i];
            if (k == 'd' || k == 'e') out += "dd";
            else if (k == 'm') out += "MM";
            else if (k == 'Y') out += "yyyy";
            else if (k == 'y') out += "yy";
        } else {
            out += c[i];
        }
    }
    return out;
}

// The first character that is none of d, M or y, so "yyyy-MM-dd" gives "-"; a form made only of
// those letters gives ".".
std::string ErsterTrenner(const std::string& form) {
    for (char c : form)
        if (c != 'd' && c != 'M' && c != 'y') return std::string(1, c);
    return ".";
}

}  // namespace

Gebietsschema Gebietsschema::AusProzess() {
    std::string zahl = KategorieName("LC_NUMERIC");
    std::string zeit = KategorieName("LC_TIME");
    // "C", "C.UTF-8" and "POSIX" carry no regional settings; then the German ones hold, which
    // the component's number text is made for.
    auto brauchbar = [](const std::string& n) {
        return !n.empty() && n != "POSIX" && n != "C" && n.rfind("C.", 0) != 0;
    };
    // Any name beginning with "en" (en_US, en_GB.UTF-8) takes the English preset; every other
    // usable name takes the German one.
    auto englisch = [](const std::string& n) { return n.rfind("en", 0) == 0; };

    Gebietsschema g = Deutsch();
    if (brauchbar(zahl)) {
        Gebietsschema z = englisch(zahl) ? Englisch() : Deutsch();
        g.Dezimal = z.Dezimal;
        g.Tausender = z.Tausender;
        // The preset stays when newlocale cannot load the name, and a separator stays when the
        // library reports it empty.
        if (locale_t l = newlocale(LC_NUMERIC_MASK, zahl.c_str(), locale_t(0))) {
            std::string d = nl_langinfo_l(RADIXCHAR, l);
            std::string t = nl_langinfo_l(THOUSEP, l);
            freelocale(l);
            if (!d.empty()) g.Dezimal = d;
            if (!t.empty()) g.Tausender = t;
        }
        // A locale without a grouping character still needs one that differs from the decimal one.
        if (g.Tausender == g.Dezimal) g.Tausender = (g.Dezimal == ",") ? "." : ",";
    }
    if (brauchbar(zeit)) {
        Gebietsschema z = englisch(zeit) ? Englisch() : Deutsch();
        g.DatumTrenner = z.DatumTrenner;
        g.ZeitTrenner = z.ZeitTrenner;
        g.KurzDatum = z.KurzDatum;
        g.Wahr = z.Wahr;
        g.Falsch = z.Falsch;
        if (locale_t l = newlocale(LC_TIME_MASK, zeit.c_str(), locale_t(0))) {
            std::string form = KurzformAusC(nl_langinfo_l(D_FMT, l));
            freelocale(l);
            // The converted form replaces the preset only if it contains all three of d, M and y;
            // the separator is then taken from that form.
            if (form.find('d') != std::string::npos && form.find('M') != std::string::npos &&
                form.find('y') != std::string::npos) {
                g.KurzDatum = form;
                g.DatumTrenner = ErsterTrenner(form);
            }
        }
    }
    return g;
}

namespace {
Gebietsschema& Speicher() {
    static Gebietsschema g = Gebietsschema::AusProzess();
    return g;
}
}  // namespace

const Gebietsschema& Gebietsschema::Aktuell() { return Speicher(); }

void Gebietsschema::Setze(const Gebietsschema& g) { Speicher() = g; }

}  // namespace flavo

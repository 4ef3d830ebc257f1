#pragma once
// The user locale as the original read it from the regional settings: separators and the
// short date form. Read once from the process locale; tests set it explicitly.
#include <string>

namespace flavo {

struct Gebietsschema {
    std::string Dezimal = ",";
    std::string Tausender = ".";
    std::string DatumTrenner = ".";
    std::string ZeitTrenner = ":";
    // Short date form with d, M, y as the regional settings write it ("dd.MM.yyyy").
    std::string KurzDatum = "dd.MM.yyyy";
    std::string Wahr = "Wahr";
    std::string Falsch = "Falsch";

    static Gebietsschema Deutsch();
    static Gebietsschema Englisch();
    // From LC_ALL, LC_NUMERIC / LC_TIME and LANG, in the order POSIX gives them weight.
    static Gebietsschema AusProzess();

    // The locale in force; AusProzess() until Setze() is called.
    static const Gebietsschema& Aktuell();
    static void Setze(const Gebietsschema& g);
};

}  // namespace flavo

/*
 * Checks how the locale is taken from LC_ALL, LC_NUMERIC, LC_TIME and LANG, and that the locale in
 * force can be set. Each case runs inside an Umgebung, so the process environment is as before
 * when the case ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/Gebietsschema.h"

using namespace flavo;

namespace {

// Sets the locale variables for one case and restores them afterwards.
class Umgebung {
public:
    // Exactly four calls to Setze fill alt_, which the destructor walks in full.
    Umgebung(const char* all, const char* numeric, const char* time, const char* lang) {
        Setze("LC_ALL", all);
        Setze("LC_NUMERIC", numeric);
        Setze("LC_TIME", time);
        Setze("LANG", lang);
    }
    ~Umgebung() {
        for (auto& [name, wert] : alt_) {
            if (wert) ::setenv(name, wert->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    void Setze(const char* name, const char* wert) {
        const char* vorher = std::getenv(name);
        // The earlier value is copied into a string because the pointer from getenv may not stay
        // valid after setenv.
        alt_[n_++] = {name, vorher ? std::optional<std::string>(vorher) : std::nullopt};
        if (wert) ::setenv(name, wert, 1);
        else ::unsetenv(name);
    }
    std::pair<const char*, std::optional<std::string>> alt_[4];
    int n_ = 0;
};

}  // namespace

TEST(Gebietsschema, FromTheProcessLocaleVariables) {
    struct Fall {
        const char *all, *numeric, *time, *lang;
        const char *dezimal, *tausender, *datumTrenner;
    };
    // LC_ALL outranks the category variables, which outrank LANG. LC_NUMERIC decides the number
    // separators and LC_TIME the date separator. An unset, C or POSIX locale falls back to German.
    const Fall faelle[] = {
        {nullptr, nullptr, nullptr, nullptr, ",", ".", "."},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", ",", ".", "."},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", ".", ",", "/"},
        {nullptr, nullptr, nullptr, "C.UTF-8", ",", ".", "."},
        {nullptr, nullptr, nullptr, "POSIX", ",", ".", "."},
        {nullptr, "en_US.UTF-8", nullptr, "de_DE.UTF-8", ".", ",", "."},
        {nullptr, nullptr, "en_US.UTF-8", "de_DE.UTF-8", ",", ".", "/"},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ".", ",", "/"},
        {"de_DE.UTF-8", nullptr, nullptr, "en_US.UTF-8", ",", ".", "."},
    };
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& c = faelle[i];
        Umgebung u(c.all, c.numeric, c.time, c.lang);
        Gebietsschema g = Gebietsschema::AusProzess();
        EXPECT_EQ(g.Dezimal, c.dezimal) << "case " << i;
        EXPECT_EQ(g.Tausender, c.tausender) << "case " << i;
        EXPECT_EQ(g.DatumTrenner, c.datumTrenner) << "case " << i;
        // Whatever the source, the two separators differ and the short date pattern contains the
        // date separator.
        EXPECT_NE(g.Dezimal, g.Tausender) << "case " << i;
        EXPECT_NE(g.KurzDatum.find(g.DatumTrenner), std::string::npos) << "case " << i;
    }
}

TEST(Gebietsschema, TestsSetTheLocaleInForce) {
    Gebietsschema g = Gebietsschema::Englisch();
    Gebietsschema::Setze(g);
    EXPECT_EQ(Gebietsschema::Aktuell().Dezimal, ".");
    EXPECT_EQ(Gebietsschema::Aktuell().KurzDatum, "MM/dd/yyyy");
    Gebietsschema::Setze(Gebietsschema::Deutsch());
    EXPECT_EQ(Gebietsschema::Aktuell().Dezimal, ",");
    EXPECT_EQ(Gebietsschema::Aktuell().KurzDatum, "dd.MM.yyyy");
}

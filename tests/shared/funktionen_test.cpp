/*
 * Checks the shared conversion helpers WertFormatieren, CVal, RoundKaufmann and Tausche, and the
 * two record readers, against tables of inputs and expected results. Each test first sets a German
 * or English runtime locale. The locale is process-wide, so the tests that switch to English set
 * German again afterwards. Mitschrift redirects the error logger to a static list of
 * "module.procedure" strings for as long as it lives. A test can then assert how many failures a
 * helper logged, and under which procedure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"
#include "testsupport.h"

using namespace flavo;

namespace {

// Counts the blocks the traps hand to the logger, and under which procedure.
struct Mitschrift {
    // Static so that Aufnehmen, a plain function handed over as a pointer with no context, can
    // reach it. Each new Mitschrift clears it, so a second one alive at the same time would wipe
    // the first one's record.
    static inline std::vector<std::string> orte;
    static void Aufnehmen(const std::string& modul, const std::string& prozedur) { orte.push_back(modul + "." + prozedur); }
    Mitschrift() {
        orte.clear();
        SetzeProtokollierer(&Aufnehmen);
    }
    // Hands logging back to FehlerprotokollEinrichten when the record goes out of scope, so the
    // redirection to Aufnehmen does not outlast the test.
    ~Mitschrift() { FehlerprotokollEinrichten(); }
};

// One row of the formatting table: the width and decimal count passed to WertFormatieren, the
// input text and the exact expected output.
struct FormatFall {
    int16_t stellen, nachkomma;
    const char* eingabe;
    const char* ergebnis;
};

}  // namespace

TEST(WertFormatieren, GermanLocaleTable) {
    test::Deutsch();
    Mitschrift m;
    // Width pads on the left and is exceeded rather than cut: "1234567,89" at width 11 gives the
    // 12 characters "1.234.567,89". Half a unit rounds up ("1,005" gives "1,01"), unreadable text
    // such as "abc" gives zero, and width -1 gives no padding at all.
    const FormatFall faelle[] = {
        {11, 2, "1234,5", "   1.234,50"}, {11, 2, "-1234,567", "  -1.234,57"}, {11, 2, "", "       0,00"},
        {11, 2, "1234567,89", "1.234.567,89"}, {8, 2, "12,5", "   12,50"},    {8, 2, "25,56", "   25,56"},
        {8, 2, "2,345", "    2,35"},       {8, 2, "1,005", "    1,01"},         {8, 2, "1.234,56", "1.234,56"},
        {8, 2, "1,234.56", "    1,23"},    {8, 2, "1234 567", "1.234,00"},      {8, 2, "abc", "    0,00"},
        {6, 2, "3,14159", "  3,14"},       {6, 2, "999,999", "1.000,00"},       {8, 0, "1500", "   1.500"},
        {8, 0, "1500,5", "   1.501"},      {4, 0, "12", "  12"},                {4, 0, "12  ", "  12"},
        {4, 0, "12345", "12.345"},         {3, 0, "5", "  5"},                  {3, 0, "10%", " 10"},
        {2, 0, "7", " 7"},                 {2, 0, "30", "30"},                  {2, 0, "", " 0"},
        {1, 0, "3", "3"},                  {1, 0, "12", "12"},
        // one and three decimals, an unknown decimal count, a negative width
        {8, 1, "2,25", "     2,3"},        {9, 3, "1,0005", "    1,001"},       {6, 5, "1,5", "   1.5"},
        {-1, 2, "12,5", "12,50"},
    };
    for (const auto& c : faelle)
        EXPECT_EQ(WertFormatieren(c.eingabe, c.stellen, c.nachkomma), c.ergebnis)
            << "(" << c.stellen << ", " << c.nachkomma << ") \"" << c.eingabe << "\"";
    // Not one of these rows is logged, not even "abc" or a result wider than its width.
    EXPECT_TRUE(m.orte.empty());
}

TEST(WertFormatieren, EnglishLocaleWritesItsSeparatorsAndDoesNotSurviveASecondPass) {
    test::Englisch();
    // Formatting the English output a second time gives "    1.23" at width 8, not 1,234.50.
    // Formatted text is therefore not meant to be fed back in.
    std::string einmal = WertFormatieren("1234,5", 8, 2);
    EXPECT_EQ(einmal, "1,234.50");
    EXPECT_EQ(WertFormatieren(einmal, 8, 2), "    1.23");
    test::Deutsch();
}

TEST(WertFormatieren, OverflowingNumberIsLoggedAndTheTextKeptAsRead) {
    test::Deutsch();
    Mitschrift m;
    // The decimal-point reading overflows: the failing zero test runs its guarded step (the last
    // character becomes "0") and the failing formatting step leaves the text as it was.
    EXPECT_EQ(WertFormatieren("1e999", 8, 2), "   1e990");
    // Exactly two entries with the same name: a third logged step, or one under another procedure,
    // fails the test.
    EXPECT_EQ(m.orte, std::vector<std::string>(2, "Funktionen.WertFormatieren"));
}

// bloecke is how many log entries one input may cause. "-" and "1,5,5" each give 0 with one entry,
// while "", ",", and "Flst. 5" give 0 silently. "1e999" gives 1 with nothing logged, and trailing
// text as in "12,50 €" is ignored.
TEST(CVal, GermanLocaleTable) {
    test::Deutsch();
    struct Fall {
        const char* text;
        double wert;
        size_t bloecke;
    };
    const Fall faelle[] = {
        {"   1.234,56", 1234.56, 0}, {"12,50 €", 12.5, 0}, {"12 m", 12, 0},  {"3,5x", 3.5, 0},
        {"-2,5", -2.5, 0},          {"", 0, 0},           {",", 0, 0},      {"-", 0, 1},
        {"1,5,5", 0, 1},            {"Flst. 5", 0, 0},     {"1e999", 1, 0},
    };
    for (const auto& c : faelle) {
        // A fresh record per row, so the count and the procedure names belong to that one input
        // only.
        Mitschrift m;
        EXPECT_DOUBLE_EQ(CVal(c.text), c.wert) << '"' << c.text << '"';
        EXPECT_EQ(m.orte.size(), c.bloecke) << '"' << c.text << '"';
        for (const auto& o : m.orte) EXPECT_EQ(o, "Funktionen.CVal");
    }
}

TEST(CVal, EnglishLocaleReadsItsOwnSeparators) {
    test::Englisch();
    EXPECT_DOUBLE_EQ(CVal("1,234.50"), 1234.5);
    EXPECT_DOUBLE_EQ(CVal("12.5 m"), 12.5);
    test::Deutsch();
    Mitschrift m;
    // Under German rules this English number is not read: the result is 0 and one entry is logged.
    EXPECT_EQ(CVal("1,234.50"), 0);  // no German number: logged
    EXPECT_EQ(m.orte.size(), 1u);
}

TEST(RoundKaufmann, HalvesOfACentGoUp) {
    struct Fall {
        double wert, ergebnis;
    };
    // Halves go up towards plus infinity, so -0.125 gives -0.12, not -0.13. 1.005 gives 1.0
    // because its nearest double lies just below 1.005.
    const Fall faelle[] = {{12.344, 12.34}, {0.125, 0.13}, {-0.125, -0.12}, {12.345, 12.35},
                           {1.005, 1.0},    {0, 0},        {-1.5, -1.5},    {1234.5678, 1234.57}};
    for (const auto& c : faelle) EXPECT_DOUBLE_EQ(RoundKaufmann(c.wert), c.ergebnis) << c.wert;
    Mitschrift m;
    EXPECT_EQ(RoundKaufmann(1e308), 0);  // the result leaves the double range: logged, 0
    EXPECT_EQ(m.orte, std::vector<std::string>{"Funktionen.RoundKaufmann"});
}

TEST(Tausche, ReplacesLeftToRightWithoutOverlapping) {
    struct Fall {
        const char *text, *suchen, *ersetzen, *ergebnis;
    };
    // Scanning resumes after each replacement, so "aaa" with "aa" becomes "ba". Matching is
    // case-sensitive ("AbA" is kept), an empty search text changes nothing, and multi-byte text
    // such as "ü" is replaced like any other.
    const Fall faelle[] = {
        {"1.234.567", ".", "", "1234567"}, {"a,b", ",", ".", "a.b"},    {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},           {"Gebühr", "ü", "ue", "Gebuehr"}, {"AbA", "a", "x", "AbA"},
    };
    for (const auto& c : faelle) EXPECT_EQ(Tausche(c.text, c.suchen, c.ersetzen), c.ergebnis) << c.text;
}

TEST(DatensatzLesen, NullAndEmptyTextBecomeZero) {
    struct Fall {
        Variant feld;
        Variant zahl, flag;  // results of ZahlDatensatzLesen and BoolDatensatzLesen
    };
    const Variant null16{int16_t{0}};
    // Null becomes a 16-bit zero in both readers. Empty text becomes zero only for
    // ZahlDatensatzLesen; BoolDatensatzLesen returns it unchanged. Every other value, including a
    // 32-bit zero, passes through with its type kept.
    const Fall faelle[] = {
        {Variant::Null(), null16, null16},
        {Variant(""), null16, Variant("")},
        {Variant(int32_t{0}), Variant(int32_t{0}), Variant(int32_t{0})},
        {Variant("abc"), Variant("abc"), Variant("abc")},
        {Variant(true), Variant(true), Variant(true)},
        {Variant(16.5), Variant(16.5), Variant(16.5)},
    };
    for (const auto& c : faelle) {
        EXPECT_EQ(ZahlDatensatzLesen(c.feld), c.zahl);
        EXPECT_EQ(BoolDatensatzLesen(c.feld), c.flag);
    }
    // The zero for a null field is an Integer, not a Long or a Double.
    EXPECT_EQ(ZahlDatensatzLesen(Variant::Null()).Typ(), VarTyp::Integer);
    // the caller's conversion of a field holding "abc" fails
    EXPECT_THROW(CInt(ZahlDatensatzLesen(Variant("abc"))), Laufzeitfehler);
}

TEST(DatensatzLesen, FailingReadIsLoggedAndGivesZero) {
    Mitschrift m;
    // A callable that throws error 3021 stands for a read with no current record; both readers log
    // it under their own name and return a 16-bit zero.
    auto keinDatensatz = []() -> Variant { throw Laufzeitfehler(3021, "Kein aktueller Datensatz."); };
    EXPECT_EQ(ZahlDatensatzLesen(keinDatensatz), Variant(int16_t{0}));
    EXPECT_EQ(BoolDatensatzLesen(keinDatensatz), Variant(int16_t{0}));
    EXPECT_EQ(m.orte, (std::vector<std::string>{"Funktionen.ZahlDatensatzLesen", "Funktionen.BoolDatensatzLesen"}));
    EXPECT_EQ(ZahlDatensatzLesen([] { return Variant(int32_t{160}); }), Variant(int32_t{160}));
}

TEST(DatensatzLesen, TakesAFieldWithItsValue) {
    struct Feld {
        Variant wert;
        bool ohneDatensatz = false;
        Variant Value() const {
            if (ohneDatensatz) throw Laufzeitfehler(3021, "Kein aktueller Datensatz.");
            return wert;
        }
    };
    Mitschrift m;
    // Empty text becomes zero without a log entry, so the only entry in the record comes from the
    // throwing field in the Bool read below.
    EXPECT_EQ(ZahlDatensatzLesen(Feld{Variant(""), false}), Variant(int16_t{0}));
    EXPECT_EQ(ZahlDatensatzLesen(Feld{Variant(165.0), false}), Variant(165.0));
    EXPECT_EQ(BoolDatensatzLesen(Feld{Variant::Null(), false}), Variant(int16_t{0}));
    EXPECT_EQ(BoolDatensatzLesen(Feld{Variant(true), true}), Variant(int16_t{0}));
    EXPECT_EQ(m.orte, std::vector<std::string>{"Funktionen.BoolDatensatzLesen"});
}

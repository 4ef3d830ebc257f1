/*
 * Checks number patterns, placeholder text and Val against the locale in force. test::Deutsch and
 * test::Englisch switch that locale for every later test too, so each switch ends back in German.
 */
#include <gtest/gtest.h>

#include <limits>

#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;

TEST(Format, NumberPatternsRoundOnFifteenDigitsHalvesAwayFromZero) {
    test::Deutsch();
    struct Fall {
        double wert;
        const char* muster;
        const char* text;
    };
    // Values are first rounded to fifteen significant digits, then halves go away from zero. 1.005
    // is stored just below 1.005, yet its fifteen digits end in 5, so it gives 1,01.
    // 123456789012345.67 becomes 123456789012346 and shows ,00. -0.004 rounds to zero and loses
    // its sign.
    const Fall faelle[] = {
        {1234.5, "#,##0.00", "1.234,50"},
        {2.345, "#,##0.00", "2,35"},
        {1.005, "#,##0.00", "1,01"},
        {-1234.567, "#,##0.00", "-1.234,57"},
        {-0.005, "#,##0.00", "-0,01"},
        {-0.004, "0.00", "0,00"},
        {0, "#,##0.00", "0,00"},
        {0.5, "#,##0", "1"},
        {2.5, "#,##0", "3"},
        {-2.5, "#,##0", "-3"},
        {999.5, "#,##0", "1.000"},
        {999.9995, "#,##0.000", "1.000,000"},
        {1234567.891, "#,##0.0", "1.234.567,9"},
        {0.05, "#,##0.0", "0,1"},
        {1234.5, "0.00", "1234,50"},
        {0.0001, "0.000", "0,000"},
        {12.5, "0", "13"},
        {1e20, "#,##0", "100.000.000.000.000.000.000"},
        {123456789012345.67, "#,##0.00", "123.456.789.012.346,00"},
    };
    for (const auto& c : faelle) EXPECT_EQ(Format(c.wert, c.muster), c.text) << c.wert << " " << c.muster;
    test::Englisch();
    EXPECT_EQ(Format(1234.5, "#,##0.00"), "1,234.50");
    EXPECT_EQ(Format(1234.5, "0.0"), "1234.5");
    test::Deutsch();
}

TEST(Format, UnknownPatternAndNonFiniteValuesFail) {
    // Returns the error number the call raises, or 0 when it returns normally.
    auto nummer = [](double w, const char* m) {
        try {
            Format(w, m);
        } catch (const Laufzeitfehler& e) {
            return e.Nummer();
        }
        return 0;
    };
    EXPECT_EQ(nummer(1, "#.##"), 5);
    EXPECT_EQ(nummer(std::numeric_limits<double>::infinity(), "0.00"), 6);
    EXPECT_EQ(nummer(std::numeric_limits<double>::quiet_NaN(), "#,##0"), 6);
}

TEST(Format, PlaceholdersRightAlignAndNeverCut) {
    struct Fall {
        const char *text, *muster, *ergebnis;
    };
    // Each @ is one position counted in characters, not bytes: Gebühr fills six of eight and gets
    // two leading blanks, and longer text comes back whole.
    const Fall faelle[] = {
        {"12", "@@@@", "  12"},         {"12345", "@@@", "12345"}, {"Gebühr", "@@@@@@@@", "  Gebühr"},
        {"", "@@", "  "},               {"x", "", "x"},            {"1.234,50", "@@@@@@@@", "1.234,50"},
    };
    for (const auto& c : faelle) EXPECT_EQ(FormatText(c.text, c.muster), c.ergebnis) << c.text;
}

TEST(Val, ReadsTheDecimalPointInEveryLocale) {
    struct Fall {
        const char* text;
        double wert;
    };
    // Blanks, tabs and line feeds are skipped. Reading stops at the first character that cannot
    // continue a number, so a comma, a second point or a carriage return ends it.
    const Fall faelle[] = {
        {"12.5", 12.5},   {" 1 2 . 5 ", 12.5}, {"1,5", 1},      {"\t\n3", 3},  {"abc", 0},
        {"", 0},          {"-2.5x", -2.5},     {"1e3", 1000},   {"1.2.3", 1.2}, {".5", 0.5},
        {"--1", 0},       {"1\r2", 1},         {"+7", 7},       {"1e", 1},     {"- 4", -4},
        {"333/1000", 333},
    };
    for (const char* locale : {"de", "en"}) {
        locale == std::string("de") ? test::Deutsch() : test::Englisch();
        for (const auto& c : faelle) EXPECT_EQ(Val(c.text), c.wert) << '"' << c.text << "\" " << locale;
    }
    test::Deutsch();
    EXPECT_THROW(Val("1e999"), Laufzeitfehler);
}

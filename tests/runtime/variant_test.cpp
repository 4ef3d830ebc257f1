/*
 * Checks the Variant conversions, the checked arithmetic and the error texts, comparing raised
 * error numbers through Fehlernummer. Text is read with the separators of the locale in force, so
 * tests that switch to English switch back to German at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "runtime/Arithmetik.h"
#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"
#include "testsupport.h"

using namespace flavo;

namespace {

// The error number a call raises, or nullopt when it succeeds.
std::optional<int32_t> Fehlernummer(const std::function<void()>& f) {
    // Only Laufzeitfehler is caught; any other exception leaves the test.
    try {
        f();
    } catch (const Laufzeitfehler& e) {
        return e.Nummer();
    }
    return std::nullopt;
}

class Objekt : public ComObjekt {
    // Answers no interface for any GUID; it only gives the tests an object to wrap in a Variant.
    void* Schnittstelle(const GUID&) override { return nullptr; }
};

}  // namespace

TEST(Konvertierung, IntegersRoundHalvesToEvenAndRaiseOverflow) {
    test::Deutsch();
    struct Fall {
        Variant v;
        int32_t cint;  // expected CInt, or the error number when `fehler`
        bool fehler;
    };
    // Halves go to the even neighbour, so 32767.5 becomes 32768 and overflows with 6. In German
    // text the point groups thousands, so "2.5" reads as 25. True converts to -1 and an empty
    // Variant to 0. Null raises 94, and text that is no number raises 13, even when empty.
    const Fall faelle[] = {
        {2.5, 2, false},        {3.5, 4, false},       {-2.5, -2, false},       {0.5, 0, false},
        {1.5, 2, false},        {2.4999, 2, false},    {32767.4, 32767, false}, {-32768.5, -32768, false},
        {"2,5", 2, false},      {" 3,5 ", 4, false},   {"1.234", 1234, false},  {true, -1, false},
        {Variant(), 0, false},  {32767.5, 6, true},    {-32769.0, 6, true},     {"40000", 6, true},
        {"abc", 13, true},      {"", 13, true},        {"2.5", 25, false},      {Variant::Null(), 94, true},
    };
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& c = faelle[i];
        if (c.fehler) EXPECT_EQ(Fehlernummer([&] { CInt(c.v); }), c.cint) << "case " << i;
        else EXPECT_EQ(CInt(c.v), c.cint) << "case " << i;
    }
    EXPECT_EQ(CLng(Variant(2147483647.4)), 2147483647);
    // -2147483648.5 rounds to the even -2147483648, which still fits; 2147483647.5 rounds up to
    // 2147483648 and overflows.
    EXPECT_EQ(CLng(Variant(-2147483648.5)), INT32_MIN);
    EXPECT_EQ(CLng(Variant("1.234.567")), 1234567);
    EXPECT_EQ(CLng(Variant(int16_t{-7})), -7);
    EXPECT_EQ(Fehlernummer([] { CLng(Variant(2147483647.5)); }), 6);
    EXPECT_EQ(Fehlernummer([] { CLng(Variant(1e10)); }), 6);
    EXPECT_EQ(Fehlernummer([] { CLng(Variant::Null()); }), 94);
}

TEST(Konvertierung, DoubleSingleAndBoolean) {
    test::Deutsch();
    EXPECT_EQ(CDbl(Variant("1.234,56")), 1234.56);
    EXPECT_EQ(CDbl(Variant("-1,5E3")), -1500);
    EXPECT_EQ(CDbl(Variant()), 0);
    EXPECT_EQ(CDbl(Variant(DatumAus(2000, 1, 1))), 36526);
    EXPECT_EQ(CSng(Variant(1.5)), 1.5f);
    struct Fehlerfall {
        std::function<void()> f;
        int32_t nummer;
    };
    // Unlike Val, conversions refuse trailing text or a second decimal comma with 13, and numbers
    // beyond the target's range raise 6.
    const Fehlerfall fehler[] = {
        {[] { CDbl(Variant("12,5 m")); }, 13}, {[] { CDbl(Variant("1,5,5")); }, 13},
        {[] { CDbl(Variant("1e400")); }, 6},   {[] { CDbl(Variant::Null()); }, 94},
        {[] { CSng(Variant(1e39)); }, 6},      {[] { CBool(Variant("abc")); }, 13},
        {[] { CBool(Variant::Null()); }, 94},  {[] { CStr(Variant::Null()); }, 94},
        {[] { CDate(Variant("31.2.2008")); }, 13},
        // Beyond 31 December 9999 or before 1 January 100 a number is no date.
        {[] { CDate(Variant(2958466.0)); }, 6}, {[] { CDate(Variant(-657435.0)); }, 6},
        {[] { CDate(Variant("1e300")); }, 6},   {[] { CDate(Variant(std::nan(""))); }, 6},
    };
    for (size_t i = 0; i < std::size(fehler); ++i) EXPECT_EQ(Fehlernummer(fehler[i].f), fehler[i].nummer) << "case " << i;

    struct BoolFall {
        Variant v;
        bool b;
    };
    // Any non-zero number is true, and text may be the German or the English word, with blanks
    // around it.
    const BoolFall bools[] = {{0.0, false}, {2.0, true},      {-0.5, true},     {"Wahr", true}, {" falsch ", false},
                              {"True", true}, {"0", false}, {"0,1", true},    {Variant(), false}};
    for (size_t i = 0; i < std::size(bools); ++i) EXPECT_EQ(CBool(bools[i].v), bools[i].b) << "case " << i;

    test::Englisch();
    EXPECT_EQ(CDbl(Variant("1,234.56")), 1234.56);
    // In English the comma groups and the point is decimal, so the German spelling no longer
    // parses.
    EXPECT_EQ(Fehlernummer([] { CDbl(Variant("1.234,56")); }), 13);
    EXPECT_TRUE(CBool(Variant("true")));
    test::Deutsch();
}

TEST(Konvertierung, TextOfNumbersHasFifteenDigitsAndNoGrouping) {
    test::Deutsch();
    struct Fall {
        Variant v;
        const char* text;
    };
    // Numbers show up to fifteen significant digits without grouping: 0.1 + 0.2 shows 0,3, and
    // 123456789012345.6 rounds to 123456789012346. From 1E+15 up, and for 1E-05 but not 0,0001,
    // the exponent form is used. -0.0 shows no sign, and 1.1f shows its float digits as 1,1.
    const Fall faelle[] = {
        {Variant(), ""},
        {int16_t{-5}, "-5"},
        {int32_t{1234567}, "1234567"},
        {1.5, "1,5"},
        {0.1 + 0.2, "0,3"},
        {1234567.25, "1234567,25"},
        {123456789012345.6, "123456789012346"},
        {1e15, "1E+15"},
        {1e-5, "1E-05"},
        {0.0001, "0,0001"},
        {-0.0, "0"},
        {1.1f, "1,1"},
        {true, "Wahr"},
        {DatumAus(2008, 3, 3), "03.03.2008"},
        {"Gebühr", "Gebühr"},
    };
    for (const auto& c : faelle) EXPECT_EQ(CStr(c.v), c.text);
    test::Englisch();
    EXPECT_EQ(CStr(Variant(1.5)), "1.5");
    EXPECT_EQ(CStr(Variant(false)), "False");
    test::Deutsch();
}

TEST(Konvertierung, ObjectsAndTypedAccess) {
    ComPtr<IUnknown> o(new Objekt);
    Variant v(o);
    EXPECT_TRUE(v.IstObjekt());
    EXPECT_EQ(CObj(v), o);
    EXPECT_FALSE(CObj(Variant()));
    EXPECT_EQ(Fehlernummer([&] { CDbl(v); }), 13);
    EXPECT_EQ(Fehlernummer([&] { CStr(v); }), 13);
    EXPECT_EQ(Fehlernummer([] { CObj(Variant("x")); }), 13);
    // Typed access such as Text() does not convert; on a number it raises 13.
    EXPECT_EQ(Fehlernummer([] { (void)Variant(1.0).Text(); }), 13);
    EXPECT_FALSE(IsNumeric(v));
    EXPECT_FALSE(IsNumeric(Variant::Null()));
    EXPECT_FALSE(IsNumeric(Variant("1e400")));  // out of range, yet no failure
    EXPECT_TRUE(IsNumeric(Variant(" 1.234,5 ")));
    // An empty Variant counts as numeric, Null does not.
    EXPECT_TRUE(IsNumeric(Variant()));
}

TEST(Konvertierung, DatesFromText) {
    test::Deutsch();
    EXPECT_EQ(CDate(Variant("3.3.2008")), DatumAus(2008, 3, 3));
    // A two-digit year 08 lands in 2008, while 30 lands in 1930.
    EXPECT_EQ(CDate(Variant("03.03.08")), DatumAus(2008, 3, 3));
    EXPECT_EQ(CDate(Variant("1.1.30")), DatumAus(1930, 1, 1));
    EXPECT_EQ(CDate(Variant(39510.5)), Datum{39510.5});
    // A fractional serial keeps its time, which CStr prints after the date.
    EXPECT_EQ(CStr(CDate(Variant(2958465.5))), "31.12.9999 12:00:00");
    EXPECT_EQ(CDate(Variant(-657434.5)), Datum{-657434.5});
    test::Englisch();
    // The English short date reads month first, so 3/4/2008 is the fourth of March.
    EXPECT_EQ(CDate(Variant("3/4/2008")), DatumAus(2008, 3, 4));
    test::Deutsch();
}

TEST(Arithmetik, DivisionByZeroAndOverflow) {
    // GanzTeilen truncates toward zero and Rest takes the sign of the dividend, so -7 by 2 gives
    // -3 remainder -1. 46340 squared is 2147395600 and still fits a Long.
    EXPECT_EQ(Teilen(7, 2), 3.5);
    EXPECT_EQ(GanzTeilen(-7, 2), -3);
    EXPECT_EQ(Rest(-7, 2), -1);
    EXPECT_EQ(IntSumme(32766, 1), 32767);
    EXPECT_EQ(LngProdukt(46340, 46340), 2147395600);
    struct Fall {
        std::function<void()> f;
        int32_t nummer;
    };
    // A non-zero number divided by zero raises 11, but 0 by 0 raises 6. The following cases also
    // raise 6: 200 times 200 exceeds 32767, 65536 squared is 2^32, and INT32_MIN divided by -1 has
    // no Long result.
    const Fall faelle[] = {
        {[] { Teilen(1, 0); }, 11},           {[] { Teilen(0, 0); }, 6},
        {[] { Teilen(1e308, 1e-10); }, 6},    {[] { IntSumme(32767, 1); }, 6},
        {[] { IntDifferenz(-32768, 1); }, 6}, {[] { IntProdukt(200, 200); }, 6},
        {[] { LngSumme(INT32_MAX, 1); }, 6},  {[] { LngProdukt(65536, 65536); }, 6},
        {[] { GanzTeilen(1, 0); }, 11},       {[] { GanzTeilen(INT32_MIN, -1); }, 6},
        {[] { Rest(1, 0); }, 11},
    };
    for (size_t i = 0; i < std::size(faelle); ++i) EXPECT_EQ(Fehlernummer(faelle[i].f), faelle[i].nummer) << "case " << i;
}

TEST(Laufzeitfehler, CarriesTheRuntimesGermanTexts) {
    EXPECT_EQ(Laufzeitfehler(13).Beschreibung(), "Typen unverträglich");
    EXPECT_EQ(Laufzeitfehler(6).Beschreibung(), "Überlauf");
    EXPECT_EQ(Laufzeitfehler(94).Beschreibung(), "Unzulässige Verwendung von Null");
    EXPECT_EQ(Laufzeitfehler(11).Beschreibung(), "Division durch Null");
    // A number with no text of its own gets the generic text.
    EXPECT_EQ(Laufzeitfehler(12345).Beschreibung(), "Anwendungs- oder objektdefinierter Fehler");
    // The three-argument form carries its own number, its text as returned by what(), and its
    // source.
    Laufzeitfehler e(3021, "Kein aktueller Datensatz.", "DAO.Recordset");
    EXPECT_EQ(e.Nummer(), 3021);
    EXPECT_STREQ(e.what(), "Kein aktueller Datensatz.");
    EXPECT_EQ(e.Quelle(), "DAO.Recordset");
}

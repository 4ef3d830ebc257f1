/*
 * Tests the Datum type, a count of days since 1899-12-30 whose fraction is the time of day. It
 * covers conversion to and from parts, a clock swapped in for the current time, and formatting and
 * reading under the active Gebietsschema. The locale tests change global locale state and set it
 * back to German afterwards.
 */
#include <gtest/gtest.h>

#include "runtime/Datum.h"
#include "runtime/Gebietsschema.h"
#include "testsupport.h"

using namespace flavo;

namespace {
// Fixes the clock for one scope; the destructor clears the replacement so later tests use the real
// clock again.
struct UhrFest {
    explicit UhrFest(Datum d) {
        SetzeUhr([d] { return d; });
    }
    ~UhrFest() { SetzeUhr({}); }
};
}  // namespace

TEST(Datum, SerialDaysSince1899) {
    EXPECT_EQ(DatumAus(1899, 12, 30).Wert, 0);
    EXPECT_EQ(DatumAus(2000, 1, 1).Wert, 36526);
    // 1899-12-30 to 1900-01-01 is 2 days, plus 31 for January and 28 for February, gives 61. No
    // February 29 is counted for 1900.
    EXPECT_EQ(DatumAus(1900, 3, 1).Wert, 61);
    // Noon adds half a day to the serial number.
    EXPECT_EQ(DatumAus(2000, 1, 1, 12).Wert, 36526.5);
    for (Datum d : {DatumAus(2008, 3, 3, 14, 5, 27), DatumAus(2024, 2, 29, 23, 59, 59), DatumAus(1999, 12, 31)}) {
        DatumTeile t = Zerlegen(d);
        EXPECT_EQ(DatumAus(t.Jahr, t.Monat, t.Tag, t.Stunde, t.Minute, t.Sekunde), d);
    }
    DatumTeile t = Zerlegen(DatumAus(2008, 3, 3, 14, 5, 27));
    EXPECT_EQ(t.Jahr, 2008);
    EXPECT_EQ(t.Monat, 3);
    EXPECT_EQ(t.Tag, 3);
    EXPECT_EQ(t.Stunde, 14);
    EXPECT_EQ(t.Minute, 5);
    EXPECT_EQ(t.Sekunde, 27);
    EXPECT_EQ(TageAddieren(DatumAus(2008, 12, 31), 1), DatumAus(2009, 1, 1));
    EXPECT_EQ(TageAddieren(DatumAus(2008, 2, 28), 1), DatumAus(2008, 2, 29));
    EXPECT_EQ(TageAddieren(DatumAus(2008, 3, 1), -30), DatumAus(2008, 1, 31));
}

TEST(Datum, FixedClockGivesNowTodayAndTimer) {
    UhrFest uhr(DatumAus(2008, 3, 3, 14, 5, 27));
    EXPECT_EQ(Jetzt(), DatumAus(2008, 3, 3, 14, 5, 27));
    EXPECT_EQ(Heute(), DatumAus(2008, 3, 3));
    // Timer counts seconds since midnight: 14*3600 + 5*60 + 27 = 50727.
    EXPECT_NEAR(Timer(), 14 * 3600 + 5 * 60 + 27, 1e-6);
}

TEST(Datum, ShortDateTextOfTheLocale) {
    test::Deutsch();
    struct Fall {
        Datum d;
        const char* text;
    };
    const Fall faelle[] = {
        {DatumAus(2008, 3, 3), "03.03.2008"},
        {DatumAus(2008, 3, 3, 14, 5), "03.03.2008 14:05:00"},
        {Datum{0}, "00:00:00"},
        {Datum{0.5}, "12:00:00"},
    };
    for (const auto& c : faelle) EXPECT_EQ(DatumText(c.d), c.text);
    test::Englisch();
    // The English short form puts the month first, so 4 March reads 03/04.
    EXPECT_EQ(DatumText(DatumAus(2008, 3, 4)), "03/04/2008");
    Gebietsschema g = Gebietsschema::Deutsch();
    g.KurzDatum = "yyyy-MM-dd";
    g.DatumTrenner = "-";
    Gebietsschema::Setze(g);
    EXPECT_EQ(DatumText(DatumAus(2008, 3, 4)), "2008-03-04");
    test::Deutsch();
}

TEST(Datum, FormatPatternsUseTheLocaleSeparators) {
    test::Deutsch();
    const Datum d = DatumAus(2008, 3, 3, 14, 5, 9);
    struct Fall {
        const char *muster, *text;
    };
    // In a pattern, "/" becomes the locale's date separator ("." in German). "n" means minutes,
    // and so does "m" when it follows an hour.
    const Fall faelle[] = {
        {"d/m/yy ", "3.3.08 "}, {"hh:mm   ", "14:05   "}, {"dd/mm/yyyy", "03.03.2008"},
        {"h:n:s", "14:5:9"},    {"hh:nn:ss", "14:05:09"}, {"yyyy", "2008"},
    };
    for (const auto& c : faelle) EXPECT_EQ(FormatDatum(d, c.muster), c.text) << c.muster;
    test::Englisch();
    EXPECT_EQ(FormatDatum(d, "d/m/yy "), "3/3/08 ");
    test::Deutsch();
}

TEST(Datum, ReadsTheShortFormAndRefusesImpossibleDates) {
    test::Deutsch();
    struct Fall {
        const char* text;
        bool gut;
        Datum d;
    };
    // Two-digit years 29 and below go to the 2000s and 30 and above to the 1900s. 29.2.2009 is
    // refused because 2009 is not a leap year.
    const Fall faelle[] = {
        {"3.3.2008", true, DatumAus(2008, 3, 3)}, {"03.03.08", true, DatumAus(2008, 3, 3)},
        {"29.2.2008", true, DatumAus(2008, 2, 29)}, {"1.1.29", true, DatumAus(2029, 1, 1)},
        {"1.1.30", true, DatumAus(1930, 1, 1)},     {"29.2.2009", false, {}},
        {"3.13.2008", false, {}},                   {"3.3", false, {}},
        {"abc", false, {}},                         {"", false, {}},
    };
    for (const auto& c : faelle) {
        Datum d;
        EXPECT_EQ(DatumLesen(c.text, d), c.gut) << c.text;
        // The result is compared only when reading succeeded; on failure nothing is required of d.
        if (c.gut) {
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
}

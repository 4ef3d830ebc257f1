#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fees/kat1/modStatus.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

namespace flavo {
namespace {

struct Fall {
    double bodenwert;
    double fläche;
    double euro;
};

void PrüfeFälle(const std::initializer_list<Fall>& fälle) {
    for (const Fall& c : fälle) {
        SCOPED_TRACE("Bodenwert " + std::to_string(c.bodenwert) + ", Fläche " + std::to_string(c.fläche));
        // The fee is rounded to the cent by floor(x*100+0.5)/100: compare the exact double.
        EXPECT_DOUBLE_EQ(GebührAusTabelle_2(c.bodenwert, c.fläche), c.euro);
    }
}

// Band borders with the factor 1.0; the rounded area picks the band, the unrounded one feeds it.
TEST(GebuehrAusTabelle2, Flaechenbaender) {
    PrüfeFälle({
        {5.00, 0, 153.39},        {5.00, 10, 153.39},       {5.00, 10.5, 166.17},   {5.00, 11, 178.95},
        {5.00, 100, 281.21},      {5.00, 100.5, 306.78},    {5.00, 101, 332.34},    {5.00, 500, 511.29},
        {5.00, 501, 536.86},      {5.00, 1000, 639.11},     {5.00, 1001, 651.90},   {5.00, 10000, 1789.52},
        {5.00, 10001, 2045.17},   {5.00, 100000, 4090.34},  {5.00, 100001, 4218.16}, {5.00, -1, 2812.11},
    });
}

// Class borders at 500 m² (1000 DM); land values below 0 fall into the last class.
TEST(GebuehrAusTabelle2, Bodenwertklassen) {
    PrüfeFälle({
        {10.23, 500, 511.29},   {10.24, 500, 869.20},   {51.13, 500, 869.20},   {51.14, 500, 1022.58},
        {102.26, 500, 1022.58}, {102.27, 500, 1175.97}, {204.52, 500, 1175.97}, {204.53, 500, 1329.36},
        {306.78, 500, 1329.36}, {306.79, 500, 1482.75}, {409.03, 500, 1482.75}, {409.04, 500, 1636.13},
        {511.29, 500, 1636.13}, {511.30, 500, 1789.52}, {-0.01, 500, 1789.52},
    });
}

TEST(GebuehrAusTabelle2, WeitereFaelle) {
    PrüfeFälle({
        {0, 0, 153.39},             // 300 DM
        {511.30, 100001, 14763.55},  // 8250 DM x 3.5
        {10.2305, 500, 511.29},      // w = 1023: a fraction under a tenth of a cent does not count
        {10.2311, 500, 869.20},      // w = 1024
    });
}

// A failing step is logged with the composed text and the lookup goes on with the start values.
TEST(GebuehrAusTabelle2, FehlerWirdProtokolliertUndUebersprungen) {
    const auto ordner = test::Scratch();
    FehlerprotokollEinrichten();
    SetzeProtokollOrdner(ordner);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The class value cannot be made (overflow at line 4): it stays 0, factor 1.0.
    EXPECT_DOUBLE_EQ(GebührAusTabelle_2(1e12, 500), 511.29);
    // The rounded area cannot be made (line 20): it stays 0, the band 0 to 10.
    EXPECT_DOUBLE_EQ(GebührAusTabelle_2(102.27, nan), 352.79);
    SetzeProtokollOrdner({});

    const std::string log = test::DateiLesen(ordner / "Brex.log");
    const std::string ort = "Ort  : Error 6: \r\n";
    const std::string block4 = "Zeile: 4\r\n" + ort + "Überlauf\r\n\t\tist Aufgetreten in Zeile 4\r\n"
                               ".GebührenTabelle: GebührAusTabelle_2\r\nUser : , \r\n\r\n";
    const std::string block20 = "Zeile: 20\r\n" + ort + "Überlauf\r\n\t\tist Aufgetreten in Zeile 20\r\n"
                                ".GebührenTabelle: GebührAusTabelle_2\r\nUser : , \r\n\r\n";
    EXPECT_NE(log.find(block4), std::string::npos) << log;
    EXPECT_NE(log.find(block20), std::string::npos) << log;
    EXPECT_LT(log.find(block4), log.find(block20));
}

}  // namespace
}  // namespace flavo

#include "fees/kat1/modStatus.h"

#include <cmath>
#include <exception>
#include <string>

#include "runtime/Arithmetik.h"
#include "runtime/Falle.h"
#include "runtime/Variant.h"
#include "runtime/Zeichenketten.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"

namespace flavo {

namespace {

// Deutsche Mark per euro, fixed.
constexpr double DMProEuro = 1.95583;

// This lookup logs its failures under a module text composed from the error itself, so the log
// shows the error and its line once more in the place line. Otherwise it traps like every
// other procedure: the failing step is skipped and the next one runs.
template <class F>
void Schritt(int32_t zeile, F&& schritt) {
    try {
        schritt();
    } catch (...) {
        FehlerAusAusnahme(std::current_exception(), zeile);
        const AktuellerFehler& err = Err();
        const std::string text = "Error " + std::to_string(err.Nummer) + ": " + vbCrLf + err.Beschreibung + vbCrLf +
                                 vbTab + vbTab + "ist Aufgetreten in Zeile " + std::to_string(err.Zeile) + vbCrLf;
        FehlerProtokollieren(text, "GebührenTabelle: GebührAusTabelle_2");
        Err().Clear();
    }
}

// Int() of the language into a Long: whole numbers towards minus infinity, 6 outside the range.
int32_t Ganzzahl(double x) { return CLng(Variant(std::floor(x))); }

}  // namespace

double GebührAusTabelle_2(const double& Bodenwert, const double& Fläche) {
    double ergebnis = 0;
    int32_t w = 0;         // land value in whole cents, for the class only
    double faktor = 0;     // factor of the land-value class
    int32_t f = 0;         // area as a whole number, for the band only
    double gebührDM = 0;   // fee in Deutsche Mark

    Schritt(4, [&] { w = Ganzzahl(Bodenwert * 100 + 0.9); });

    // The upper bounds are 20, 100, 200, 400, 600, 800 and 1000 DM per m², in euro cents.
    Schritt(7, [&] {
        if (w >= 0 && w <= 1023) {
            faktor = 1.0;
        } else if (w >= 1024 && w <= 5113) {
            faktor = 1.7;
        } else if (w >= 5114 && w <= 10226) {
            faktor = 2.0;
        } else if (w >= 10227 && w <= 20452) {
            faktor = 2.3;
        } else if (w >= 20453 && w <= 30678) {
            faktor = 2.6;
        } else if (w >= 30679 && w <= 40903) {
            faktor = 2.9;
        } else if (w >= 40904 && w <= 51129) {
            faktor = 3.2;
        } else {
            faktor = 3.5;
        }
    });

    Schritt(20, [&] { f = Ganzzahl(Fläche + 0.9); });

    // The rounded area picks the band; the band's amount is computed from the area as given.
    const double F = Fläche;
    if (f >= 0 && f <= 10) {
        Schritt(652, [&] { gebührDM = 300 * faktor; });
    } else if (f >= 11 && f <= 100) {
        Schritt(655, [&] { gebührDM = (std::floor(Teilen(F + 9, 10)) * 25 + 300) * faktor; });
    } else if (f >= 101 && f <= 500) {
        Schritt(658, [&] { gebührDM = (std::floor(Teilen(F + 49, 50)) * 50 + 500) * faktor; });
    } else if (f >= 501 && f <= 1000) {
        Schritt(661, [&] { gebührDM = (std::floor(Teilen(F + 99, 100)) * 50 + 750) * faktor; });
    } else if (f >= 1001 && f <= 10000) {
        Schritt(664, [&] { gebührDM = (std::floor(Teilen(F + 99, 100)) * 25 + 1000) * faktor; });
    } else if (f >= 10001 && f <= 100000) {
        Schritt(666, [&] { gebührDM = (std::floor(Teilen(F + 9999, 10000)) * 500 + 3000) * faktor; });
    } else {
        Schritt(667, [&] { gebührDM = (std::floor(Teilen(F + 9999, 10000)) * 250 + 5500) * faktor; });
    }

    Schritt(668, [&] {
        const double euro = Teilen(gebührDM, DMProEuro);
        ergebnis = RoundKaufmann(euro);
    });
    return ergebnis;
}

}  // namespace flavo

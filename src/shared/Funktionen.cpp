/*
 * Implements the number-text helpers declared in the header. Each function opens a Falle under the
 * module text and runs each statement as a numbered step: f(n, ...) runs a step and f.Wenn(n, ...)
 * evaluates a condition as a step, so a failing statement is logged under its number.
 * WertFormatieren turns German text into locale-neutral text and passes it to Format and then
 * FormatText. CVal falls back to a leading run of digits and separators when the whole text is not
 * numeric. The field readers all go through one reader-function body, which turns Null, and for
 * numbers also empty text, into an Integer 0.
 */
#include "shared/Funktionen.h"

#include <cmath>

#include "runtime/Arithmetik.h"
#include "runtime/Datum.h"
#include "runtime/Falle.h"
#include "runtime/Format.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo {

namespace {
const std::string Modul = "Funktionen";

// Empty counts as empty text here; Null is not covered, and ZahlDatensatzLesen tests it
// separately.
bool IstLeererText(const Variant& v) { return v.IstEmpty() || (v.IstText() && v.Text().empty()); }
}  // namespace

std::string WertFormatieren(std::string Wert, int16_t Stellen, int16_t Nachkomma) {
    Falle f{Modul, "WertFormatieren"};
    std::string ergebnis;
    int16_t i = 0;
    int16_t j = 0;
    // The order matters: thousands dots go first, so that the comma becomes the only point.
    // "1.234,5%" becomes "1234,5%", then "1234.5%", then "1234.5 ".
    f(110, [&] { Wert = Tausche(Wert, ".", ""); });
    f(120, [&] { Wert = Tausche(Wert, ",", "."); });
    f(130, [&] { Wert = Tausche(Wert, "%", " "); });
    // The position of the last integer digit in a field of `Stellen` characters.
    f(140, [&] { i = IntDifferenz(IntDifferenz(Stellen, Nachkomma), 1); });
    // With no decimals there is no separator, so the integer part ends one character later.
    // Stellen 10 with Nachkomma 2 gives i = 7; with Nachkomma 0 it gives i = 10.
    if (f.Wenn(150, [&] { return Nachkomma == 0; })) f(160, [&] { i = IntSumme(i, 1); });
    if (f.Wenn(170, [&] { return i > 0; })) {
        f(180, [&] { j = IntDifferenz(i, 1); });
        // A blank where the last integer digit belongs moves to the front and cuts the rest.
        while (f.Wenn(190, [&] { return Mid(Wert, i, 1) == " " && j > 0; })) {
            f(200, [&] { Wert = " " + Left(Wert, i); });
            f(210, [&] { j = IntDifferenz(j, 1); });
            if (f.Fehler() > 64) break;  // a test that keeps failing must not loop for ever
        }
    }
    // Text that ends up empty is read as "0", so Format always gets a number.
    if (f.Wenn(220, [&] { return Wert.empty(); })) f(230, [&] { Wert = "0"; });
    // A text that was only "%" became " " at step 130; it reads as 0 and ends in a blank, so it
    // becomes "0".
    if (f.Wenn(240, [&] { return Val(Wert) == 0 && Right(Wert, 1) == " "; }))
        f(250, [&] { Wert = Left(Wert, Len(Wert) - 1) + "0"; });
    f(260, [&] {
        switch (Nachkomma) {
            case 2: Wert = Format(Val(Wert), "#,##0.00"); break;
            case 1: Wert = Format(Val(Wert), "#,##0.0"); break;
            case 3: Wert = Format(Val(Wert), "#,##0.000"); break;
            case 0: Wert = Format(Val(Wert), "#,##0"); break;
            default: break;
        }
    });
    // One '@' per character right-aligns the text in Stellen characters; a zero or negative
    // Stellen gives an empty pattern.
    f(270, [&] { ergebnis = FormatText(Wert, std::string(Stellen > 0 ? static_cast<size_t>(Stellen) : 0, '@')); });
    return ergebnis;
}

double CVal(std::string Text) {
    Falle f{Modul, "CVal"};
    double ergebnis = 0;
    std::string lauf;
    f(110, [&] { Text = Trim(Text); });
    // If the whole trimmed text is numeric under the locale, it is converted directly and the run
    // search is skipped.
    if (f.Wenn(120, [&] { return IsNumeric(Variant(Text)); })) {
        f(130, [&] { ergebnis = CDbl(Variant(Text)); });
        return ergebnis;
    }
    // The leading run of characters that can belong to a number.
    f(140, [&] {
        // This returns npos when every character qualifies, and substr then takes the whole text.
        // "12,50 €" gives "12,50".
        size_t n = Text.find_first_not_of("0123456789-,.");
        lauf = Text.substr(0, n);
    });
    // No run, or a lone comma, means no number. Any other run, such as "-", goes to CDbl; if that
    // fails, the failure is logged under 160 and 0 stays.
    if (f.Wenn(150, [&] { return lauf.empty() || lauf == ","; })) return 0;
    f(160, [&] { ergebnis = CDbl(Variant(lauf)); });
    return ergebnis;
}

std::string Tausche(std::string Text, const std::string& Suchen, const std::string& Ersetzen) {
    Falle f{Modul, "Tausche"};
    std::string ergebnis;
    // On a failing Replace, ergebnis stays empty and empty text is returned.
    f(110, [&] { ergebnis = Replace(Text, Suchen, Ersetzen); });
    return ergebnis;
}

double RoundKaufmann(const double& Wert) {
    Falle f{Modul, "RoundKaufmann"};
    double ergebnis = 0;
    f(110, [&] {
        // Adding 0.5 before floor sends halves upward: 0.125 gives floor(13) / 100 = 0.13, and
        // -0.125 gives floor(-12) / 100 = -0.12.
        double r = std::floor(Wert * 100 + 0.5) / 100;
        // A Wert so large that Wert * 100 is infinite is raised as overflow, so the trap logs it
        // and 0 is returned.
        if (!std::isfinite(r)) throw Laufzeitfehler(fehler::Ueberlauf);
        ergebnis = r;
    });
    return ergebnis;
}

Variant BoolDatensatzLesen(const Variant& Feld) {
    // The value is wrapped in a reader so both overloads share one body. The reader is only called
    // inside that call.
    return BoolDatensatzLesen(std::function<Variant()>([&] { return Feld; }));
}

Variant BoolDatensatzLesen(const std::function<Variant()>& Feld) {
    Falle f{Modul, "BoolDatensatzLesen"};
    Variant ergebnis;
    Variant wert;
    // The read happens inside the condition step, so a failing reader is logged under 110.
    if (f.Wenn(110, [&] {
            wert = Feld();
            return wert.IstNull();
        })) {
        f(120, [&] { ergebnis = Variant(int16_t{0}); });
    } else {
        f(130, [&] { ergebnis = wert; });
    }
    return ergebnis;
}

Variant ZahlDatensatzLesen(const Variant& Feld) {
    return ZahlDatensatzLesen(std::function<Variant()>([&] { return Feld; }));
}

Variant ZahlDatensatzLesen(const std::function<Variant()>& Feld) {
    Falle f{Modul, "ZahlDatensatzLesen"};
    Variant ergebnis;
    Variant wert;
    if (f.Wenn(110, [&] {
            wert = Feld();
            return wert.IstNull() || IstLeererText(wert);
        })) {
        f(120, [&] { ergebnis = Variant(int16_t{0}); });
    } else {
        f(130, [&] { ergebnis = wert; });
    }
    return ergebnis;
}

void Zeitdifferenz(const std::string& Text) {
    Falle f{Modul, "Zeitdifferenz"};
    (void)Text;
    // The timer value goes into a volatile, so the read is not dropped even though it is unused.
    f(110, [&] {
        volatile double zeit = Timer();
        (void)zeit;
    });
}

}  // namespace flavo

/*
 * Formats numbers for a fixed set of patterns and reads them back the language's way. Format
 * checks the pattern, then Runden turns the value into integer and fraction digits from its 15
 * significant digits, and Format inserts the locale's separators and the sign. FormatText
 * right-aligns text to a pattern's length, and Val reads the leading number of a text, ignoring
 * blanks.
 */
#include "runtime/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo {

namespace {

// Digits of |wert| rounded to `nachkomma` decimals, halves away from zero, on the 15-digit
// decimal form of the value. Returns integer and fraction digits.
void Runden(double wert, int nachkomma, std::string& ganz, std::string& bruch) {
    // As printf's "%.14e" writes it (to_chars with a precision does the same, faster).
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, wert < 0 ? -wert : wert, std::chars_format::scientific, 14).ptr = '\0';
    // buf: d.dddddddddddddde[+-]XX
    std::string ziffern;
    ziffern += buf[0];
    // Layout of buf: first digit, '.', 14 digits at 2..15, 'e' at 16, exponent from 17; 1234.5
    // gives digits "123450000000000" and exp 3.
    ziffern.append(buf + 2, 14);
    int exp = std::atoi(buf + 17);
    // Value = 0.ziffern * 10^(exp+1); position of the decimal point within ziffern: exp+1.
    int punkt = exp + 1;
    if (punkt < 0) {
        // Values below 0.1 get leading zeros: 0.005 has exp -3, so two zeros go in front and the
        // point sits at 0.
        ziffern.insert(0, static_cast<size_t>(-punkt), '0');
        punkt = 0;
    }
    // Pads so the digit after the kept ones always exists for the rounding test.
    if (static_cast<int>(ziffern.size()) < punkt + nachkomma + 1) ziffern.append(static_cast<size_t>(punkt + nachkomma + 1) - ziffern.size(), '0');
    std::string behalten = ziffern.substr(0, static_cast<size_t>(punkt + nachkomma));
    // Only that one digit decides, on the unsigned value, so halves go away from zero: 0.005 with
    // 2 decimals keeps "00", sees '5' and becomes "01".
    bool auf = ziffern[static_cast<size_t>(punkt + nachkomma)] >= '5';
    if (auf) {
        int i = static_cast<int>(behalten.size()) - 1;
        for (; i >= 0; --i) {
            if (behalten[static_cast<size_t>(i)] == '9') behalten[static_cast<size_t>(i)] = '0';
            else {
                ++behalten[static_cast<size_t>(i)];
                break;
            }
        }
        // A carry through all nines adds a digit: 9.996 with 2 decimals turns "999" into "1000"
        // and the integer part into "10".
        if (i < 0) {
            behalten.insert(behalten.begin(), '1');
            ++punkt;
        }
    }
    ganz = behalten.substr(0, static_cast<size_t>(punkt));
    bruch = behalten.substr(static_cast<size_t>(punkt));
    size_t erste = ganz.find_first_not_of('0');
    // Leading zeros are stripped; an empty integer part, as for 0.01, becomes "0".
    ganz = (erste == std::string::npos) ? "0" : ganz.substr(erste);
}

}  // namespace

std::string Format(double wert, const std::string& muster) {
    bool gruppen;
    int nachkomma;
    // Only these eight patterns are known; any other raises UngueltigerAufruf.
    if (muster == "#,##0.00") gruppen = true, nachkomma = 2;
    else if (muster == "#,##0.0") gruppen = true, nachkomma = 1;
    else if (muster == "#,##0.000") gruppen = true, nachkomma = 3;
    else if (muster == "#,##0") gruppen = true, nachkomma = 0;
    else if (muster == "0.00") gruppen = false, nachkomma = 2;
    else if (muster == "0.0") gruppen = false, nachkomma = 1;
    else if (muster == "0.000") gruppen = false, nachkomma = 3;
    else if (muster == "0") gruppen = false, nachkomma = 0;
    else throw Laufzeitfehler(fehler::UngueltigerAufruf);

    // NaN and infinities raise Ueberlauf before Runden, which needs the digit layout above.
    if (!std::isfinite(wert)) throw Laufzeitfehler(fehler::Ueberlauf);
    const Gebietsschema& g = Gebietsschema::Aktuell();
    std::string ganz, bruch;
    Runden(wert, nachkomma, ganz, bruch);
    std::string text;
    if (gruppen) {
        size_t n = ganz.size();
        for (size_t i = 0; i < n; ++i) {
            // A separator goes before each group of three counted from the right: "1234567" gives
            // 1.234.567 when the locale's separator is '.'.
            if (i > 0 && (n - i) % 3 == 0) text += g.Tausender;
            text += ganz[i];
        }
    } else {
        text = ganz;
    }
    if (nachkomma > 0) text += g.Dezimal + bruch;
    // No minus sign when the rounded value is zero: -0.004 with "0.00" gives "0.00".
    bool null = ganz == "0" && bruch.find_first_not_of('0') == std::string::npos;
    if (wert < 0 && !null) text.insert(text.begin(), '-');
    return text;
}

std::string FormatText(const std::string& text, const std::string& muster) {
    int32_t breite = Len(muster);
    int32_t laenge = Len(text);
    // Only the pattern's length counts, measured with Len as the text is: "@@@@@" and "ab" give "
    // ab", and a longer text is returned unchanged.
    if (laenge >= breite) return text;
    return std::string(static_cast<size_t>(breite - laenge), ' ') + text;
}

double Val(const std::string& text) {
    // Carriage returns are not among the ignored characters: they end the reading.
    std::string klar;
    for (char c : text) {
        // Blanks anywhere are dropped, so "1 2 3" reads as 123.
        if (c == ' ' || c == '\t' || c == '\n') continue;
        klar += c;
    }
    std::string zahl;
    size_t i = 0;
    if (i < klar.size() && (klar[i] == '-' || klar[i] == '+')) zahl += klar[i++];
    bool ziffern = false, punkt = false;
    for (; i < klar.size(); ++i) {
        char c = klar[i];
        if (c >= '0' && c <= '9') {
            zahl += c;
            ziffern = true;
        } else if (c == '.' && !punkt) {
            zahl += c;
            punkt = true;
        } else {
            break;
        }
    }
    // No digits at all give 0, as for "abc", "." or "-".
    if (!ziffern) return 0;
    // D is accepted as an exponent letter; an exponent without digits is ignored, so "1e" reads as
    // 1.
    if (i < klar.size() && (klar[i] == 'e' || klar[i] == 'E' || klar[i] == 'd' || klar[i] == 'D')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < klar.size() && (klar[j] == '-' || klar[j] == '+')) exp += klar[j++];
        bool expZiffern = false;
        while (j < klar.size() && klar[j] >= '0' && klar[j] <= '9') {
            exp += klar[j++];
            expZiffern = true;
        }
        if (expZiffern) zahl += exp;
    }
    double d = std::strtod(zahl.c_str(), nullptr);
    // Values beyond ±1.79769313486231e308, including strtod's infinity on overflow, raise
    // Ueberlauf.
    if (d > 1.79769313486231e308 || d < -1.79769313486231e308) throw Laufzeitfehler(fehler::Ueberlauf);
    return d;
}

}  // namespace flavo

/*
 * Implements the Variant's type queries and the language's conversions. ZahlOderFehler is the
 * shared numeric path behind CInt, CLng, CSng, CDbl, CBool and the numeric cases of CStr and
 * CDate. It reads text through TextAlsZahl, which depends on the separators of the current
 * Gebietsschema, so changing the locale changes how text converts. The integer conversions round
 * with RundenGerade and then check their range, and CDate tries DatumLesen before any reading as a
 * number. ZahlText writes numbers with the locale's decimal separator and without grouping.
 */
#include "runtime/Variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "runtime/Datum.h"
#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo {

namespace {
// An overload set built from lambdas for std::visit; the deduction guide lets Besucher{...} be
// written without template arguments.
template <class... F>
struct Besucher : F... {
    using F::operator()...;
};
template <class... F>
Besucher(F...) -> Besucher<F...>;

// Only blank and tab count, so TextAlsZahl does not trim line feeds.
bool IstLeer(char c) { return c == ' ' || c == '\t'; }

// An empty pattern never matches; otherwise an empty separator would match at every position and
// TextAlsZahl would loop without advancing i.
bool BeginntMit(const std::string& s, size_t pos, const std::string& p) {
    return !p.empty() && s.compare(pos, p.size(), p) == 0;
}

// ASCII letters only: "WAHR" becomes "wahr", while umlauts keep their case.
std::string Klein(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

VarTyp Variant::Typ() const {
    return std::visit(Besucher{[](std::monostate) { return VarTyp::Empty; },
                               [](NullWert) { return VarTyp::Null; },
                               [](int16_t) { return VarTyp::Integer; },
                               [](int32_t) { return VarTyp::Long; },
                               [](float) { return VarTyp::Single; },
                               [](double) { return VarTyp::Double; },
                               [](bool) { return VarTyp::Boolean; },
                               [](Datum) { return VarTyp::Date; },
                               [](const std::string&) { return VarTyp::String; },
                               [](const ComPtr<IUnknown>&) { return VarTyp::Object; }},
                      v_);
}

bool Variant::IstZahl() const {
    switch (Typ()) {
        case VarTyp::Integer:
        case VarTyp::Long:
        case VarTyp::Single:
        case VarTyp::Double:
        case VarTyp::Boolean:
        case VarTyp::Date: return true;
        default: return false;
    }
}

// Raises 13 instead of converting; CStr is the converting counterpart.
const std::string& Variant::Text() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    throw Laufzeitfehler(fehler::Typen);
}

IUnknown* Variant::Objekt() const {
    // An Object Variant holding Nothing yields nullptr here, not an error.
    if (auto* o = std::get_if<ComPtr<IUnknown>>(&v_)) return o->get();
    throw Laufzeitfehler(fehler::Typen);
}

// Under the German locale, " -1.234,5 " is trimmed, its "." skipped as the thousands separator and
// its "," turned into ".", giving "-1234.5" for strtod. A thousands separator is skipped anywhere
// before the decimal separator, so "1.2.3" reads as 123.
bool TextAlsZahl(const std::string& text, double& out) {
    const Gebietsschema& g = Gebietsschema::Aktuell();
    size_t i = 0, n = text.size();
    while (i < n && IstLeer(text[i])) ++i;
    while (n > i && IstLeer(text[n - 1])) --n;
    std::string klar;  // the number with "." as decimal point, for strtod
    if (i < n && (text[i] == '-' || text[i] == '+')) klar += text[i++];
    bool ziffern = false, dezimal = false;
    while (i < n) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            klar += c;
            ziffern = true;
            ++i;
        } else if (BeginntMit(text, i, g.Dezimal)) {
            // A second decimal separator makes the whole text no number.
            if (dezimal) return false;
            dezimal = true;
            klar += '.';
            i += g.Dezimal.size();
        } else if (!dezimal && BeginntMit(text, i, g.Tausender)) {
            i += g.Tausender.size();
        } else {
            break;
        }
    }
    // A lone sign or separator ("+", ",") has no digit and fails here.
    if (!ziffern) return false;
    // 'd' and 'D' are exponent letters like 'e' and are handed to strtod as 'e': German "1,5D3"
    // becomes "1.5e3", that is 1500.
    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (text[j] == '-' || text[j] == '+')) exp += text[j++];
        bool expZiffern = false;
        while (j < n && text[j] >= '0' && text[j] <= '9') {
            exp += text[j++];
            expZiffern = true;
        }
        // An exponent letter without digits, as in "2e" or "2e+", makes the text no number.
        if (!expZiffern) return false;
        klar += exp;
        i = j;
    }
    // Anything left over, as in "12abc" or "1 2", makes the text no number.
    if (i != n) return false;
    char* ende = nullptr;
    double d = std::strtod(klar.c_str(), &ende);
    // Out of range, strtod returns an infinite value, so "1e400" raises 6 instead of returning
    // false; a value too small to hold comes back finite and is accepted.
    if (!std::isfinite(d)) throw Laufzeitfehler(fehler::Ueberlauf);
    out = d;
    return true;
}

// Empty, the numeric types, Boolean and Date fall to the default case. The overflow that
// TextAlsZahl raises for text is caught, so IsNumeric itself never raises.
bool IsNumeric(const Variant& v) {
    switch (v.Typ()) {
        case VarTyp::Null:
        case VarTyp::Object: return false;
        case VarTyp::String: {
            double d = 0;
            try {
                return TextAlsZahl(v.Text(), d);
            } catch (const Laufzeitfehler&) {
                return false;  // beyond the range of a double
            }
        }
        default: return true;
    }
}

// Empty reads as 0 and True as -1, the language's Boolean values; a date gives its day count
// unchanged.
double ZahlOderFehler(const Variant& v) {
    return std::visit(Besucher{[](std::monostate) { return 0.0; },
                               [](Variant::NullWert) -> double { throw Laufzeitfehler(fehler::NullVerwendung); },
                               [](int16_t i) { return static_cast<double>(i); },
                               [](int32_t l) { return static_cast<double>(l); },
                               [](float f) { return static_cast<double>(f); },
                               [](double d) { return d; },
                               [](bool b) { return b ? -1.0 : 0.0; },
                               [](Datum d) { return d.Wert; },
                               [](const std::string& s) {
                                   double d = 0;
                                   if (!TextAlsZahl(s, d)) throw Laufzeitfehler(fehler::Typen);
                                   return d;
                               },
                               [](const ComPtr<IUnknown>&) -> double { throw Laufzeitfehler(fehler::Typen); }},
                      v.v_);
}

double RundenGerade(double x) { return std::nearbyint(x); }  // default rounding mode: to nearest, ties to even

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range check uses the rounded
// value, so 32767.5 rounds to 32768 and raises 6.
int16_t CInt(const Variant& v) {
    double d = RundenGerade(ZahlOderFehler(v));
    // Written as a negated range test so that NaN, for which every comparison is false, also
    // raises 6.
    if (!(d >= -32768.0 && d <= 32767.0)) throw Laufzeitfehler(fehler::Ueberlauf);
    return static_cast<int16_t>(d);
}

int32_t CLng(const Variant& v) {
    double d = RundenGerade(ZahlOderFehler(v));
    // The check runs before the cast because converting an out-of-range double to int32_t is
    // undefined.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw Laufzeitfehler(fehler::Ueberlauf);
    return static_cast<int32_t>(d);
}

float CSng(const Variant& v) {
    double d = ZahlOderFehler(v);
    // Only the magnitude is bounded; a value too small for a float becomes 0 or a denormal without
    // an error.
    if (std::fabs(d) > static_cast<double>(FLT_MAX)) throw Laufzeitfehler(fehler::Ueberlauf);
    return static_cast<float>(d);
}

double CDbl(const Variant& v) { return ZahlOderFehler(v); }

// Text is compared after trimming blanks and tabs and folding ASCII case, against "true"/"false"
// and the locale's words, so "WAHR" is True under the German locale. Other text must read as a
// number, where "0" gives False and "2,5" gives True; anything else raises 13.
bool CBool(const Variant& v) {
    if (v.IstText()) {
        const Gebietsschema& g = Gebietsschema::Aktuell();
        std::string t = Klein(v.Text());
        size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
        t = (a == std::string::npos) ? std::string() : t.substr(a, b - a + 1);
        if (t == "true" || t == Klein(g.Wahr)) return true;
        if (t == "false" || t == Klein(g.Falsch)) return false;
    }
    return ZahlOderFehler(v) != 0.0;
}

std::string ZahlText(double d) {
    // Zero, negative zero included, is written as "0", so -0.0 never prints as "-0".
    if (d == 0) return "0";
    // to_chars with a precision writes what printf's "%.15g" writes, several times faster.
    char buf[64];
    // Fifteen significant digits turn 0.1 + 0.2 into "0.3"; 1e15 gives "1e+15", which becomes
    // "1E+15" below, and 1234.5 gives "1234,5" under the German locale.
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr);
    // The language writes "1E+15" and "1E-05": capital E, at least two exponent digits.
    size_t e = s.find('e');
    if (e != std::string::npos) s[e] = 'E';
    size_t p = s.find('.');
    if (p != std::string::npos) s.replace(p, 1, Gebietsschema::Aktuell().Dezimal);
    return s;
}

std::string ZahlText(float f) {
    if (f == 0) return "0";
    char buf[64];
    // The float is widened and written with 7 significant digits, so 0.1f gives "0.1" rather than
    // the digits of its exact double value.
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::general, 7).ptr);
    size_t e = s.find('e');
    if (e != std::string::npos) s[e] = 'E';
    size_t p = s.find('.');
    if (p != std::string::npos) s.replace(p, 1, Gebietsschema::Aktuell().Dezimal);
    return s;
}

std::string CStr(const Variant& v) {
    switch (v.Typ()) {
        case VarTyp::Empty: return "";
        case VarTyp::Null: throw Laufzeitfehler(fehler::NullVerwendung);
        case VarTyp::Integer:
        // Integer and Long are exact in a double and are written as plain integers; no locale
        // separator is involved.
        case VarTyp::Long: return std::to_string(static_cast<int64_t>(ZahlOderFehler(v)));
        case VarTyp::Single: return ZahlText(static_cast<float>(ZahlOderFehler(v)));
        case VarTyp::Double: return ZahlText(ZahlOderFehler(v));
        // The locale's words: "Wahr"/"Falsch" by default, "True"/"False" under the English preset.
        case VarTyp::Boolean: return ZahlOderFehler(v) != 0 ? Gebietsschema::Aktuell().Wahr : Gebietsschema::Aktuell().Falsch;
        case VarTyp::Date: return DatumText(CDate(v));
        case VarTyp::String: return v.Text();
        case VarTyp::Object: throw Laufzeitfehler(fehler::Typen);
    }
    throw Laufzeitfehler(fehler::Typen);
}

namespace {
// A date holds 1 January 100 to 31 December 9999; a number outside (or no number at all) overflows.
Datum DatumOderUeberlauf(double tage) {
    // Both bounds are exclusive day counts, so -657434 (1 January 100) and 2958465 (31 December
    // 9999) are the outermost whole days accepted.
    constexpr double vorErstem = -657435.0;  // 31 December 99
    constexpr double nachLetztem = 2958466.0;  // 1 January 10000
    // The negated test also sends NaN to overflow.
    if (!(tage > vorErstem && tage < nachLetztem)) throw Laufzeitfehler(fehler::Ueberlauf);
    return Datum{tage};
}
}  // namespace

// Text that DatumLesen rejects is read as a day count only if it lacks the date separator. German
// "1.5" would read as 15 with "." as the thousands separator, but it contains the date separator
// and raises 13; "2" becomes day 2, 1 January 1900.
Datum CDate(const Variant& v) {
    if (v.IstText()) {
        Datum d;
        if (DatumLesen(v.Text(), d)) return d;
        // Text with the date separator is a date or nothing, never a grouped number.
        const std::string& trenner = Gebietsschema::Aktuell().DatumTrenner;
        double z = 0;
        if (v.Text().find(trenner) == std::string::npos && TextAlsZahl(v.Text(), z)) return DatumOderUeberlauf(z);
        throw Laufzeitfehler(fehler::Typen);
    }
    // Empty gives day 0, 30 December 1899; Booleans give day -1 or 0, and Null raises 94 through
    // ZahlOderFehler.
    return DatumOderUeberlauf(ZahlOderFehler(v));
}

ComPtr<IUnknown> CObj(const Variant& v) {
    // Empty gives Nothing, any non-object type raises 13 through Objekt, and an Object Variant
    // holding Nothing gives Nothing.
    if (v.IstEmpty()) return {};
    return ComPtr<IUnknown>(v.Objekt());
}

}  // namespace flavo

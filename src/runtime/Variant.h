#pragma once
// The Variant of the original language and its conversion functions with the language's rules:
// text is read with the user locale, integers round half to even, overflow raises 6, text that
// is no number (and any object) raises 13, Null raises 94, Empty converts to 0 or "".
#include <cstdint>
#include <string>
#include <variant>

#include "runtime/Com.h"

namespace flavo {

// A date as the original kept it: days since 30 December 1899, the time as the fraction.
struct Datum {
    double Wert = 0;
    friend bool operator==(const Datum&, const Datum&) = default;
};

enum class VarTyp : int16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Date = 7,
    String = 8,
    Object = 9,
    Boolean = 11,
};

class Variant {
public:
    struct NullWert {
        friend bool operator==(NullWert, NullWert) { return true; }
    };

    Variant() = default;
    Variant(NullWert) : v_(NullWert{}) {}
    Variant(int16_t i) : v_(i) {}
    Variant(int32_t l) : v_(l) {}
    Variant(float f) : v_(f) {}
    Variant(double d) : v_(d) {}
    Variant(bool b) : v_(b) {}
    Variant(Datum d) : v_(d) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(ComPtr<IUnknown> o) : v_(std::move(o)) {}
    Variant(IUnknown* o) : v_(ComPtr<IUnknown>(o)) {}

    static Variant Null() { return Variant(NullWert{}); }

    VarTyp Typ() const;
    bool IstEmpty() const { return Typ() == VarTyp::Empty; }
    bool IstNull() const { return Typ() == VarTyp::Null; }
    bool IstObjekt() const { return Typ() == VarTyp::Object; }
    bool IstText() const { return Typ() == VarTyp::String; }
    // True for Integer, Long, Single, Double, Boolean and Date.
    bool IstZahl() const;

    // Typed access without conversion; raises 13 when the Variant holds another type.
    const std::string& Text() const;
    IUnknown* Objekt() const;  // nullptr for an Object Variant holding Nothing

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    using Speicher = std::variant<std::monostate, NullWert, int16_t, int32_t, float, double, bool, Datum, std::string,
                                  ComPtr<IUnknown>>;
    Speicher v_;
    friend double ZahlOderFehler(const Variant&);
    friend class VariantZugriff;
};

// The conversion functions. Each raises Laufzeitfehler 13 (type mismatch), 6 (overflow) or 94 (Null).
int16_t CInt(const Variant& v);
int32_t CLng(const Variant& v);
float CSng(const Variant& v);
double CDbl(const Variant& v);
bool CBool(const Variant& v);
std::string CStr(const Variant& v);
Datum CDate(const Variant& v);
// The object a Variant holds; 13 for anything else, Nothing for Empty.
ComPtr<IUnknown> CObj(const Variant& v);

// Reads a text as a number under the user locale (the locale's decimal and thousands separators,
// a sign, an exponent, blanks around); false when the text is no number.
bool TextAlsZahl(const std::string& text, double& out);
// True when CDbl would give a number: a number, Empty, Boolean, a date, or text the user
// locale reads as a number. Never raises.
bool IsNumeric(const Variant& v);

// Rounding of the language's integer conversions: to the nearest whole number, halves to even.
double RundenGerade(double x);

// Plain number-to-text conversion of the user locale: up to 15 significant digits, no grouping.
std::string ZahlText(double d);
std::string ZahlText(float f);  // 7 significant digits, as Single prints

}  // namespace flavo

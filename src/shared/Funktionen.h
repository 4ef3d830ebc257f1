#pragma once
// Number text of the component: the formatter that writes the right-aligned number text of the
// grids and the Word tables, the lenient reader that reads it back, the cent rounding, and the
// Null-safe reads of database fields. Every function traps its own failures under the module
// text "Funktionen" and returns what it holds at that moment.
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/Variant.h"

namespace flavo {

// Reads `Wert` as German number text ("." groups thousands, "," separates the decimals, "%" is
// dropped) and writes it with `Nachkomma` decimals (0 to 3; other values leave the text as read),
// the user locale's separators, right-aligned to `Stellen` characters and never cut.
std::string WertFormatieren(std::string Wert, int16_t Stellen, int16_t Nachkomma);

// Reads number text under the user locale; text with trailing matter ("12,50 €", "12 m") gives
// its leading run of digits, signs and separators. 0 for text without a number; a run the
// locale cannot read ("-", "1,5,5") is logged and gives 0.
double CVal(std::string Text);

// Replaces every occurrence of `Suchen` from left to right, without overlapping, case-sensitive.
std::string Tausche(std::string Text, const std::string& Suchen, const std::string& Ersetzen);

// floor(Wert * 100 + 0.5) / 100: halves of a cent go towards plus infinity.
double RoundKaufmann(const double& Wert);

// 0 (an Integer) when the field's value is Null, else the value. `Feld` is the field's value; the
// overload with a reader lets a failing read be trapped here: it is logged and gives 0. Resolve
// the field itself (recordset, name) in the caller, so that a missing recordset stays the
// caller's failure; the reader should only read the value.
Variant BoolDatensatzLesen(const Variant& Feld);
Variant BoolDatensatzLesen(const std::function<Variant()>& Feld);

// As BoolDatensatzLesen, and also 0 for a value equal to empty text.
Variant ZahlDatensatzLesen(const Variant& Feld);
Variant ZahlDatensatzLesen(const std::function<Variant()>& Feld);

// A database field, or anything else whose Value() yields the value:
//   ZahlDatensatzLesen(rs->Fields("AbschlagProzent"))
template <class F>
concept FeldMitWert = requires(const F& f) {
    { f.Value() } -> std::convertible_to<Variant>;
};
template <FeldMitWert F>
Variant BoolDatensatzLesen(const F& Feld) {
    return BoolDatensatzLesen(std::function<Variant()>([&Feld] { return Variant(Feld.Value()); }));
}
template <FeldMitWert F>
Variant ZahlDatensatzLesen(const F& Feld) {
    return ZahlDatensatzLesen(std::function<Variant()>([&Feld] { return Variant(Feld.Value()); }));
}

// Reads the system timer and ends; it has no effect.
void Zeitdifferenz(const std::string& Text);

}  // namespace flavo

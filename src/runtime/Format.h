#pragma once
// Format and Val of the original language, for the patterns the component uses.
#include <string>

namespace flavo {

// Number patterns "#,##0.00", "#,##0.0", "#,##0.000", "#,##0", "0.00", "0", "0.0", "0.000":
// at least one integer digit, the locale's thousands separator where the pattern has ",",
// the locale's decimal separator, a leading minus, halves rounded away from zero on the value
// as written with 15 significant digits. Raises 5 for a pattern it does not know.
std::string Format(double wert, const std::string& muster);

// A pattern of "@" placeholders: the text right-aligned to at least as many characters as there
// are placeholders, never cut. An empty pattern returns the text unchanged.
std::string FormatText(const std::string& text, const std::string& muster);

// The decimal-point reading: "." is the decimal point in every locale, blanks, tabs and line
// feeds are ignored wherever they stand, reading stops at the first character that cannot
// belong to a number, and text without a number gives 0.
double Val(const std::string& text);

}  // namespace flavo

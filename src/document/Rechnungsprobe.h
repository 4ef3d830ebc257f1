#pragma once
// The invoice read back from the document as it shows it, before an OK counts.
//
// What is read is text, never the values the sum pass computed: the sum table (its rows found by
// their labels: "Summe", "Abschlagszahlung von", "Mehrwertsteuer <rate> %", "Rechnungsbetrag" or
// "Zwischensumme", and on a final invoice "Entgeld", the "Rechnung Nr." rows and "verbl.
// Restbetrag"), the totals after the template's total places, and the invoice row's totals in
// cents. An amount is the number text WertFormatieren writes (the locale's separators, two
// decimals) followed by " €"; anything else where an amount belongs is a line that does not add
// up. Each amount shown is rounded to the cent on its own, so a sum of k shown amounts may differ
// from the shown total by up to (k + 1) / 2 cents (an instalment's VAT rows by one more half cent
// each, as they are rounded after scaling); a line that differs by more does not add up.
#include <cstdint>
#include <optional>
#include <string>

namespace flavo::word {
class Document;
class Table;
}  // namespace flavo::word
namespace flavo::dao {
class Recordset;
}

namespace flavo {

// The number of the failure a line that does not add up raises (an application's own error).
inline constexpr int32_t RechnungGehtNichtAuf = -2147221504 + 1027;

// An amount as a cell or a total place shows it, in cents; none when the text is no amount.
std::optional<int64_t> GezeigterBetrag(const std::string& text);

// Checks the invoice that `summentabelle` and the total places of `doc` show, and the totals of
// `rechnung` (the host's invoice row; none without one) against it. Raises a Laufzeitfehler with
// RechnungGehtNichtAuf whose description names the first line that does not add up.
void RechnungPrüfen(word::Document& doc, word::Table& summentabelle, dao::Recordset* rechnung);

}  // namespace flavo

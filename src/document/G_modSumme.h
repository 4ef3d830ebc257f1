#pragma once
// The invoice module: rebuilds the totals of the job's document after a fee form has written its
// table, and replaces the payment-term text box. Both procedures log their failures under the
// module text "GebührenTabelle" and carry on; nothing reaches the caller, except while a fee
// form's OK runs as a unit (AlsEinheit): there a failing step the invoice depends on ends them,
// and the form puts the document and the invoice row back.
#include <array>

#include "runtime/Com.h"

namespace flavo::word {
class Document;
}

namespace flavo {

// The fields of the host's invoice row that SummeBilden writes: the totals in cents and the rate
// in percent times ten. What an OK puts back when it is taken back.
namespace Rechnungsfeld {
inline constexpr const char* Netto = "NettoRechnung";
inline constexpr const char* Brutto = "Brutto";
inline constexpr const char* Frei = "MehrwertsteuerFreierbetrag";
inline constexpr const char* Satz = "Mehrwertsteuersatz";
inline constexpr std::array<const char*, 4> Alle{Netto, Brutto, Frei, Satz};
}  // namespace Rechnungsfeld

// Rebuilds the totals of Sitzung().Doc from the amounts of every table in it: the sum table
// (net per VAT rate, VAT, instalment share), the total places of the template, the deduction of
// the earlier instalment invoices on a final invoice, the totals of the host's invoice row
// (Sitzung().Rechnung, when there is one); then it reads the invoice back from the document as it
// shows it and checks its arithmetic (RechnungPrüfen, a critical step); then the payment-term box
// (ZahlungsZiel with `MitZahlungsziel`); the cursor ends at the start of the document. An earlier
// invoice that cannot be read whole (an amount or its date Null, text, unreadable) is a failed
// critical step that names the invoice and the field.
void SummeBilden(bool MitZahlungsziel);

// Removes every text box named "Zahlungsziel" from `Dokument` and, when `MitZahlungsziel` is
// set, adds a new one: position, text and alignment from the first row of table "Version" in
// Sitzung().NeueAbfrage, the days between "<" and ">" of its text counted from the invoice date
// in "Termine" (or from today) to give the due date.
void ZahlungsZiel(ComPtr<word::Document>& Dokument, bool MitZahlungsziel);

}  // namespace flavo

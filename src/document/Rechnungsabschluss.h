#pragma once
// One OK of a fee form as a unit: the document's changes and the totals written into the host's
// invoice row either both stay or both go.
//
//   Rechnungsabschluss abschluss;          // before the first change
//   if (gelungen) abschluss.Abschließen();
//   else meldung += abschluss.Zurücknehmen();
#include <optional>
#include <string>
#include <vector>

#include "runtime/Variant.h"

namespace flavo {

class Rechnungsabschluss {
public:
    // A checkpoint of Sitzung().Doc, and the totals of the invoice row (Sitzung().Rechnung) as
    // they are now.
    Rechnungsabschluss();
    Rechnungsabschluss(const Rechnungsabschluss&) = delete;
    Rechnungsabschluss& operator=(const Rechnungsabschluss&) = delete;
    // Without Abschließen or Zurücknehmen the changes stay.
    ~Rechnungsabschluss();

    // The changes stay.
    void Abschließen();
    // The document back at the checkpoint, the row's totals back as they were when the OK wrote
    // them. Returns what could not be put back, a sentence each; empty when all was.
    std::string Zurücknehmen();

private:
    bool offen_ = false;
    std::optional<std::vector<Variant>> summen_;  // the row's totals; none without a row
};

}  // namespace flavo

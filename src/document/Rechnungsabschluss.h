#pragma once
// One OK of a fee form as a unit: the document's changes and the totals written into the host's
// invoice row either both stay or both go.
//
//   Rechnungsabschluss abschluss;          // before the first change
//   if (!abschluss.Bereit()) { melden(abschluss.Hindernis()); return; }
//   if (gelungen) abschluss.Abschließen();
//   else melden(abschluss.Zurücknehmen(grund));
//
// An OK without a way back does not start: when the checkpoint cannot be set or the row's totals
// cannot be read, the unit is not ready.
#include <optional>
#include <string>
#include <vector>

#include "runtime/Variant.h"

namespace flavo {

struct Abbruch;

class Rechnungsabschluss {
public:
    // A checkpoint of Sitzung().Doc, and the totals of the invoice row (Sitzung().Rechnung) as
    // they are now.
    Rechnungsabschluss();
    Rechnungsabschluss(const Rechnungsabschluss&) = delete;
    Rechnungsabschluss& operator=(const Rechnungsabschluss&) = delete;
    // Without Abschließen or Zurücknehmen the changes stay.
    ~Rechnungsabschluss();

    // Whether both ways back are there; else why not, for the user (Hindernis).
    bool Bereit() const { return hindernis_.empty(); }
    const std::string& Hindernis() const { return hindernis_; }

    // The changes stay.
    void Abschließen();
    // The document back at the checkpoint, the row's totals back as they were when the OK wrote
    // them. Returns the message for the user: what failed (`grund`), what could not be put back,
    // and what to do; "noch einmal OK" only where another OK can succeed. After a row that
    // another user changed meanwhile, the row is read afresh for the next OK.
    std::string Zurücknehmen(const Abbruch& grund);

private:
    bool offen_ = false;
    std::optional<std::vector<Variant>> summen_;  // the row's totals; none without a row
    std::string hindernis_;
};

}  // namespace flavo

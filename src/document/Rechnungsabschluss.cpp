#include "document/Rechnungsabschluss.h"

#include <array>

#include "component/sitzung/SitzungsDaten.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"

namespace flavo {

namespace {
// The fields SummeBilden writes into the invoice row.
constexpr std::array<const char*, 4> Summenfelder{"NettoRechnung", "Brutto", "MehrwertsteuerFreierbetrag",
                                                  "Mehrwertsteuersatz"};
}  // namespace

Rechnungsabschluss::Rechnungsabschluss() {
    auto& s = Sitzung();
    Falle f{"GebührenTabelle", "Rechnungsabschluss"};
    if (s.Doc) offen_ = f(100, [&] { s.Doc->SicherungspunktSetzen(); });
    if (s.Rechnung)
        f(110, [&] {
            std::vector<Variant> werte;
            for (const char* feld : Summenfelder) werte.push_back(s.Rechnung->Fields(feld).Value());
            summen_ = std::move(werte);
        });
}

Rechnungsabschluss::~Rechnungsabschluss() {
    if (offen_) Abschließen();
}

void Rechnungsabschluss::Abschließen() {
    auto& s = Sitzung();
    offen_ = false;
    if (s.Doc) Falle{"GebührenTabelle", "Rechnungsabschluss"}(200, [&] { s.Doc->SicherungspunktVerwerfen(); });
}

std::string Rechnungsabschluss::Zurücknehmen() {
    auto& s = Sitzung();
    Falle f{"GebührenTabelle", "Rechnungsabschluss"};
    std::string rest;
    // Without a document there is nothing to put back.
    if (s.Doc && (!offen_ || !f(300, [&] { s.Doc->ZumSicherungspunkt(); })))
        rest += "Das Dokument konnte nicht auf den Stand vor dem OK zurückgesetzt werden.";
    offen_ = false;
    if (s.Rechnung && summen_) {
        dao::Recordset& rs = *s.Rechnung;
        // An Update that failed leaves the set in edit mode; one that wrote is undone by writing
        // the old totals back.
        bool zurück = f(310, [&] {
            if (rs.EditMode() != 0) rs.CancelUpdate();
            bool geschrieben = false;
            for (size_t i = 0; i < Summenfelder.size(); ++i)
                geschrieben = geschrieben || !(rs.Fields(Summenfelder[i]).Value() == (*summen_)[i]);
            if (!geschrieben) return;
            rs.Edit();
            for (size_t i = 0; i < Summenfelder.size(); ++i) rs.Fields(Summenfelder[i]) = (*summen_)[i];
            rs.Update(dao::dbUpdateRegular, false);
        });
        if (!zurück) {
            f(320, [&] {
                if (rs.EditMode() != 0) rs.CancelUpdate();
            });
            rest += std::string(rest.empty() ? "" : " ") +
                    "Die Rechnungszeile in der Datenbank konnte nicht auf ihre alten Summen zurückgesetzt werden; "
                    "sie enthält womöglich schon die neuen.";
        }
    }
    return rest;
}

}  // namespace flavo

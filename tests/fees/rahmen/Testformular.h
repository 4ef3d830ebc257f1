#pragma once
// A small fee form on the framework, standing in for the real ones in the tests: five columns
// (parcel, value, count, share, fee), the fee = value / 100 + count, scaled by the share rule.
#include <string>
#include <vector>

#include "fees/rahmen/Gebuehrenformular.h"

namespace flavo::test {

inline const std::string Testmarke = "Flavo_HX_02_Test";

class Testformular : public fees::Gebührenformular {
public:
    explicit Testformular(fees::Anteilsart anteil = fees::Anteilsart::Gebäude, std::string name = "frmTest");

    // Grid rows deleted, in order (ZeileGelöscht).
    std::vector<int32_t> Gelöscht;
    // After each deletion select the row that moved into the deleted one's place, as a grid
    // that keeps a selection would.
    bool AuswahlBehalten = false;
    // NeuWerte and ÜbernehmenWerte calls.
    int NeuWerteAufrufe = 0;
    int ÜbernehmenAufrufe = 0;
    std::string Bezug = "1000";

    using Gebührenformular::AnteilszeileSchreiben;

protected:
    void NeuWerte() override;
    void ÜbernehmenWerte() override;
    void TabelleLesen(Falle& f, word::Table& tabelle) override;
    void GitterEinrichten(Falle& f) override;
    void ZeileGelöscht(int32_t zeile) override;
    bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) override;
    std::string Bezugswert() const override { return Bezug; }
};

}  // namespace flavo::test

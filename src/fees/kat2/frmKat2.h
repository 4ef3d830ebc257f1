#pragma once
// The fee form of the building survey, item 78.2 of the fee schedule: one grid line per surveyed
// building (parcel, building costs, number of building parts, share, fee, description), each
// line priced by the class of its building costs, a factor for the number of parts and the share
// rule; on OK the fee table with all of a line's data in cell 1, totalled and then marked; on
// opening again the grid is read back from that table.
#include <cstdint>
#include <optional>

#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"

namespace flavo::fees {

// The class amount in euro for building costs in euro (classes 1 to 7 by whole cents, bounds
// inclusive; above class 7, and below 0, a multiple of 1227.10 by the started blocks of
// 5112918.81 euro).
double Baukostenstaffel(double baukosten);

// The factor for the number of building parts: 1.0 up to 4, 1.3 from 5 to 10, 1.5 from 11.
double Gebäudeteilfaktor(int16_t teile);

class frmKat2 : public Gebührenformular {
public:
    frmKat2();
    ~frmKat2() override;

protected:
    void NeuWerte() override;
    void ÜbernehmenWerte() override;
    void TabelleLesen(Falle& f, word::Table& tabelle) override;
    void GitterEinrichten(Falle& f) override;
    bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) override;
    void Endsequenz(Falle& f, std::optional<word::Table>& neu) override;

private:
    void TabelleFormatieren(word::Table& tabelle);
};

}  // namespace flavo::fees

#pragma once
// The fee form of the boundary determination, item 78.6 of the fee schedule: one grid line per
// parcel (parcel, units of item 6.1, reduction percent, land value, share), each line priced by
// the rate of its land value, reduced by at most 10 percent and scaled by its share; on OK the
// fee table with share lines, marked and totalled; on opening again the grid is read back from
// that table.
#include <cstdint>
#include <optional>
#include <string>

#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"

namespace flavo::fees {

// The rate per unit in euro for a land value in euro per square metre: 76.69 above 25.56,
// 51.13 up to and including 25.56.
double Grenzfeststellungssatz(double bodenwert);

// The share stated at the end of a fee table's cell 1 ("... Ihr Anteil  500/1000"): the number
// between " Ihr Anteil " and "/1000", read as the fee rule reads a share, so shares of any width
// come back; a text of another form by its last nine characters, the decimal-point way. Raises 6
// for a share beyond 16 bits.
int16_t AnteilAusZelle(const std::string& zelle);

class frmKat4 : public Gebührenformular {
public:
    frmKat4();
    ~frmKat4() override;

protected:
    void NeuWerte() override;
    void ÜbernehmenWerte() override;
    void TabelleLesen(Falle& f, word::Table& tabelle) override;
    void ErsteZeile(Falle& f) override;
    void GitterEinrichten(Falle& f) override;
    bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) override;

private:
    void TabelleFormatieren(word::Table& tabelle);
};

}  // namespace flavo::fees

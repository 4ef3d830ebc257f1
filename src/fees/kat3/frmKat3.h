#pragma once
// The fee form of the boundary survey, item 78.4 of the fee schedule: one grid line per parcel
// (parcel, schedule item, parcels, new boundary length, axis length, metres inside the closed
// built-up area, price per metre, fee), each line priced per axis metre from the item's base, the
// parcel density and the boundary length per axis metre, worked out in Deutsche Mark and
// converted to euro. The item is chosen from a list laid over column 2. On OK the fee table with a
// surcharge row after every line with metres inside the built-up area, marked by comment and
// bookmark, then totalled; on opening again the grid is read back from that table.
#include <cstdint>
#include <optional>
#include <string>

#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/ui/Steuerelemente.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"

namespace flavo::fees {

// The base of a schedule item: "4.1.1" 9, "4.1.2" 6, any other text 3 (exact comparison).
double Grundwert(const std::string& nummer);

class frmKat3 : public Gebührenformular {
public:
    frmKat3();
    ~frmKat3() override;

    // Shows the item chooser over cell (Zeile, 2) when Spalte is 2, with the focus when the grid
    // had it; for any other column a visible chooser puts its text into the item cell of its
    // line and hides.
    void TestComboEdit(int32_t Zeile, int32_t Spalte);

    // The chooser's lost-focus handler and the grid's forwarders (public so a test can call them).
    void ComboBox4_LostFocus();
    // Return takes the chosen item into the line and goes back to its item cell; Tab takes it
    // and goes on to column 3 (Shift+Tab back to column 1); Ctrl+Tab takes it and leaves the
    // grid, as from the grid itself.
    void ComboBox4_KeyDown(int16_t& KeyCode, int16_t& Shift);
    void GridGebühren6_CellEntered(int32_t row, int32_t col);
    void GridGebühren6_ColChanged(int32_t col);
    void GridGebühren6_RowChanged(int32_t row);

    // The item chooser, laid over column 2 of the line being edited.
    ui::ComboBox ComboBox4;

protected:
    void NeuWerte() override;
    void ÜbernehmenWerte() override;
    void Vorbereiten(Falle& f) override;
    void TabelleLesen(Falle& f, word::Table& tabelle) override;
    void ErsteZeile(Falle& f) override;
    void GitterEinrichten(Falle& f) override;
    void EingabeAbschließen() override;
    void OkBeginn(Falle& f) override;
    bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) override;
    void ZeileEingefügt() override;
    void NachLöschen() override;

private:
    void TabelleFormatieren(word::Table& tabelle);
    void Spaltenbreiten(Falle& f, int32_t zeile);
    void AuswahlNachführen();
    // A visible chooser hands its item to the line it lies over, which is recomputed, and hides.
    void AuswahlÜbergeben();
    // Whether a key pressed in the grid is meant for the chooser shown over the current cell.
    bool TasteFürAuswahl(int16_t KeyCode, int16_t Shift);

    int32_t auswahlZeile_ = 0;  // the line whose item cell the chooser was laid over last
    bool übergabe_ = false;     // the chooser is being handed over: its lost focus takes nothing
};

}  // namespace flavo::fees

#pragma once
// The fee form of the parcel subdivision, item 78.1 of the fee schedule: one grid line per
// parcel (parcel, area, land value, share of a reference value), each line priced by the fee
// schedule and scaled by its share; the reduction of item 78.1.2 by the number of lines; on OK
// the fee table with share lines and the reduction row, and the cadastre-inspection table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/ui/Steuerelemente.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"

namespace flavo::fees {

class frmKat1 : public Gebührenformular {
public:
    frmKat1();
    ~frmKat1() override;

    // Removes the inspection table found at load and, when the check box is ticked, writes a new
    // one in its place (or at the end of the document when there was none), marked
    // "Flavo_HX_02_1_Ein". Called once by OK.
    void Einsichtnahme();

    // Recomputes every line (also after a change of the reference value).
    void cmdRefresh_Click();
    void MaskEdBoxErmäßigung_GotFocus();
    void MaskEdBoxErmäßigung_LostFocus();
    void mskBezug_Change();
    // The parcel data import from a workbook (Import.cpp).
    void cmdImport_Click();

    // The controls of this form besides those of every fee form.
    ui::CheckBox CheckBoxEinsichtnahme;
    ui::Label Label2_0;  // "Bezugswert" (Label2, index 0)
    ui::MaskEdBox mskBezug;
    ui::Label Label2_4;  // the caption of the reduction (Label2, index 4)
    ui::MaskEdBox MaskEdBoxErmäßigung;
    ui::CommandButton cmdRefresh;
    ui::CommandButton cmdImport;

    // Gebühren[r] is the fee of grid row r after the share, unrounded; index 0 is not used. One
    // entry per grid row: entries move with their lines when lines are inserted or deleted.
    std::vector<double> Gebühren{0.0};
    // The reduction percent last computed from the number of lines or taken from the box.
    int16_t Ermäßigung = 0;
    // The inspection table found at load, or none.
    const std::optional<word::Table>& TabelleEinsicht() const { return tabelleEinsicht_; }

protected:
    void NeuWerte() override;
    void ÜbernehmenWerte() override;
    void Vorbereiten(Falle& f) override;
    void TabelleLesen(Falle& f, word::Table& tabelle) override;
    void ErsteZeile(Falle& f) override;
    void GitterEinrichten(Falle& f) override;
    void ZeileEingefügt() override;
    void ZeileGelöscht(int32_t zeile) override;
    void NachLöschen() override;
    void OkBeginn(Falle& f) override;
    bool TabelleSchreiben(Falle& f, word::Range& platz, std::optional<word::Table>& neu) override;
    void Endsequenz(Falle& f, std::optional<word::Table>& neu) override;
    std::string Bezugswert() const override;
    void OkBegonnen() override { einsichtVorOk_ = tabelleEinsicht_; }
    void OkZurückgenommen() override { tabelleEinsicht_ = einsichtVorOk_; }

private:
    // The fee of the current line; with `ermäßigung`, the reduction too (as ÜbernehmenWerte does).
    void ZeileBerechnen(bool ermäßigung);
    void ErmäßigungBerechnen();
    void TabelleFormatieren(word::Table& tabelle);
    void EinsichtTabelleFormatieren(word::Table& tabelle);
    // Gebühren[r]; 9 (subscript out of range) outside the list.
    double& GebührVon(int32_t r);

    std::optional<word::Table> tabelleEinsicht_;
    std::optional<word::Table> einsichtVorOk_;
};

}  // namespace flavo::fees

#pragma once
// The table-choice dialog: which of the form's marked tables is to be edited, a new table, or
// the unmarked table at the cursor. TabelleErmitteln sets which options are selectable, shows it
// modally and reads the chosen option afterwards. The dialog exists once; once loaded it stays
// loaded and hidden between uses, so its options keep the choice of the last use.
#include <cstdint>

#include "platform/ui/Form.h"
#include "platform/ui/Steuerelemente.h"

namespace flavo {

class G_frmTabelle : public ui::Form {
public:
    // The one instance of the component (made on first use, never destroyed while loaded).
    static G_frmTabelle& Instanz();

    ui::Frame sevFrame1;
    ui::OptionButton optNeu;
    ui::Steuerelementfeld<ui::OptionButton> optTabelle;  // 0 .. 4; other indices raise 340
    ui::OptionButton optAktTabelle;
    ui::CommandButton cmdEnde;

    void cmdEnde_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;
    // The dialog is there to choose: it opens with the keys on the chosen option (the first that
    // can be chosen while the chosen one cannot), wherever they were when it was closed last.
    void showEvent(QShowEvent* e) override;

private:
    G_frmTabelle();
};

}  // namespace flavo

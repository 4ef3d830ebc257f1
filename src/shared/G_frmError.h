#pragma once
// The error dialog: an explanation, a collapsible detail area (module, procedure, error number,
// statement number), a hint where failures are logged, and F1 help. Nothing in the component
// shows it; it is there to be built upon.
#include <cstdint>
#include <string>

#include "platform/ui/Form.h"
#include "platform/ui/Steuerelemente.h"

namespace flavo {

// The support address named in the hint text: setting "Support" / "Adresse" of application
// "WynBrexal"; a plain default when nothing is set.
std::string SupportAdresse();
inline constexpr const char* SupportAdresseStandard = "support@example.org";

class G_frmError : public ui::Form {
public:
    G_frmError();

    int16_t RetWert = 0;

    ui::CommandButton cmdIgnorieren;
    ui::CommandButton cmdDetails;
    ui::CommandButton cmdHinweis;
    ui::Label lblHinweis;
    ui::Label lblNr;
    ui::Label lblFunktion;
    ui::Label lblModul;
    ui::Label Label4;
    ui::Label Label3;
    ui::Label Label2;
    ui::Label Label1;
    ui::Label lblErläuterung;
    ui::Label lblFehler;
    ui::Label lblText;

    // Handlers (public so the wiring reads like the original's; also driven by the tests).
    void cmdDetails_Click();
    void cmdHinweis_Click();
    void cmdIgnorieren_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;
    void Form_KeyDown(int16_t& KeyCode, int16_t& Shift) override;
};

}  // namespace flavo

#pragma once
// The session a fee form runs in for a benchmark, as a host would leave it: the German locale,
// the log in the given folder, the parcel values a new line starts from, no payment term, no
// invoice row or query, and an MDI area shown and known to the session.
#include <QMdiArea>
#include <filesystem>
#include <memory>

#include "component/sitzung/SitzungsDaten.h"
#include "platform/dao/Dao.h"
#include "platform/ui/System.h"
#include "runtime/Gebietsschema.h"
#include "shared/Fehlerprotokoll.h"

namespace flavo::bench {

class Formularsitzung {
public:
    explicit Formularsitzung(const std::filesystem::path& protokollOrdner) {
        ui::AnwendungSicherstellen();
        Gebietsschema::Setze(Gebietsschema::Deutsch());
        FehlerprotokollEinrichten();
        SetzeProtokollOrdner(protokollOrdner);
        auto& s = Sitzung();
        s.Werte.Flurstücksnummer = "12/3";
        s.Werte.Fläche = 500;
        s.Werte.Bodenwert = 5;
        s.Vorgaben.Zahlungsziel = false;
        s.Vorgaben.Mehrwertsteuersatz = 19;
        s.Vorgaben.AbschlagProzent = 100;
        s.Vorgaben.AbschlagAbsolut = 0;
        s.Rechnung.reset();
        s.NeueAbfrage.reset();
        // Made here, not as a plain member: a widget needs the application set up first.
        mdi_ = std::make_unique<QMdiArea>();
        mdi_->resize(1000, 700);
        mdi_->show();
        s.hWndMDI = ui::FensterHandle(mdi_.get());
    }
    Formularsitzung(const Formularsitzung&) = delete;
    Formularsitzung& operator=(const Formularsitzung&) = delete;

private:
    std::unique_ptr<QMdiArea> mdi_;
};

}  // namespace flavo::bench

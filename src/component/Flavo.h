#pragma once
// The public class Flavo: fourteen properties that store the host's objects and the parcel
// values in the component-wide SitzungsDaten, Aktualisieren, and Show, which reads the user's
// billing settings and opens the fee form of a category. The class holds no state of its own:
// every instance reads and writes the same SitzungsDaten.
//
// A put converts its value with the language's rules; a value that cannot be converted goes
// back to the host as the conversion's error and the member keeps its value.
#include <cstdint>

#include "component/Typbibliothek.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"
#include "runtime/Variant.h"

namespace flavo {

namespace dao {
class Recordset;
}

class Flavo : public com::DispatchObjekt {
public:
    static constexpr GUID IID = IID__Flavo;

    Flavo();

    void Show(int16_t Index, ComPtr<dao::Recordset> Rechnung, int32_t hWndMDI);
    void Aktualisieren();

    Variant Flurstücksnummer() const;
    void Flurstücksnummer(const Variant& v);
    Variant Fläche() const;
    void Fläche(const Variant& v);
    Variant Bodenwert() const;
    void Bodenwert(const Variant& v);
    Variant Lage() const;
    void Lage(const Variant& v);
    Variant Baukosten() const;
    void Baukosten(const Variant& v);
    Variant Achslänge() const;
    void Achslänge(const Variant& v);
    Variant Grenzlänge() const;
    void Grenzlänge(const Variant& v);
    Variant Flurstücke() const;
    void Flurstücke(const Variant& v);
    Variant AnzahlGrenzpunkte() const;
    void AnzahlGrenzpunkte(const Variant& v);
    Variant Doc() const;
    void Doc(const Variant& v);
    Variant ID_Benutzer() const;
    void ID_Benutzer(const Variant& v);
    Variant NeueAbfrage() const;
    void NeueAbfrage(const Variant& v);
    std::string DatenbankPfad() const;
    void DatenbankPfad(const Variant& v);
    Variant WynWorkspace() const;
    void WynWorkspace(const Variant& v);

protected:
    Variant Ausführen(const com::FunktionsInfo& f, const std::vector<Variant>& args) override;

private:
    com::Lebenszeichen leben_;
};

// The live objects and locks of the component library (DllCanUnloadNow).
com::Serverzaehler& Komponentenzaehler();

}  // namespace flavo

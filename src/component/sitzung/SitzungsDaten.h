#pragma once
// The component-wide state: one set of values for the loaded component, shared by every instance
// of the class Flavo, every form and the invoice module. Nothing ever resets it.
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/Com.h"

namespace flavo::word {
class Application;
class Document;
}  // namespace flavo::word
namespace flavo::dao {
class Workspace;
class Database;
class Recordset;
}  // namespace flavo::dao

namespace flavo {

// The nine parcel values; set by the host, read and written back by the fee rules.
struct Flurstückswerte {
    std::string Flurstücksnummer;
    double Fläche = 0;
    double Bodenwert = 0;
    std::string Lage;
    double Baukosten = 0;
    int16_t Achslänge = 0;
    int32_t Grenzlänge = 0;
    int16_t Flurstücke = 0;
    int16_t AnzahlGrenzpunkte = 0;
};

// The billing settings Show copies from the user's TempDoc row.
struct Rechnungsvorgaben {
    int32_t ID_Auftragsnummer = 0;
    bool MeßtruppZusammenfassen = false;
    int32_t ID_Lieferschein = 0;
    double AbschlagAbsolut = 0;  // euro
    int16_t AbschlagProzent = 0;
    bool Zahlungsziel = false;
    int16_t Mehrwertsteuersatz = 0;  // percent
    int16_t Preisgruppe1 = 0;
    int16_t Preisgruppe2 = 0;
    int16_t Preisgruppe3 = 0;
    int16_t Preisgruppe4 = 0;
    int16_t Mehrwertsteuer = 0;
    int16_t MwStErmäßigt = 0;
    int16_t Rabatt = 0;
};

struct SitzungsDaten {
    // Host objects and call context.
    ComPtr<dao::Workspace> WynWorkspace;
    std::string DatenbankPfad;
    int32_t ID_Benutzer = 0;
    ComPtr<word::Document> Doc;
    ComPtr<word::Application> WordApp;
    ComPtr<dao::Database> NeueAbfrage;
    ComPtr<dao::Recordset> Rechnung;  // may be absent
    int32_t hWndMDI = 0;

    Flurstückswerte Werte;
    Rechnungsvorgaben Vorgaben;
};

// The one instance of the loaded component.
SitzungsDaten& Sitzung();

// The fee forms by the index Show is given (0 parcel subdivision .. 3 boundary determination).
// A form registers how it is shown; an index without a form shows nothing.
void RegistriereFormular(int16_t index, std::function<void()> zeigen);
// Shows the form of index; false when none is registered. A failing show throws to the caller.
bool ZeigeFormular(int16_t index);

}  // namespace flavo

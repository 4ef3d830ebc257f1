/*
 * Builds, once, the type library that describes the component to its hosts. It holds four types:
 * the dispatch interface _Flavo with Show, Aktualisieren and fourteen get/put property pairs, the
 * event interface __Flavo with DatenAktualisieren, the record Flavo_Error, and the class Flavo
 * that joins both interfaces. Typbibliothek keeps the result in a function-local static and hands
 * out that one instance, and TypInfo_Flavo and TypInfo_Ereignisse look up the two interfaces in it
 * by name. The entries use the same dispid constants that Flavo::Ausführen switches on, so a call
 * by id reaches the matching member.
 */
#include "component/Typbibliothek.h"

namespace flavo {

namespace {

using com::DISPATCH_METHOD;
using com::DISPATCH_PROPERTYGET;
using com::DISPATCH_PROPERTYPUT;
using com::FunktionsInfo;
using com::TypArt;
using com::TypInfo;

// A get/put pair: the get returns `typGet`, the put takes one value of `typPut`.
void Eigenschaft(std::vector<FunktionsInfo>& f, const char* name, com::DISPID id, const char* typGet,
                 const char* typPut) {
    // The get takes no parameters. The put has the same dispid but takes one parameter, vNewValue,
    // and returns nothing; Ausführen tells the two apart by Art.
    f.push_back({name, id, DISPATCH_PROPERTYGET, {}, typGet});
    f.push_back({name, id, DISPATCH_PROPERTYPUT, {{"vNewValue", typPut}}, ""});
}

com::TypBibliothek Bauen() {
    com::TypBibliothek b;
    b.Name = "flavo_hx_02";
    b.Guid = LIBID_flavo_hx_02;
    b.Hauptversion = 1;
    b.Nebenversion = 0;

    TypInfo i;
    i.Art = TypArt::Dispatch;
    i.Name = "_Flavo";
    i.Guid = IID__Flavo;
    auto& f = i.Funktionen;
    // The declared types match the conversions in Ausführen: CInt for Index, a recordset object
    // for Rechnung, CLng for hWndMDI.
    f.push_back({"Show", dispid::Show, DISPATCH_METHOD,
                 {{"Index", "Integer"}, {"Rechnung", "DAO.Recordset"}, {"hWndMDI", "Long"}}, ""});
    f.push_back({"Aktualisieren", dispid::Aktualisieren, DISPATCH_METHOD, {}, ""});
    Eigenschaft(f, "Flurstücksnummer", dispid::Flurstücksnummer, "Variant", "Variant");
    Eigenschaft(f, "Fläche", dispid::Fläche, "Variant", "Variant");
    Eigenschaft(f, "Bodenwert", dispid::Bodenwert, "Variant", "Variant");
    Eigenschaft(f, "Lage", dispid::Lage, "Variant", "Variant");
    Eigenschaft(f, "Baukosten", dispid::Baukosten, "Variant", "Variant");
    Eigenschaft(f, "Achslänge", dispid::Achslänge, "Variant", "Variant");
    Eigenschaft(f, "Grenzlänge", dispid::Grenzlänge, "Variant", "Variant");
    Eigenschaft(f, "Flurstücke", dispid::Flurstücke, "Variant", "Variant");
    Eigenschaft(f, "AnzahlGrenzpunkte", dispid::AnzahlGrenzpunkte, "Variant", "Variant");
    Eigenschaft(f, "Doc", dispid::Doc, "Variant", "Variant");
    Eigenschaft(f, "ID_Benutzer", dispid::ID_Benutzer, "Variant", "Variant");
    Eigenschaft(f, "NeueAbfrage", dispid::NeueAbfrage, "Variant", "Variant");
    // String in both directions, matching the std::string that Flavo::DatenbankPfad returns.
    Eigenschaft(f, "DatenbankPfad", dispid::DatenbankPfad, "String", "String");
    // The get is typed as a workspace object, while the put accepts any Variant.
    Eigenschaft(f, "WynWorkspace", dispid::WynWorkspace, "DAO.Workspace", "Variant");
    b.Typen.push_back(std::move(i));

    TypInfo e;
    e.Art = TypArt::Ereignisse;
    e.Name = "__Flavo";
    e.Guid = DIID___Flavo;
    e.Funktionen.push_back({"DatenAktualisieren", dispid::DatenAktualisieren, DISPATCH_METHOD, {}, ""});
    b.Typen.push_back(std::move(e));

    TypInfo r;
    r.Art = TypArt::Record;
    r.Name = "Flavo_Error";
    r.Guid = GUID_Flavo_Error;
    r.Felder = {{"Funktionsname", "String"}, {"strFehler", "String"}, {"strModul", "String"},
                {"strFunktion", "String"},   {"strNr", "String"},     {"Hinweis", "Long"}};
    b.Typen.push_back(std::move(r));

    TypInfo k;
    k.Art = TypArt::Klasse;
    k.Name = "Flavo";
    k.Guid = CLSID_Flavo;
    k.Schnittstellen = {"_Flavo", "__Flavo"};
    b.Typen.push_back(std::move(k));
    return b;
}

}  // namespace

const com::TypBibliothek& Typbibliothek() {
    // The initialisation of a function-local static runs once even under concurrent calls, so
    // Bauen runs a single time.
    static const com::TypBibliothek b = Bauen();
    return b;
}

// Both names are added in Bauen, so each lookup finds its interface before the pointer is
// dereferenced.
const com::TypInfo& TypInfo_Flavo() { return *Typbibliothek().Typ("_Flavo"); }
const com::TypInfo& TypInfo_Ereignisse() { return *Typbibliothek().Typ("__Flavo"); }

}  // namespace flavo

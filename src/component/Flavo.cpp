#include "component/Flavo.h"

#include "component/sitzung/SitzungsDaten.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Objekt.h"
#include "shared/Funktionen.h"
#include "shared/G_Funktionen.h"

namespace flavo {

namespace {


// The object inside a Variant, asked for interface T: Nothing stays Nothing (Empty too), an
// object without the interface and any value that is no object raise 13.
template <class T>
ComPtr<T> ObjektAus(const Variant& v) {
    ComPtr<IUnknown> o = CObj(v);
    if (!o) return {};
    ComPtr<T> t = Abfragen<T>(o.get());
    if (!t) throw Laufzeitfehler(fehler::Typen);
    return t;
}

// A failure as the user reads it: the layer's text, and the database's own words when it was
// the database that failed.
std::string FehlerText(const AktuellerFehler& e) {
    std::string text = e.Beschreibung + " (Fehler " + std::to_string(e.Nummer) + ")";
    const dao::ErrorList& errors = dao::DBEngine::Instance().Errors();
    if (errors.Count() > 1 && errors(errors.Count() - 1).Number == e.Nummer && errors(0).Source == "SQLite")
        text += "\nDatenbank: " + errors(0).Description;
    return text;
}

template <class T>
Variant AlsVariant(const ComPtr<T>& p) {
    return Variant(ComPtr<IUnknown>(p.get()));
}

}  // namespace

Flavo::Flavo() : DispatchObjekt(TypInfo_Flavo()), leben_(Komponentenzaehler()) {}

com::Serverzaehler& Komponentenzaehler() {
    static com::Serverzaehler z;
    return z;
}

// ---------------------------------------------------------------------------------------------

void Flavo::Show(int16_t Index, ComPtr<dao::Recordset> Rechnung, int32_t hWndMDI) {
    SitzungsDaten& s = Sitzung();
    Falle f{"Rechnung", "Show"};
    ComPtr<dao::Database> db;
    ComPtr<dao::Recordset> rs;
    std::string sql;
    // Read into a copy: a form that is already open from an earlier Show keeps billing with the
    // settings it had, rather than with whatever part of a failed read got through.
    Rechnungsvorgaben v = s.Vorgaben;
    // Why the settings or the invoice row cannot be used; a form opened without them would
    // write a finished-looking invoice with 0 % VAT and no instalments.
    std::string ursache;
    auto scheitert = [&](bool gelungen) {
        if (!gelungen && ursache.empty()) ursache = FehlerText(f.LetzterFehler());
        return !gelungen;
    };

    f(100, [&] { s.hWndMDI = hWndMDI; });
    scheitert(f(100, [&] { db = Objekt(s.WynWorkspace).OpenDatabase(s.DatenbankPfad); }));
    // The user's number is bound as a value, never spliced into the text.
    f(400, [&] { sql = "SELECT * FROM TempDoc WHERE ID_Benutzer = ?"; });
    if (ursache.empty()) scheitert(f(400, [&] { rs = Objekt(db).OpenRecordset(sql, dao::Parameter{Variant(s.ID_Benutzer)}); }));
    if (ursache.empty() && f.Wert(400, [&] { return Objekt(rs).EOF_(); }, true))
        ursache = "In der Tabelle TempDoc steht keine Zeile für den Benutzer " + std::to_string(s.ID_Benutzer) + ".";

    if (ursache.empty()) {
        auto feld = [&](const char* name) { return Objekt(rs).Fields(name); };
        f(400, [&] { v.ID_Auftragsnummer = CLng(feld("ID_Auftragsnummer").Value()); });
        f(400, [&] { v.MeßtruppZusammenfassen = CBool(feld("MeßtruppZusammenfassen").Value()); });
        f(400, [&] { v.ID_Lieferschein = CLng(ZahlDatensatzLesen(feld("ID_Lieferschein"))); });
        f(400, [&] { v.AbschlagAbsolut = CDbl(ZahlDatensatzLesen(feld("AbschlagAbsolut"))); });
        f(400, [&] { v.AbschlagProzent = CInt(ZahlDatensatzLesen(feld("AbschlagProzent"))); });
        f(400, [&] { v.Zahlungsziel = CBool(BoolDatensatzLesen(feld("Zahlungsziel"))); });
        f(400, [&] { v.Mehrwertsteuersatz = CInt(CDbl(ZahlDatensatzLesen(feld("Mehrwertsteuersatz"))) / 10); });
        f(400, [&] { v.Preisgruppe1 = CInt(ZahlDatensatzLesen(feld("Preisgruppe1"))); });
        f(400, [&] { v.Preisgruppe2 = CInt(ZahlDatensatzLesen(feld("Preisgruppe2"))); });
        f(400, [&] { v.Preisgruppe3 = CInt(ZahlDatensatzLesen(feld("Preisgruppe3"))); });
        f(400, [&] { v.Preisgruppe4 = CInt(ZahlDatensatzLesen(feld("Preisgruppe4"))); });
        f(400, [&] { v.Mehrwertsteuer = CInt(CDbl(feld("Mehrwertsteuer").Value()) / 10); });
        f(400, [&] { v.MwStErmäßigt = CInt(CDbl(feld("MwStErmäßigt").Value()) / 10); });
        f(400, [&] { v.Rabatt = CInt(ZahlDatensatzLesen(feld("Rabatt"))); });
    }
    // The invoice row is the host's; without one nothing is written back, but a row that is
    // there and cannot be read would make OK total the invoice as the wrong kind.
    if (ursache.empty() && Rechnung)
        scheitert(f(101, [&] {
            Rechnung->Fields("Rechnungsart").Value();
            Rechnung->Fields("ID_Auftragsnummer").Value();
        }));
    if (!ursache.empty()) {
        MsgBox("Die Rechnungsvorgaben oder die Rechnungszeile konnten nicht aus der Datenbank gelesen werden. "
               "Das Formular wird nicht geöffnet.\n\n" + ursache,
               0);
        return;
    }

    s.Vorgaben = v;
    f(101, [&] { s.Rechnung = Rechnung; });
    // 0 parcel subdivision, 1 building survey, 2 boundary survey, 3 boundary determination.
    f(101, [&] {
        if (Index >= 0 && Index <= 3) ZeigeFormular(Index);
    });
}

void Flavo::Aktualisieren() {}

// ---------------------------------------------------------------------------------------------

Variant Flavo::Flurstücksnummer() const { return Variant(Sitzung().Werte.Flurstücksnummer); }
void Flavo::Flurstücksnummer(const Variant& v) { Sitzung().Werte.Flurstücksnummer = CStr(v); }
Variant Flavo::Fläche() const { return Variant(Sitzung().Werte.Fläche); }
void Flavo::Fläche(const Variant& v) { Sitzung().Werte.Fläche = CDbl(v); }
Variant Flavo::Bodenwert() const { return Variant(Sitzung().Werte.Bodenwert); }
void Flavo::Bodenwert(const Variant& v) { Sitzung().Werte.Bodenwert = CDbl(v); }
Variant Flavo::Lage() const { return Variant(Sitzung().Werte.Lage); }
void Flavo::Lage(const Variant& v) { Sitzung().Werte.Lage = CStr(v); }
Variant Flavo::Baukosten() const { return Variant(Sitzung().Werte.Baukosten); }
void Flavo::Baukosten(const Variant& v) { Sitzung().Werte.Baukosten = CDbl(v); }
Variant Flavo::Achslänge() const { return Variant(Sitzung().Werte.Achslänge); }
void Flavo::Achslänge(const Variant& v) { Sitzung().Werte.Achslänge = CInt(v); }
Variant Flavo::Grenzlänge() const { return Variant(Sitzung().Werte.Grenzlänge); }
void Flavo::Grenzlänge(const Variant& v) { Sitzung().Werte.Grenzlänge = CLng(v); }
Variant Flavo::Flurstücke() const { return Variant(Sitzung().Werte.Flurstücke); }
void Flavo::Flurstücke(const Variant& v) { Sitzung().Werte.Flurstücke = CInt(v); }
Variant Flavo::AnzahlGrenzpunkte() const { return Variant(Sitzung().Werte.AnzahlGrenzpunkte); }
void Flavo::AnzahlGrenzpunkte(const Variant& v) { Sitzung().Werte.AnzahlGrenzpunkte = CInt(v); }

Variant Flavo::Doc() const { return AlsVariant(Sitzung().Doc); }
void Flavo::Doc(const Variant& v) {
    SitzungsDaten& s = Sitzung();
    // The document is kept even when its application cannot be fetched.
    s.Doc = ObjektAus<word::Document>(v);
    s.WordApp = Objekt(s.Doc).Application();
}

Variant Flavo::ID_Benutzer() const { return Variant(Sitzung().ID_Benutzer); }
void Flavo::ID_Benutzer(const Variant& v) { Sitzung().ID_Benutzer = CLng(v); }
Variant Flavo::NeueAbfrage() const { return AlsVariant(Sitzung().NeueAbfrage); }
void Flavo::NeueAbfrage(const Variant& v) { Sitzung().NeueAbfrage = ObjektAus<dao::Database>(v); }
std::string Flavo::DatenbankPfad() const { return Sitzung().DatenbankPfad; }
void Flavo::DatenbankPfad(const Variant& v) { Sitzung().DatenbankPfad = CStr(v); }
Variant Flavo::WynWorkspace() const { return AlsVariant(Sitzung().WynWorkspace); }
void Flavo::WynWorkspace(const Variant& v) { Sitzung().WynWorkspace = ObjektAus<dao::Workspace>(v); }

// ---------------------------------------------------------------------------------------------

Variant Flavo::Ausführen(const com::FunktionsInfo& f, const std::vector<Variant>& a) {
    const bool get = f.Art == com::DISPATCH_PROPERTYGET;
    switch (f.DispId) {
        case dispid::Show:
            // The arguments are coerced to the declared types before the call, as the host's
            // automation would; a recordset argument may be Nothing.
            Show(CInt(a[0]), ObjektAus<dao::Recordset>(a[1]), CLng(a[2]));
            return {};
        case dispid::Aktualisieren: Aktualisieren(); return {};
        case dispid::Flurstücksnummer: if (get) return Flurstücksnummer(); Flurstücksnummer(a[0]); return {};
        case dispid::Fläche: if (get) return Fläche(); Fläche(a[0]); return {};
        case dispid::Bodenwert: if (get) return Bodenwert(); Bodenwert(a[0]); return {};
        case dispid::Lage: if (get) return Lage(); Lage(a[0]); return {};
        case dispid::Baukosten: if (get) return Baukosten(); Baukosten(a[0]); return {};
        case dispid::Achslänge: if (get) return Achslänge(); Achslänge(a[0]); return {};
        case dispid::Grenzlänge: if (get) return Grenzlänge(); Grenzlänge(a[0]); return {};
        case dispid::Flurstücke: if (get) return Flurstücke(); Flurstücke(a[0]); return {};
        case dispid::AnzahlGrenzpunkte: if (get) return AnzahlGrenzpunkte(); AnzahlGrenzpunkte(a[0]); return {};
        case dispid::Doc: if (get) return Doc(); Doc(a[0]); return {};
        case dispid::ID_Benutzer: if (get) return ID_Benutzer(); ID_Benutzer(a[0]); return {};
        case dispid::NeueAbfrage: if (get) return NeueAbfrage(); NeueAbfrage(a[0]); return {};
        case dispid::DatenbankPfad: if (get) return Variant(DatenbankPfad()); DatenbankPfad(a[0]); return {};
        case dispid::WynWorkspace: if (get) return WynWorkspace(); WynWorkspace(a[0]); return {};
        default: throw Laufzeitfehler(fehler::NichtUnterstuetzt);
    }
}

}  // namespace flavo

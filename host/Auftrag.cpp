/*
 * Ties one job's invoice document and database to the component, which is created from a server
 * library and reached only through property puts, gets and the Show call. The constructor opens
 * both files and picks the user and the current invoice. KomponenteErzeugen must run before Zeigen
 * or Werte, which use the component object. Zeigen reopens the invoice row on every call.
 * Rechnungssummen reads the totals through a separate read-only connection. Zahltext and Feldtext
 * format numbers with the decimal sign of the current Gebietsschema.
 */
#include "Auftrag.h"

#include <dlfcn.h>

#include <iomanip>
#include <locale>
#include <sstream>

#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Variant.h"

namespace flavo::host {

Auftrag::Auftrag(std::filesystem::path dokument, std::filesystem::path datenbank)
    : dokumentPfad_(std::move(dokument)), datenbankPfad_(std::move(datenbank)) {
    // The document is opened before the database, so a damaged .docx raises before any database
    // connection exists.
    doc_ = word::Document::Open(dokumentPfad_);
    ws_ = dao::DBEngine::Instance().Workspaces(0);
    db_ = ws_->OpenDatabase(datenbankPfad_.string());
    // The host's current user: the first one with billing settings in the job's database.
    try {
        // Sorting by ID_Benutzer picks the smallest user ID; an empty table or a caught read error
        // leaves benutzer_ at its default of 1, while errors other than Laufzeitfehler propagate.
        auto rs = db_->OpenRecordset("SELECT ID_Benutzer FROM TempDoc ORDER BY ID_Benutzer", dao::dbOpenSnapshot);
        if (!rs->EOF_()) benutzer_ = CLng(rs->Fields("ID_Benutzer").Value());
    } catch (const Laufzeitfehler&) {
        // A database without billing settings: the component logs what it cannot read.
    }
    // The current invoice: the job's latest instalment or final invoice.
    try {
        // Takes the highest ID_Rechnungsnummer among rows of Rechnungsart 4 or 5; no such row
        // leaves rechnungsNummer_ empty.
        auto rs = db_->OpenRecordset(
            "SELECT ID_Rechnungsnummer FROM Rechnung WHERE Rechnungsart IN (4, 5) ORDER BY ID_Rechnungsnummer DESC",
            dao::dbOpenSnapshot);
        if (!rs->EOF_()) rechnungsNummer_ = CLng(rs->Fields("ID_Rechnungsnummer").Value());
    } catch (const Laufzeitfehler&) {
        // No invoices: Show gets no invoice row.
    }
}

void Auftrag::KomponenteErzeugen(const std::filesystem::path& server) {
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here with
    // the dlerror text.
    void* bibliothek = dlopen(server.c_str(), RTLD_NOW);
    if (!bibliothek)
        throw Laufzeitfehler(429, "Die Komponente kann nicht geladen werden: " + std::string(dlerror()));
    using Registrieren = HRESULT (*)();
    auto registrieren = reinterpret_cast<Registrieren>(dlsym(bibliothek, "DllRegisterServer"));
    if (!registrieren || !Erfolgreich(registrieren()))
        throw Laufzeitfehler(429, "Die Komponente kann nicht registriert werden: " + server.string());
    // emplace replaces a component created by an earlier call.
    flavo_.emplace(com::CreateObject(ProgIdFlavo));
    // The library stays loaded for the process, as the COM layer keeps it.
}

std::vector<std::string> Auftrag::Zeigen(int16_t index, const std::map<std::string, std::string>& werte,
                                         int32_t hWndMDI) {
    std::vector<std::string> fehler;
    // Each refused put is recorded as "name: description" and the loop goes on, so one bad value
    // stops neither the other puts nor Show.
    auto setzen = [&](const std::string& name, const Variant& wert) {
        try {
            flavo_->Setzen(name, wert);
        } catch (const Laufzeitfehler& e) {
            fehler.push_back(name + ": " + e.Beschreibung());
        }
    };
    setzen("WynWorkspace", Variant(static_cast<IUnknown*>(ws_.get())));
    setzen("DatenbankPfad", Variant(datenbankPfad_.string()));
    setzen("ID_Benutzer", Variant(benutzer_));
    setzen("Doc", Variant(static_cast<IUnknown*>(doc_.get())));
    setzen("NeueAbfrage", Variant(static_cast<IUnknown*>(db_.get())));
    // Only keys matching a field name in Flurstücksfelder are put, in that array's order; other
    // keys are ignored, and absent fields keep the component's current value.
    for (const auto& feld : Flurstücksfelder) {
        auto it = werte.find(feld.Name);
        if (it != werte.end()) setzen(feld.Name, Variant(it->second));
    }
    // The current invoice row, as an editable dynaset.
    rechnung_.reset();
    if (rechnungsNummer_) {
        try {
            rechnung_ = db_->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = ?",
                                           dao::Parameter{Variant(*rechnungsNummer_)}, dao::dbOpenDynaset);
            // A row deleted since the constructor ran gives an empty dynaset, which is passed to
            // Show as null.
            if (rechnung_->EOF_()) rechnung_.reset();
        } catch (const Laufzeitfehler& e) {
            fehler.push_back("Rechnung: " + e.Beschreibung());
        }
    }
    // Errors raised by Show itself are not caught and reach the caller.
    flavo_->Aufrufen("Show", {Variant(index), Variant(static_cast<IUnknown*>(rechnung_.get())), Variant(hWndMDI)});
    return fehler;
}

std::string Zahltext(double wert) {
    const Gebietsschema& g = Gebietsschema::Aktuell();
    std::ostringstream s;
    // The classic locale always gives '.' as decimal sign and no grouping, so only that one
    // character needs replacing: 99.07 becomes "99,07" under German settings, 120 stays "120", and
    // 1.5e+20 becomes "1,5e+20".
    s.imbue(std::locale::classic());
    s << std::setprecision(15) << wert;
    std::string text = s.str();
    if (const size_t punkt = text.find('.'); punkt != std::string::npos) text.replace(punkt, 1, g.Dezimal);
    return text;
}

std::string Feldtext(const Flurstücksfeld& feld, const std::string& text) {
    // Text of non-numeric fields, text that is not numeric and text whose conversion raises are
    // all returned unchanged.
    if (!feld.Zahl) return text;
    try {
        if (IsNumeric(Variant(text))) return Zahltext(CDbl(Variant(text)));
    } catch (const Laufzeitfehler&) {
    }
    return text;
}

std::map<std::string, std::string> Auftrag::Werte() {
    std::map<std::string, std::string> werte;
    for (const auto& feld : Flurstücksfelder) {
        const Variant wert = flavo_->Holen(feld.Name);
        // A get the component refuses raises out of Werte, so the caller receives either all nine
        // values or none.
        werte[feld.Name] = feld.Zahl ? Zahltext(CDbl(wert)) : CStr(wert);
    }
    return werte;
}

std::string Auftrag::Speichern() { return doc_->Save(); }

std::string Auftrag::SpeichernUnter(const std::filesystem::path& ziel) {
    std::string hinweis = doc_->SaveAs(ziel);
    // The path changes only after SaveAs returns, so a failed save leaves the old path as the
    // job's document.
    dokumentPfad_ = ziel;
    return hinweis;
}

Auftrag::Rechnungsstand Auftrag::Rechnungssummen() const {
    Rechnungsstand stand;
    if (!rechnungsNummer_) return stand;
    try {
        // The third argument opens this connection read-only, apart from db_.
        auto db = ws_->OpenDatabase(datenbankPfad_.string(), Variant(), Variant(true));
        auto rs = db->OpenRecordset(
            "SELECT NettoRechnung, Brutto, MehrwertsteuerFreierbetrag, Mehrwertsteuersatz FROM Rechnung "
            "WHERE ID_Rechnungsnummer = ?",
            dao::Parameter{Variant(*rechnungsNummer_)}, dao::dbOpenSnapshot);
        if (rs->EOF_()) {
            stand.Fehler = "die Rechnungszeile fehlt";
        } else {
            // Summen holds the four selected columns in query order, NULL columns included as
            // their Variant.
            for (int32_t i = 0; i < rs->FieldCount(); ++i) stand.Summen.push_back(rs->Fields(i).Value());
        }
        db->Close();
    } catch (const Laufzeitfehler& e) {
        stand.Fehler = e.Beschreibung();
    }
    return stand;
}

}  // namespace flavo::host

#pragma once
// The sum pass as a host runs it on a job's invoice: open the .docx, rebuild the totals (sum
// table, places, invoice row, payment-term box) against a job database of one invoice, save.
#include <filesystem>
#include <fstream>
#include <string>

#include "component/sitzung/SitzungsDaten.h"
#include "document/G_modSumme.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "../word/rechnung.h"
#include "runtime/Gebietsschema.h"
#include "shared/Fehlerprotokoll.h"

namespace flavo::bench {

// The job database of one invoice, made once per run; opened anew by every caller.
inline ComPtr<dao::Database> Rechnungsdatenbank() {
    static const std::filesystem::path pfad = [] {
        auto p = Ordner() / "rechnung.sqlite";
        std::filesystem::remove(p);
        std::ofstream{p};
        auto d = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(p.string());
        d->Execute(
            "CREATE TABLE Rechnung (ID_Rechnungsnummer INTEGER PRIMARY KEY, ID_Auftragsnummer INTEGER, "
            "Rechnungsnummer INTEGER, Rechnungsart SMALLINT, NettoRechnung DOUBLE, Brutto DOUBLE, "
            "MehrwertsteuerFreierbetrag DOUBLE, Mehrwertsteuersatz SMALLINT)");
        d->Execute("CREATE TABLE Termine (ID_Termin INTEGER PRIMARY KEY, ID_Terminart INTEGER, "
                   "ID_Rechnungsnummer INTEGER, Datum DATETIME)");
        d->Execute("CREATE TABLE Version (ID INTEGER PRIMARY KEY, AbstandZahlungsziel SINGLE, Zahlungsziel TEXT, "
                   "BundZahlungsziel SMALLINT)");
        d->Execute("INSERT INTO Rechnung VALUES (1, 7, 101, 1, NULL, NULL, NULL, NULL)");
        d->Execute("INSERT INTO Termine VALUES (1, 8, 1, '2026-03-01')");
        d->Execute("INSERT INTO Version VALUES (1, 25.5, 'Zahlbar bis <14> ohne Abzug.', 0)");
        d->Close();
        return p;
    }();
    return dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
}

// The session of the sum pass: German locale, log in the benchmark folder, the job database.
inline void SummensitzungEinrichten() {
    Gebietsschema::Setze(Gebietsschema::Deutsch());
    SetzeProtokollOrdner(Ordner());
    auto& s = Sitzung();
    s.NeueAbfrage = Rechnungsdatenbank();
    s.Vorgaben.Mehrwertsteuersatz = 16;
    s.Vorgaben.AbschlagProzent = 100;
}

// Open, SummeBilden, save, on the file `arbeit`, leaving the session without a document.
inline void Summenlauf(const std::filesystem::path& arbeit) {
    auto& s = Sitzung();
    s.Doc = word::Document::Open(arbeit);
    s.WordApp = s.Doc->Application();
    s.Rechnung = s.NeueAbfrage->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = 1", dao::dbOpenDynaset);
    SummeBilden(true);
    s.Doc->Save();
    s.Rechnung.reset();
    s.Doc.reset();
    s.WordApp.reset();
}

}  // namespace flavo::bench

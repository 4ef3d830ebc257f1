#pragma once
// One job of the host: its invoice document and its database, and the component driven by
// ProgID through the COM layer, as a host office application does it: register the server,
// create the class, put the host objects and the parcel values, open the current invoice row,
// call Show with the MDI window, read the parcel values back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Client.h"
#include "platform/dao/Dao.h"
#include "platform/word/Word.h"
#include "runtime/Com.h"

namespace flavo::host {

// The nine parcel values of the job, under the names of the component's properties, with the
// example job's values.
struct Flurstücksfeld {
    const char* Name;
    const char* Beispiel;
};
inline constexpr std::array<Flurstücksfeld, 9> Flurstücksfelder{{
    {"Flurstücksnummer", "12/3"},
    {"Fläche", "450"},
    {"Bodenwert", "120"},
    {"Lage", "Wohnhaus"},
    {"Baukosten", "250000"},
    {"Achslänge", "100"},
    {"Grenzlänge", "250"},
    {"Flurstücke", "3"},
    {"AnzahlGrenzpunkte", "4"},
}};

// The ProgID of the component's class.
inline constexpr const char* ProgIdFlavo = "flavo_hx_02.Flavo";

class Auftrag {
public:
    // Opens the document and the database; raises the layers' errors (a damaged .docx, a file
    // that is no database) without touching either file.
    Auftrag(std::filesystem::path dokument, std::filesystem::path datenbank);

    // Registers the server library (its DllRegisterServer, as an installer does) and creates the
    // class by its ProgID. Raises 429 (or the library's error) when that fails.
    void KomponenteErzeugen(const std::filesystem::path& server);
    bool HatKomponente() const { return flavo_.has_value(); }

    // Puts WynWorkspace, DatenbankPfad, ID_Benutzer, Doc, NeueAbfrage and the parcel values
    // (their text as typed; the component converts them), opens the current invoice row as a
    // dynaset and calls Show(index, Rechnung, hWndMDI). Returns the puts the component refused,
    // one text each; Show is called all the same.
    std::vector<std::string> Zeigen(int16_t index, const std::map<std::string, std::string>& werte, int32_t hWndMDI);

    // The parcel values as the component holds them now (the line it computed last).
    std::map<std::string, std::string> Werte();

    void Speichern();

    word::Document& Dokument() { return *doc_; }
    const std::filesystem::path& Dokumentpfad() const { return dokumentPfad_; }
    const std::filesystem::path& Datenbankpfad() const { return datenbankPfad_; }
    int32_t Benutzer() const { return benutzer_; }
    // ID_Rechnungsnummer of the current invoice (the latest instalment or final invoice).
    std::optional<int32_t> Rechnungsnummer() const { return rechnungsNummer_; }
    com::Objekt& Flavo() { return *flavo_; }

private:
    std::filesystem::path dokumentPfad_;
    std::filesystem::path datenbankPfad_;
    ComPtr<word::Document> doc_;
    ComPtr<dao::Workspace> ws_;
    ComPtr<dao::Database> db_;
    ComPtr<dao::Recordset> rechnung_;
    int32_t benutzer_ = 1;
    std::optional<int32_t> rechnungsNummer_;
    std::optional<com::Objekt> flavo_;
};

}  // namespace flavo::host

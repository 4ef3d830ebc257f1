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
#include "runtime/Variant.h"

namespace flavo::host {

// The nine parcel values of the job, under the names of the component's properties, with the
// label the host shows (unit in brackets), whether the value is a number, and the example job's
// values.
struct Flurstücksfeld {
    const char* Name;
    const char* Beschriftung;
    bool Zahl;
    const char* Beispiel;
};
inline constexpr std::array<Flurstücksfeld, 9> Flurstücksfelder{{
    {"Flurstücksnummer", "Flurstücksnummer", false, "12/3"},
    {"Fläche", "Fläche [m²]", true, "450"},
    {"Bodenwert", "Bodenwert [€/m²]", true, "120"},
    {"Lage", "Lage", false, "Wohnhaus"},
    {"Baukosten", "Baukosten [€]", true, "250000"},
    {"Achslänge", "Achslänge [m]", true, "100"},
    {"Grenzlänge", "Grenzlänge [m]", true, "250"},
    {"Flurstücke", "Anzahl Flurstücke", true, "3"},
    {"AnzahlGrenzpunkte", "Anzahl Grenzpunkte", true, "4"},
}};

// A number as the user's locale writes it, without thousands separators and with as many
// decimals as it needs: 99,07 and 120 under German settings, whatever the value came from.
std::string Zahltext(double wert);
// A parcel value as typed, with a number put in the form of Zahltext (text that is no number
// in the user's locale stays as it is).
std::string Feldtext(const Flurstücksfeld& feld, const std::string& text);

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

    // The parcel values as the component holds them now (the line it computed last); numbers
    // as the user's locale writes them (Zahltext).
    std::map<std::string, std::string> Werte();

    // Both return what of the file's rights the save could not keep (empty when it kept them all).
    std::string Speichern();
    // Saves the document as `ziel`, which is then the job's document.
    std::string SpeichernUnter(const std::filesystem::path& ziel);

    // The totals of the current invoice row as the database file holds them now, read through a
    // connection of its own (the one held open would still read a file that was removed since),
    // or why they cannot be read. No totals without a current invoice.
    struct Rechnungsstand {
        std::vector<Variant> Summen;
        std::string Fehler;
        friend bool operator==(const Rechnungsstand&, const Rechnungsstand&) = default;
    };
    Rechnungsstand Rechnungssummen() const;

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

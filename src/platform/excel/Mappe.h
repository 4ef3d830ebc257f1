#pragma once
// Inside the workbook layer: what a reader makes of a workbook file. Not part of the layer's
// public interface.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Variant.h"

namespace flavo::excel::detail {

enum class Blattart { Arbeitsblatt, Diagramm };

struct Blattinfo {
    std::string name;
    Blattart art = Blattart::Arbeitsblatt;
};

// One cell as read: a value, or an error value (#N/A, ...) that has no Variant form.
struct Zelle {
    Variant wert;
    bool fehlerwert = false;
};

// An opened workbook file: its sheets in tab order, the active tab and the cells.
class Mappe {
public:
    virtual ~Mappe() = default;
    std::vector<Blattinfo> blätter;
    int aktiv = 0;
    int32_t maxZeilen = 1048576;
    int32_t maxSpalten = 16384;
    // What the reader could not read of an otherwise readable workbook (a cell, a formula
    // result, a string), one text each; Workbooks.Open hands them to the error log.
    std::vector<std::string> meldungen;
    size_t weitereMeldungen = 0;  // beyond MaxMeldungen, counted only
    static constexpr size_t MaxMeldungen = 50;
    void Melden(std::string text) {
        if (meldungen.size() < MaxMeldungen) meldungen.push_back(std::move(text));
        else ++weitereMeldungen;
    }
    // One cell (row, column from 1) of sheet `blatt` that could not be read, and why.
    void ZelleMelden(const std::string& blatt, int32_t zeile, int32_t spalte, const std::string& was);
    // The cell of worksheet `blatt` (index into blätter) at row, column from 1, inside the limits.
    virtual Zelle Lesen(int blatt, int32_t zeile, int32_t spalte) = 0;
};

// Names compared as the workbooks' formats compare them: ASCII letters in any case.
bool GleichOhneGroß(const std::string& a, const std::string& b);

// "B2" for row 2, column 2 (both from 1).
std::string ZellName(int32_t zeile, int32_t spalte);

// Readers. Each raises Laufzeitfehler 1004 with `grund`-style German text for a damaged file;
// the caller puts the file name in front.
std::unique_ptr<Mappe> XlsxLesen(const std::filesystem::path& pfad);
std::unique_ptr<Mappe> XlsLesen(const std::filesystem::path& pfad);
// The same over a file's bytes in memory (which must outlive the call).
std::unique_ptr<Mappe> XlsxAusSpeicher(std::string_view daten);
std::unique_ptr<Mappe> XlsAusSpeicher(std::string_view daten);

// A reader's refusal: the reason, without the file name (Workbooks.Open adds it).
[[noreturn]] void Beschädigt(const std::string& grund);

// Date and time cells as the spreadsheet hands them out: the serial number of the workbook's
// date system as a Date of the language (whose day 0 is 30 December 1899).
Datum SerienDatum(double serie, bool system1904);

// Number formats: true when a format code shows a date or a time, and for the built-in formats
// (by number) that show dates and times.
bool DatumsFormat(const std::string& code);
bool DatumsFormatNummer(int id);

struct Kern {
    std::string pfad;
    std::unique_ptr<Mappe> mappe;  // empty once the workbook is closed
    Mappe& Offen() const;          // ObjektGetrennt when closed
};

}  // namespace flavo::excel::detail

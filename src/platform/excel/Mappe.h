#pragma once
// Inside the workbook layer: what a reader makes of a workbook file. Not part of the layer's
// public interface.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Variant.h"

namespace pugi {
class xml_node;
}

namespace flavo::excel::detail {

enum class Blattart { Arbeitsblatt, Diagramm };

struct Blattinfo {
    std::string name;
    Blattart art = Blattart::Arbeitsblatt;
    std::string schaden;  // why the worksheet cannot be read; empty when it was read
};

// One cell as read: a value, or an error value (#N/A, ...) that has no Variant form.
struct Zelle {
    Variant wert;
    bool fehlerwert = false;
};

// A read that would hold more than the workbook's memory budget: the whole workbook is refused,
// not just the sheet being read.
struct SpeicherÜberschritten : std::bad_alloc {
    const char* what() const noexcept override { return "workbook memory budget exceeded"; }
};

// What one opened workbook holds in memory, counted against its budget: the megabytes of
// FLAVO_EXCEL_SPEICHER_MB, else StandardMB. What is counted is what the heap gives out: each
// block as glibc's allocator rounds it, a vector's whole capacity, and while a vector grows its
// old and its new block both, so that the resident peak of a read stays within the budget.
class Speicherkonto {
public:
    static constexpr uint64_t StandardMB = 512;
    Speicherkonto();
    void Belegen(uint64_t bytes) {
        belegt_ += bytes;
        if (belegt_ > grenze_) throw SpeicherÜberschritten();
    }
    void Freigeben(uint64_t bytes) { belegt_ -= bytes < belegt_ ? bytes : belegt_; }
    uint64_t GrenzeMB() const { return grenze_ >> 20; }

    // The heap's share of an allocation of `bytes`: glibc's chunks of 16-byte steps with an
    // 8-byte header, 32 bytes at the least.
    static uint64_t Block(uint64_t bytes) { return bytes == 0 ? 0 : std::max<uint64_t>(32, (bytes + 8 + 15) & ~uint64_t{15}); }
    // Counts a text that is kept: its characters' block, none while they fit in the string
    // itself. A text built piece by piece first gives back the capacity it does not use.
    void Text(std::string& s);
    // Makes room for one more element, counting the grown capacity.
    template <class T>
    void Wachsen(std::vector<T>& v) {
        if (v.size() < v.capacity()) return;
        const size_t alt = v.capacity(), neu = alt < 16 ? 16 : 2 * alt;
        Belegen(Block(neu * sizeof(T)));  // the elements move: both blocks are held for a moment
        v.reserve(neu);
        Freigeben(Block(alt * sizeof(T)));
    }
    // Gives the spare capacity of a vector that is complete back to the heap.
    template <class T>
    void Straffen(std::vector<T>& v) {
        if (v.size() == v.capacity()) return;
        const size_t alt = v.capacity();
        Belegen(Block(v.size() * sizeof(T)));
        v.shrink_to_fit();
        Freigeben(Block(alt * sizeof(T)));
    }

private:
    uint64_t belegt_ = 0;
    uint64_t grenze_;
};

// The cells of one worksheet, sixteen bytes each: a number, a date or a flag in place, a text
// as the index of a shared string or of a text of the sheet's own. A cell set again replaces
// the earlier one; Abschließen orders them for reading once the sheet has been read.
class Zellen {
public:
    explicit Zellen(Speicherkonto* konto = nullptr) : konto_(konto) {}
    void Zahl(int32_t zeile, int32_t spalte, double v) { Setzen(zeile, spalte, Art::Zahl, Bits(v)); }
    void Datumswert(int32_t zeile, int32_t spalte, Datum d) { Setzen(zeile, spalte, Art::Datum, Bits(d.Wert)); }
    void Wahrheitswert(int32_t zeile, int32_t spalte, bool v) { Setzen(zeile, spalte, v ? Art::Wahr : Art::Falsch, 0); }
    void Fehlerwert(int32_t zeile, int32_t spalte) { Setzen(zeile, spalte, Art::Fehler, 0); }
    void Geteilt(int32_t zeile, int32_t spalte, uint32_t index) { Setzen(zeile, spalte, Art::Geteilt, index); }
    void Text(int32_t zeile, int32_t spalte, std::string text);
    void Löschen(int32_t zeile, int32_t spalte) { Setzen(zeile, spalte, Art::Leer, 0); }
    void Abschließen();
    // `geteilt`: the workbook's shared strings, which Geteilt indexes.
    Zelle Lesen(int32_t zeile, int32_t spalte, const std::vector<std::string>& geteilt) const;

private:
    enum class Art : uint8_t { Leer, Zahl, Datum, Wahr, Falsch, Fehler, Geteilt, Eigen };
    struct Eintrag {
        uint64_t schlüssel;  // the cell in the low bits, its Art in the top byte
        uint64_t wert;       // the double's bits, or a text's index
    };
    static constexpr uint64_t OrtMaske = (uint64_t{1} << 56) - 1;
    static uint64_t Ort(int32_t zeile, int32_t spalte) {
        return (static_cast<uint64_t>(zeile) << 15) | static_cast<uint64_t>(spalte);
    }
    static uint64_t Bits(double v);
    void Setzen(int32_t zeile, int32_t spalte, Art art, uint64_t wert);
    Speicherkonto* konto_;
    std::vector<Eintrag> e_;
    std::vector<std::string> texte_;
    mutable size_t nächster_ = 0;  // after the entry read last
};

// An opened workbook file: its sheets in tab order, the active tab and the cells.
class Mappe {
public:
    Speicherkonto konto;
    std::vector<Blattinfo> blätter;
    std::vector<Zellen> zellen;          // per sheet, in the order of blätter (empty for chart sheets)
    std::vector<std::string> geteilt;   // the shared strings, held once for all cells
    // Adds a sheet and its (empty) cells; returns the cells to fill.
    Zellen& BlattAnfügen(Blattinfo info);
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
    Zelle Lesen(int blatt, int32_t zeile, int32_t spalte) const {
        return zellen.at(static_cast<size_t>(blatt)).Lesen(zeile, spalte, geteilt);
    }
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
// `gehalten`: the bytes held elsewhere while the package is read (the file and its decrypted
// copy), counted against the budget until the cells are complete.
std::unique_ptr<Mappe> XlsxAusSpeicher(std::string_view daten, uint64_t gehalten = 0);
// `blattName`: the name of the one sheet of an Excel 3 or 4 file (whose name is the file's).
std::unique_ptr<Mappe> XlsAusSpeicher(std::string_view daten, const std::string& blattName = {});

// Workbooks encrypted with the formats' default password, decrypted in memory; any other
// password, or a method the layer does not know, is refused as encrypted.
// The workbook stream of a 5/95 (`biff5`) or 97-2003 workbook, from just after its FILEPASS
// record on.
void XlsEntschlüsseln(std::string& strom, std::string_view filepass, size_t ab, bool biff5);
// The .xlsx package of an encrypted compound file, from its EncryptionInfo and EncryptedPackage.
std::string PaketEntschlüsseln(std::string_view info, std::string_view paket);

// Little-endian numbers of the binary formats at offset o of d, which must hold them.
inline uint16_t U16(std::string_view d, size_t o) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[o]) | (static_cast<unsigned char>(d[o + 1]) << 8));
}
inline uint32_t U32(std::string_view d, size_t o) {
    return static_cast<uint32_t>(U16(d, o)) | (static_cast<uint32_t>(U16(d, o + 2)) << 16);
}

// The first child element of n whose name, after any namespace prefix, is `lokal`: the XML of
// the formats is matched by local names, whatever prefixes the writer declared.
pugi::xml_node Kind(const pugi::xml_node& n, const char* lokal);

// A reader's refusal: the reason, without the file name (Workbooks.Open adds it).
[[noreturn]] void Beschädigt(const std::string& grund);
// A library's own message (English), without the blanks and line breaks around it; empty for
// none. It follows the German reason only as a detail.
std::string Bibliothekstext(const char* text);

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

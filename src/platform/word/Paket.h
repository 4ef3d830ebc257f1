#pragma once
// The zip package of a .docx: read once into memory, parts read with a size bound, and written
// back atomically with the parts nobody changed copied as they were (still compressed).
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/word/Zwischendatei.h"

struct zip;
struct zip_source;

namespace flavo::word::detail {

class Paket {
public:
    // Bounds against damaged files and zip bombs.
    static constexpr uint64_t GroessterTeil = 64ull << 20;
    static constexpr uint64_t GroessteSumme = 256ull << 20;
    static constexpr uint64_t GroessteDatei = 256ull << 20;

    Paket() = default;
    Paket(const Paket&) = delete;
    Paket& operator=(const Paket&) = delete;
    ~Paket();

    // Reads the file; 53 when it is missing, 5792 when it is no sound package.
    void Oeffnen(const std::filesystem::path& p);
    void Leer();  // a package with no entries (a new document)

    bool Hat(const std::string& name) const;
    // The part's bytes, decompressed; 5792 when it is damaged or larger than the bound. Read
    // straight into a text of the size the central directory gives, so a large part is neither
    // grown piece by piece nor copied.
    std::string Lesen(const std::string& name) const;
    std::vector<std::string> Namen() const;

    // Writes the package to `ziel` atomically (DateiErsetzen, which runs `vorDemUmbenennen` just
    // before the rename): `neu` holds the changed and the added parts (added ones go at the end).
    // On failure (75) `ziel` is as it was.
    Ersetzt Schreiben(const std::filesystem::path& ziel, const std::map<std::string, std::string>& neu,
                      const std::function<void()>& vorDemUmbenennen = {});

private:
    struct Eintrag {
        std::string name;
        uint64_t index = 0;
        std::time_t mtime = 0;
        int32_t methode = 0;  // compression method in the archive
        uint64_t lokal = UINT64_MAX;  // where its local header starts; unknown in a ZIP64 directory
        uint64_t gepackt = 0;         // its compressed size, as the central directory says
        uint64_t groesse = 0;         // its size and checksum, as the central directory says (may lie)
        uint32_t crc = 0;
    };
    // The source that copies an entry nobody read into the new archive: its stored bytes as they
    // are, also where its sizes run past the end of its data. Null with `warum` set where its
    // bytes cannot be found at all.
    zip_source* Unberuehrt(zip* zo, const Eintrag& e, std::string& warum) const;
    // The local header of an entry about to be read: it must be one, name the entry and agree
    // with the central directory, and the data must start before the next entry. Returns where
    // they start; `zuGross` when the compressed size runs past that entry (or the directory).
    uint64_t LokalPruefen(const Eintrag& e, bool& zuGross) const;
    // Where the entry's data end at the latest: the next entry's local header or the directory.
    uint64_t DatenGrenze(const Eintrag& e) const;
    // A part whose compressed size runs past its data, read from the bytes that are there as
    // other readers do: only when they inflate to exactly the size and checksum the directory gives.
    std::string AusVorhandenen(const Eintrag& e, uint64_t daten) const;
    uint64_t verzeichnis_ = 0;  // where the central directory starts
    void Schliessen();
    void AusPuffer(const std::string& wo);
    std::string roh_;
    zip* za_ = nullptr;
    std::vector<Eintrag> eintraege_;
    std::filesystem::path quelle_;
};

}  // namespace flavo::word::detail

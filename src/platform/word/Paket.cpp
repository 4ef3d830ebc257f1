/*
 * Reads a ZIP package whole into `roh_`, opens it with libzip straight from that buffer, and
 * builds a table of its entries with each entry's local header offset, sizes, method and CRC,
 * enforcing size limits and rejecting encrypted entries. Reading a part first checks its local
 * header against the central directory; when the directory's compressed size runs past the bytes
 * that really lie before the next header, the part is decoded from those bytes instead of through
 * libzip. Writing builds a new archive in memory, copying untouched parts in compressed form and
 * deflating replaced or added ones, then replaces the target file and reopens the package from the
 * written bytes. `za_` reads `roh_` in place, so `roh_` may only change after `Schliessen`.
 */
#include "platform/word/Paket.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/word/Kern.h"
#include "platform/word/Zugriffsfehler.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::word::detail {

namespace {

// Marked noreturn, so callers go on as if the check passed; `Lesen`, for example, dereferences
// `gef` right after a null test that ends here.
[[noreturn]] void Beschaedigt(const std::filesystem::path& p, const std::string& warum) {
    Fehler(fehler::DateiBeschaedigt, "Die Datei " + p.string() + " ist beschädigt und kann nicht geöffnet werden: " + warum);
}

// Reads `breite` bytes at `stelle` as a little-endian number by walking from the highest byte down
// and shifting each one in; the bytes 0x34 0x12 with `breite` 2 give 0x1234. There is no bounds
// check, so callers must make sure the bytes exist.
uint32_t Wert(const std::string& z, uint64_t stelle, int breite) {
    uint32_t w = 0;
    for (int i = breite - 1; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(z[stelle + static_cast<uint64_t>(i)]);
    return w;
}

// The start of the central directory and the local header offsets of its records, in the order
// libzip numbers the entries; empty where the directory is not a plain one (ZIP64).
std::vector<uint64_t> LokaleStellen(const std::string& z, uint64_t& verzeichnis) {
    std::vector<uint64_t> r;
    // The end-of-central-directory record is at least 22 bytes, so a shorter text has no directory
    // to find.
    if (z.size() < 22) return r;
    // The search starts at the last place where a whole record fits and goes back at most 65535
    // bytes, the longest archive comment. For a 100000-byte file it runs from 99978 down to 34443.
    uint64_t ende = z.size() - 22, grenze = ende > 65535 ? ende - 65535 : 0;
    for (;; --ende) {
        if (z.compare(ende, 4, "PK\x05\x06") == 0) break;
        // Tested after the signature, so the position `grenze` itself is still examined before
        // giving up.
        if (ende == grenze) return r;
    }
    // From the end record: the entry count at offset 10 (2 bytes) and the directory start at
    // offset 16 (4 bytes).
    const uint32_t anzahl = Wert(z, ende + 10, 2), start = Wert(z, ende + 16, 4);
    // All-ones values mean the real numbers are in ZIP64 records. The function then returns empty
    // and leaves `verzeichnis` as it was.
    if (start == 0xFFFFFFFFu || anzahl == 0xFFFFu) return r;
    verzeichnis = start;
    uint64_t stelle = start;
    for (uint32_t i = 0; i < anzahl; ++i) {
        // Each central record has a 46-byte fixed part. A truncated record or a wrong signature
        // discards every offset found so far, so no entry is matched to a wrong header.
        if (stelle + 46 > z.size() || z.compare(stelle, 4, "PK\x01\x02") != 0) return {};
        uint32_t lokal = Wert(z, stelle + 42, 4);
        if (lokal == 0xFFFFFFFFu) return {};
        r.push_back(lokal);
        // The next record follows the fixed part plus the name, extra field and comment, whose
        // lengths are at offsets 28, 30 and 32.
        stelle += 46 + Wert(z, stelle + 28, 2) + Wert(z, stelle + 30, 2) + Wert(z, stelle + 32, 2);
    }
    return r;
}

// A name as a header stores it, in UTF-8: UTF-8 when the header's flag says so or the bytes are
// UTF-8 anyway, else code page 437 (as libzip reads the central directory's names).
std::string KopfName(const std::string& roh, bool utf8) {
    static const uint16_t CP437[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    // The bytes count as UTF-8 when a round trip through UTF-16 returns them unchanged.
    if (utf8 || Utf8(Utf16(roh)) == roh) return roh;
    std::string r;
    for (char c : roh) {
        const auto b = static_cast<unsigned char>(c);
        // ASCII bytes stay as they are; each byte from 0x80 up is replaced by the table entry at
        // its offset above 0x80 and appended as UTF-8.
        Utf8Anhängen(r, b < 0x80 ? b : CP437[b - 0x80]);
    }
    return r;
}

// The archive library's condition in German, its own text after it as detail.
std::string ZipText(zip_error_t* e) {
    std::string deutsch;
    // Related codes share one message; any code not listed gets the general one.
    switch (zip_error_code_zip(e)) {
        case ZIP_ER_NOZIP: deutsch = "die Datei ist kein ZIP-Archiv"; break;
        case ZIP_ER_INCONS: deutsch = "das Inhaltsverzeichnis des ZIP-Archivs widerspricht sich oder den Daten"; break;
        case ZIP_ER_EOF: deutsch = "die Datei endet vor dem Ende des Archivs"; break;
        case ZIP_ER_CRC: deutsch = "die Prüfsumme stimmt nicht"; break;
        case ZIP_ER_COMPRESSED_DATA:
        case ZIP_ER_ZLIB: deutsch = "die gepackten Daten sind beschädigt"; break;
        case ZIP_ER_COMPNOTSUPP: deutsch = "das Packverfahren wird nicht unterstützt"; break;
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD: deutsch = "das Archiv ist verschlüsselt"; break;
        case ZIP_ER_MEMORY: deutsch = "nicht genug Arbeitsspeicher"; break;
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL: deutsch = "die Datei lässt sich nicht lesen"; break;
        case ZIP_ER_WRITE: deutsch = "das Archiv lässt sich nicht schreiben"; break;
        default: deutsch = "das ZIP-Archiv lässt sich nicht verarbeiten"; break;
    }
    const char* s = zip_error_strerror(e);
    // libzip's own text is appended only when it supplies one.
    return s ? deutsch + " (" + s + ")" : deutsch;
}

}  // namespace

Paket::~Paket() { Schliessen(); }

// `zip_discard` closes without writing anything. The table is cleared with it so no entry index
// outlives the archive it refers to; `roh_` stays.
void Paket::Schliessen() {
    if (za_) zip_discard(za_);
    za_ = nullptr;
    eintraege_.clear();
}

// Also drops the bytes, unlike `Schliessen`.
void Paket::Leer() {
    Schliessen();
    roh_.clear();
}

void Paket::Oeffnen(const std::filesystem::path& p) {
    std::error_code ec;
    // With an error code, a failing status check also counts as "not found" and no filesystem
    // exception is thrown.
    if (!std::filesystem::is_regular_file(p, ec))
        throw Laufzeitfehler(flavo::fehler::DateiNichtGefunden, "Datei nicht gefunden: " + p.string());
    auto groesse = std::filesystem::file_size(p, ec);
    if (ec) ZugriffsFehler(p, ec.value());
    // Checked before any memory is allocated for the contents.
    if (groesse > GroessteDatei) Beschaedigt(p, "die Datei ist zu groß");
    std::ifstream in(p, std::ios::binary);
    if (!in) ZugriffsFehler(p, errno);
    std::string roh(groesse, '\0');
    in.read(roh.data(), static_cast<std::streamsize>(groesse));
    // A short read is an access error, not damage.
    if (static_cast<uint64_t>(in.gcount()) != groesse) ZugriffsFehler(p, "die Datei ließ sich nicht ganz lesen");
    // Everything is read into a local text first, so a failed read leaves the previous package
    // open. The old archive must be discarded before `roh_` is replaced because it reads `roh_`'s
    // buffer.
    Schliessen();
    roh_ = std::move(roh);
    quelle_ = p;
    AusPuffer(p.string());
}

void Paket::AusPuffer(const std::string& wo) {
    zip_error_t err;
    zip_error_init(&err);
    // With 0 as the free flag, libzip reads `roh_`'s memory without owning it.
    zip_source_t* src = zip_source_buffer_create(roh_.data(), roh_.size(), 0, &err);
    if (!src) {
        std::string t = ZipText(&err);
        zip_error_fini(&err);
        Beschaedigt(wo, t);
    }
    // The central directory is the truth, as for every tolerant reader: a local header or a
    // checksum is looked at only when its entry is read, so a damaged part nobody reads costs
    // nothing and one that is read fails with its name.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        std::string t = ZipText(&err);
        // When opening fails, the caller still owns the source, so it is freed here.
        zip_source_free(src);
        zip_error_fini(&err);
        Beschaedigt(wo, t);
    }
    zip_error_fini(&err);
    za_ = za;
    zip_int64_t n = zip_get_num_entries(za_, 0);
    // The offsets are used only when their count matches libzip's, so that index i really belongs
    // to `lokal[i]`. Otherwise every entry gets `UINT64_MAX`, and the local header checks and raw
    // reads are skipped.
    std::vector<uint64_t> lokal = LokaleStellen(roh_, verzeichnis_);
    if (lokal.size() != static_cast<size_t>(n)) lokal.clear();
    uint64_t summe = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            // Closing before reporting leaves no half-filled table behind; `roh_` is kept.
            Schliessen();
            Beschaedigt(wo, "ein Eintrag des Archivs ist unlesbar");
        }
        // Sizes are checked only where libzip reports them as valid.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > GroessterTeil) {
            std::string name = st.name;
            Schliessen();
            Beschaedigt(wo, "der Teil " + name + " ist größer als erlaubt");
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            Schliessen();
            Beschaedigt(wo, "das Archiv ist verschlüsselt");
        }
        summe += st.size;
        // The running total bounds the unpacked size of the whole archive, not only single parts.
        if (summe > GroessteSumme) {
            Schliessen();
            Beschaedigt(wo, "der Inhalt des Archivs ist größer als erlaubt");
        }
        // Fields libzip does not report default to 0, or to deflate for the method. `UINT64_MAX`
        // marks an entry whose local header offset is unknown.
        eintraege_.push_back({st.name, static_cast<uint64_t>(i), (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0,
                              (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<int32_t>(st.comp_method) : ZIP_CM_DEFLATE,
                              lokal.empty() ? UINT64_MAX : lokal[static_cast<size_t>(i)],
                              (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0,
                              (st.valid & ZIP_STAT_SIZE) ? st.size : 0, (st.valid & ZIP_STAT_CRC) ? st.crc : 0u});
    }
}

// Exact byte comparison of names, in a linear scan.
bool Paket::Hat(const std::string& name) const {
    for (const auto& e : eintraege_)
        if (e.name == name) return true;
    return false;
}

std::vector<std::string> Paket::Namen() const {
    std::vector<std::string> r;
    for (const auto& e : eintraege_) r.push_back(e.name);
    return r;
}

std::string Paket::Lesen(const std::string& name) const {
    const Eintrag* gef = nullptr;
    // The loop does not stop at a match, so with duplicate names the last entry is read.
    for (const auto& e : eintraege_)
        if (e.name == name) gef = &e;
    if (!gef) Beschaedigt(quelle_, "der Teil " + name + " fehlt");
    bool zuGross = false;
    // Checks the local header and learns whether the compressed size runs past the bytes present;
    // if it does, the part is decoded from those bytes rather than through libzip.
    const uint64_t daten = LokalPruefen(*gef, zuGross);
    if (zuGross) return AusVorhandenen(*gef, daten);
    zip_file_t* f = zip_fopen_index(za_, gef->index, 0);
    if (!f) Beschaedigt(quelle_, "der Teil " + name + " ist unlesbar");
    // The size the directory gives is read at once; whatever follows it (a directory that
    // lies) is taken on in steps, up to the bound.
    std::string r(static_cast<size_t>(std::min(gef->groesse, GroessterTeil)) + 1, '\0');
    size_t gelesen = 0;
    for (;;) {
        // Because growth stops at `GroessterTeil` + 1, a full buffer at that size has already
        // failed the bound check below, so the loop cannot spin.
        if (gelesen == r.size()) r.resize(std::min<size_t>(2 * r.size(), GroessterTeil + 1));
        zip_int64_t n = zip_fread(f, r.data() + gelesen, r.size() - gelesen);
        if (n < 0) {
            zip_fclose(f);
            Beschaedigt(quelle_, "der Teil " + name + " ist beschädigt");
        }
        // A read of 0 bytes is the end of the part's data.
        if (n == 0) break;
        gelesen += static_cast<size_t>(n);
        // The sizes in the archive may lie: stop reading at the bound.
        if (gelesen > GroessterTeil) {
            zip_fclose(f);
            Beschaedigt(quelle_, "der Teil " + name + " ist größer als erlaubt");
        }
    }
    r.resize(gelesen);
    // Errors that libzip reports on closing, such as a checksum mismatch, count as damage.
    if (zip_fclose(f) != 0) Beschaedigt(quelle_, "der Teil " + name + " ist beschädigt (Prüfsumme)");
    return r;
}

// Returns where the part's data start. A header at 100 with a 10-byte name and a 4-byte extra
// field gives 100 + 30 + 10 + 4 = 144. Returns 0 and changes nothing when the header offset is
// unknown.
uint64_t Paket::LokalPruefen(const Eintrag& e, bool& zuGross) const {
    zuGross = false;
    if (e.lokal == UINT64_MAX) return 0;
    const std::string& z = roh_;
    auto kaputt = [&](const std::string& warum) { Beschaedigt(quelle_, "der Teil " + e.name + " ist beschädigt: " + warum); };
    // The 30-byte fixed header must lie before the central directory and start with the local
    // header signature.
    if (e.lokal + 30 > verzeichnis_ || z.compare(e.lokal, 4, "PK\x03\x04") != 0) kaputt("sein Kopf fehlt");
    const uint32_t namenLaenge = Wert(z, e.lokal + 26, 2);
    const uint64_t daten = e.lokal + 30 + namenLaenge + Wert(z, e.lokal + 28, 2);
    // The name must also fit; the extra field is checked against the data bound further down.
    if (e.lokal + 30 + namenLaenge > verzeichnis_) kaputt("sein Kopf reicht über seine Daten hinaus");
    // The same name, also when one header spells it in code page 437 and the other in UTF-8.
    const std::string lokalName = z.substr(e.lokal + 30, namenLaenge);
    const char* zentralRoh = zip_get_name(za_, e.index, ZIP_FL_ENC_RAW);
    // Three spellings are accepted: libzip's decoded name, the directory's raw bytes, or the local
    // name decoded by `KopfName` using the UTF-8 flag (bit 0x800 of the flags at offset 6).
    if (lokalName != e.name && (!zentralRoh || lokalName != zentralRoh) &&
        KopfName(lokalName, (Wert(z, e.lokal + 6, 2) & 0x800u) != 0) != e.name)
        kaputt("sein Kopf nennt einen anderen Namen");
    const uint64_t grenze = DatenGrenze(e);
    if (daten > grenze) kaputt("sein Kopf reicht über seine Daten hinaus");
    // Written as a subtraction, so `daten` plus a huge compressed size cannot overflow.
    zuGross = e.gepackt > grenze - daten;
    return daten;
}

// The data of an entry end at the nearest local header after its own, or at the directory. With
// headers at 0, 500 and 1200 and the directory at 2000, the entry at 500 ends at 1200 and the one
// at 1200 ends at 2000. Entries without a known offset are ignored.
uint64_t Paket::DatenGrenze(const Eintrag& e) const {
    uint64_t grenze = verzeichnis_;
    for (const auto& f : eintraege_)
        if (f.lokal != UINT64_MAX && f.lokal > e.lokal) grenze = std::min(grenze, f.lokal);
    return grenze;
}

std::string Paket::AusVorhandenen(const Eintrag& e, uint64_t daten) const {
    auto kaputt = [&](const std::string& warum) { Beschaedigt(quelle_, "der Teil " + e.name + " ist beschädigt: " + warum); };
    // `daten` is no greater than the bound, which `LokalPruefen` checked, so this cannot
    // underflow.
    const uint64_t vorhanden = DatenGrenze(e) - daten;
    if (e.groesse > GroessterTeil) kaputt("er ist größer als erlaubt");
    std::string r;
    if (e.methode == ZIP_CM_STORE) {
        if (e.groesse > vorhanden) kaputt("seine Daten reichen über ihr Ende hinaus");
        r = roh_.substr(daten, e.groesse);
    } else if (e.methode == ZIP_CM_DEFLATE) {
        z_stream z{};
        // Negative window bits select raw deflate without a zlib header, as ZIP stores it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) kaputt("seine Daten lassen sich nicht entpacken");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(roh_.data() + daten));
        // All bytes up to the bound are offered, since the real compressed length is not known.
        z.avail_in = static_cast<uInt>(vorhanden);
        r.resize(e.groesse);
        z.next_out = reinterpret_cast<Bytef*>(r.data());
        z.avail_out = static_cast<uInt>(r.size());
        // A single finishing call into an output of exactly the stated size. Success needs both
        // the stream end and all `groesse` bytes.
        const int ergebnis = inflate(&z, Z_FINISH);
        const uint64_t raus = z.total_out;
        inflateEnd(&z);
        if (ergebnis != Z_STREAM_END || raus != e.groesse)
            kaputt("seine gepackte Größe reicht über seine Daten hinaus, und diese sind unvollständig");
    } else {
        // Only stored and deflated data can be decoded without libzip.
        kaputt("seine Daten reichen über ihr Ende hinaus");
    }
    // The result must match the directory's CRC, since this path skips libzip's own check.
    if (crc32(0L, reinterpret_cast<const Bytef*>(r.data()), static_cast<uInt>(r.size())) != e.crc)
        kaputt("seine gepackte Größe reicht über seine Daten hinaus, und diese passen nicht zu ihrer Prüfsumme");
    return r;
}

namespace {

// Bytes of the package handed to libzip as an entry's data, already compressed as they are.
struct Rohdaten {
    // Points into `roh_`, which must stay unchanged until the new archive is closed.
    const char* daten;
    // `stelle` is the read position within `laenge` bytes.
    uint64_t laenge, stelle = 0;
    // The answer to libzip's stat command, filled in by `Unberuehrt`.
    zip_stat_t st;
    zip_error_t fehler;
};

// libzip's callback for a `Rohdaten` source. `ud` is the `Rohdaten` passed when the source was
// created.
zip_int64_t RohLesen(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* q = static_cast<Rohdaten*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Opening rewinds, so the source can be read more than once.
            q->stelle = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Gives what is left when less than `len` remains, and 0 once the end is reached,
            // which ends libzip's reading.
            const uint64_t n = std::min<uint64_t>(len, q->laenge - q->stelle);
            std::memcpy(data, q->daten + q->stelle, n);
            q->stelle += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT:
            // libzip's buffer must hold a whole stat structure.
            if (len < sizeof(zip_stat_t)) return -1;
            std::memcpy(data, &q->st, sizeof(zip_stat_t));
            return sizeof(zip_stat_t);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&q->fehler, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&q->fehler);
            // The source owns `q` after creation, and this command is where it is released.
            delete q;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands answered above; -1 ends the list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&q->fehler, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

// Gives a source of the entry's compressed bytes for `zo`. Returns null with `warum` set when the
// entry cannot be copied. A null result with `warum` empty is a libzip failure, which the caller
// reports.
zip_source_t* Paket::Unberuehrt(zip_t* zo, const Eintrag& e, std::string& warum) const {
    // Where the sizes fit, libzip copies the entry itself.
    if (e.lokal == UINT64_MAX) return zip_source_zip(zo, za_, e.index, ZIP_FL_COMPRESSED, 0, -1);
    const std::string& z = roh_;
    auto unkopierbar = [&](const std::string& grund) -> zip_source_t* {
        warum = "der Teil " + e.name + " der Vorlage lässt sich nicht übernehmen: " + grund;
        return nullptr;
    };
    // Copying needs no more than where the data start: a header with a damaged signature that
    // still says where they are is copied (libzip does not look at the signature either).
    if (e.lokal + 30 > verzeichnis_) return unkopierbar("sein Kopf fehlt");
    const uint64_t daten = e.lokal + 30 + Wert(z, e.lokal + 26, 2) + Wert(z, e.lokal + 28, 2);
    const uint64_t grenze = DatenGrenze(e);
    // Data starting past their bound cannot be copied.
    if (daten > grenze) return unkopierbar("sein Kopf reicht über seine Daten hinaus");
    // When the compressed size fits before the next header, libzip copies the entry itself.
    if (e.gepackt <= grenze - daten) return zip_source_zip(zo, za_, e.index, ZIP_FL_COMPRESSED, 0, -1);
    // Sizes that run past its data: the bytes that are there, without a data descriptor after them.
    uint64_t laenge = grenze - daten;
    // With flag bit 3 set, a 16-byte data descriptor may follow the data. If the last 16 available
    // bytes start with its signature, they are left out. For example, 1016 bytes available leave
    // 1000.
    if ((Wert(z, e.lokal + 6, 2) & 8u) && laenge >= 16 && z.compare(daten + laenge - 16, 4, "PK\x07\x08") == 0) laenge -= 16;
    // Owned by the source once it is created, and deleted by the callback's free command.
    auto* q = new Rohdaten{z.data() + daten, laenge, 0, {}, {}};
    zip_error_init(&q->fehler);
    zip_stat_init(&q->st);
    q->st.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | (e.mtime ? ZIP_STAT_MTIME : 0);
    q->st.comp_method = static_cast<uint16_t>(e.methode);
    q->st.comp_size = laenge;
    // Stored data are their own content, so the size equals the copied length; otherwise the
    // directory's uncompressed size is given.
    q->st.size = e.methode == ZIP_CM_STORE ? laenge : e.groesse;
    q->st.crc = e.crc;
    q->st.mtime = e.mtime;
    zip_source_t* s = zip_source_function(zo, RohLesen, q);
    // When no source was made, no free command will come, so `q` is released here.
    if (!s) {
        zip_error_fini(&q->fehler);
        delete q;
    }
    return s;
}

// Returns what `DateiErsetzen` reports. `vorDemUmbenennen` is passed straight on to it.
Ersetzt Paket::Schreiben(const std::filesystem::path& ziel, const std::map<std::string, std::string>& neu,
                         const std::function<void()>& vorDemUmbenennen) {
    // Build the archive in memory first: nothing touches the disk before it is complete.
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* aus = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!aus) {
        std::string t = ZipText(&err);
        zip_error_fini(&err);
        ZugriffsFehler(ziel, t);
    }
    // The extra reference keeps `aus` alive after `zip_close`, so the finished bytes can be read
    // from it. `ausHalter` drops that reference on every way out.
    zip_source_keep(aus);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> ausHalter(aus, zip_source_free);
    // Truncation starts an empty archive in the memory buffer.
    zip_t* zo = zip_open_from_source(aus, ZIP_TRUNCATE, &err);
    if (!zo) {
        std::string t = ZipText(&err);
        zip_error_fini(&err);
        ZugriffsFehler(ziel, t);
    }
    zip_error_fini(&err);
    // Discards the unfinished archive and reports libzip's current error together with `was`.
    auto scheitern = [&](const std::string& was) {
        std::string t = ZipText(zip_get_error(zo));
        zip_discard(zo);
        ZugriffsFehler(ziel, was + ": " + t);
    };
    // The time for added parts, and for replaced parts that had no time of their own.
    std::time_t jetzt = std::time(nullptr);
    auto hinzu = [&](const std::string& name, zip_source_t* s, bool komprimieren, std::time_t mtime, bool gespeichert = false) {
        if (!s) scheitern(name);
        // Overwrite means that a later entry with an existing name replaces the earlier one rather
        // than failing.
        zip_int64_t i = zip_file_add(zo, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            // After a failed add the caller still owns the source, so it is freed here.
            zip_source_free(s);
            scheitern(name);
        }
        auto idx = static_cast<zip_uint64_t>(i);
        if (komprimieren && zip_set_file_compression(zo, idx, ZIP_CM_DEFLATE, 0) != 0) scheitern(name);
        // A stored entry stays stored (its raw bytes are its data).
        if (gespeichert && zip_set_file_compression(zo, idx, ZIP_CM_STORE, 0) != 0) scheitern(name);
        // A time of 0 leaves the entry's time as the source gives it.
        if (mtime && zip_file_set_mtime(zo, idx, mtime, 0) != 0) scheitern(name);
    };
    // Entries keep their original order; replaced parts stay in their old place.
    for (const auto& e : eintraege_) {
        auto it = neu.find(e.name);
        if (it != neu.end()) {
            // The buffer refers to `neu`'s text without copying it, so `neu` must not change
            // before `zip_close`.
            hinzu(e.name, zip_source_buffer(zo, it->second.data(), it->second.size(), 0), true, e.mtime ? e.mtime : jetzt);
        } else {
            // Untouched: the compressed bytes as they were.
            std::string warum;
            zip_source_t* s = Unberuehrt(zo, e, warum);
            // Null with an empty reason is a libzip failure; `hinzu` reports it through
            // `scheitern` with libzip's error.
            if (!s && !warum.empty()) {
                zip_discard(zo);
                ZugriffsFehler(ziel, warum);
            }
            // Untouched parts are not recompressed, so stored parts are kept stored.
            hinzu(e.name, s, false, 0, e.methode == ZIP_CM_STORE);
        }
    }
    // Names not yet in the package are appended after all existing entries, in the map's sorted
    // order.
    for (const auto& [name, inhalt] : neu) {
        bool bekannt = false;
        for (const auto& e : eintraege_) bekannt = bekannt || e.name == name;
        if (!bekannt) hinzu(name, zip_source_buffer(zo, inhalt.data(), inhalt.size(), 0), true, jetzt);
    }
    // The archive is only written into `aus` here, so every source above must still be valid at
    // this point.
    if (zip_close(zo) != 0) scheitern("Archiv");

    // Taken out in one read into a text of its size.
    zip_stat_t groesse;
    zip_stat_init(&groesse);
    // The stat gives the finished size, so the text can be allocated once.
    if (zip_source_stat(aus, &groesse) != 0 || !(groesse.valid & ZIP_STAT_SIZE) || zip_source_open(aus) != 0)
        ZugriffsFehler(ziel, "Archiv im Speicher");
    std::string bytes(static_cast<size_t>(groesse.size), '\0');
    size_t gelesen = 0;
    while (gelesen < bytes.size()) {
        zip_int64_t n = zip_source_read(aus, bytes.data() + gelesen, bytes.size() - gelesen);
        // Ending before the stated size, or a read error, is a failure.
        if (n <= 0) {
            zip_source_close(aus);
            ZugriffsFehler(ziel, "Archiv im Speicher");
        }
        gelesen += static_cast<size_t>(n);
    }
    zip_source_close(aus);

    Ersetzt ersetzt;
    try {
        ersetzt = DateiErsetzen(ziel, bytes, true, vorDemUmbenennen);
    } catch (const std::system_error& e) {
        ZugriffsFehler(ziel, e.code().value());
    }

    // The written file is now the package the document stands on.
    Schliessen();
    roh_ = std::move(bytes);
    quelle_ = ziel;
    AusPuffer(ziel.string());
    return ersetzt;
}

}  // namespace flavo::word::detail

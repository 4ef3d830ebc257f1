// The .xls reader: the compound file is opened with libgsf, the workbook stream's records (Excel
// 5/95 and 97-2003, and the bare record stream of an Excel 3 or 4 worksheet) are read here; a
// compound file that holds an encrypted .xlsx package hands it on, decrypted, to the .xlsx
// reader. Every record is bounds-checked before it is read and nothing is allocated for a size
// the stream cannot hold. Damage to the file's structure (the compound file, the stream, the
// globals, a sheet's record chain) refuses the workbook, a sheet entry that points outside the
// sheets refuses its sheet; what cannot be read of a single cell goes to the workbook's messages
// and the cell reads as empty.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::excel::detail {

namespace {

// ---- record types ----

namespace satz {
constexpr uint16_t Formel = 0x0006;
// The formula records of Excel 3 and 4, which a few writers put into newer workbooks.
constexpr uint16_t Formel3 = 0x0206, Formel4 = 0x0406;
constexpr uint16_t Ende = 0x000A;
constexpr uint16_t Datumssystem = 0x0022;
constexpr uint16_t Kennwort = 0x002F;
constexpr uint16_t Fortsetzung = 0x003C;
constexpr uint16_t Fenster = 0x003D;
constexpr uint16_t Codeseite = 0x0042;
constexpr uint16_t Blatt = 0x0085;
constexpr uint16_t MehrereRk = 0x00BD;
constexpr uint16_t MehrereLeer = 0x00BE;
constexpr uint16_t FormatText = 0x00D6;  // a text with formatted runs
constexpr uint16_t Zellformat = 0x00E0;
constexpr uint16_t Zeichenfolgen = 0x00FC;
constexpr uint16_t TextVerweis = 0x00FD;
constexpr uint16_t Leer = 0x0201;
constexpr uint16_t Zahl = 0x0203;
constexpr uint16_t Text = 0x0204;
constexpr uint16_t WahrOderFehler = 0x0205;
constexpr uint16_t FormelText = 0x0207;
constexpr uint16_t Rk = 0x027E;
constexpr uint16_t Anfang = 0x0809;
constexpr uint16_t Zahlenformat = 0x041E;
// The start records of Excel 2, 3 and 4.
constexpr uint16_t AnfangAlt2 = 0x0009, AnfangAlt3 = 0x0209, AnfangAlt4 = 0x0409;
// The number format and cell format records of Excel 3 and 4 (Zahlenformat is Excel 4's, too).
constexpr uint16_t Zahlenformat3 = 0x001E, Zellformat3 = 0x0243, Zellformat4 = 0x0443;
// Cell records of Excel 2 (integer, number, text, boolean), which are not read.
constexpr uint16_t AlteZellen[] = {0x0002, 0x0003, 0x0004, 0x0005};
}  // namespace satz

double F64(std::string_view d, size_t o) {
    uint64_t bits = static_cast<uint64_t>(U32(d, o)) | (static_cast<uint64_t>(U32(d, o + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct Satz {
    uint16_t typ = 0;
    std::string_view daten;
};

// The records of a stream from an offset on, each one's length checked against the stream.
class Sätze {
public:
    Sätze(std::string_view strom, size_t ab) : s_(strom), o_(ab) {}
    // False at the stream's end; a record that runs past the end is damage.
    bool Nächster(Satz& r) {
        if (o_ >= s_.size()) return false;
        if (s_.size() - o_ < 4) Beschädigt("Die Arbeitsmappe ist unvollständig.");
        r.typ = U16(s_, o_);
        size_t länge = U16(s_, o_ + 2);
        if (s_.size() - o_ - 4 < länge) Beschädigt("Die Arbeitsmappe ist unvollständig.");
        r.daten = s_.substr(o_ + 4, länge);
        o_ += 4 + länge;
        return true;
    }
    // The record after the current one, without moving on; false at the end or when incomplete.
    bool Folgender(uint16_t& typ) const {
        if (o_ >= s_.size() || s_.size() - o_ < 4) return false;
        typ = U16(s_, o_);
        return true;
    }
    size_t Stelle() const { return o_; }

private:
    std::string_view s_;
    size_t o_;
};

// ---- text ----

// UTF-16 code units as UTF-8; a lone surrogate becomes U+FFFD.
class Utf16 {
public:
    explicit Utf16(std::string& ziel) : z_(ziel) {}
    ~Utf16() {
        if (hoch_) Utf8Anhängen(z_, 0xFFFD);
    }
    void operator()(uint16_t e) {
        if (hoch_) {
            if (e >= 0xDC00 && e < 0xE000) {
                Utf8Anhängen(z_, 0x10000 + ((static_cast<uint32_t>(hoch_) - 0xD800) << 10) + (e - 0xDC00u));
                hoch_ = 0;
                return;
            }
            Utf8Anhängen(z_, 0xFFFD);
            hoch_ = 0;
        }
        if (e >= 0xD800 && e < 0xDC00) hoch_ = e;
        else if (e >= 0xDC00 && e < 0xE000) Utf8Anhängen(z_, 0xFFFD);
        else Utf8Anhängen(z_, e);
    }
    Utf16(const Utf16&) = delete;
    Utf16& operator=(const Utf16&) = delete;

private:
    std::string& z_;
    uint16_t hoch_ = 0;
};

// The 8-bit texts of Excel 5/95 in the workbook's code page.
class Codeseite {
public:
    void Setzen(uint16_t seite) {
        mehrbytig_ = seite == 932 || seite == 936 || seite == 949 || seite == 950 || seite == 1361;
        name_ = Name(seite);
        tabelle_.reset();
    }

    std::string Text(std::string_view bytes) {
        if (mehrbytig_) {
            gsize n = 0;
            gchar* t = g_convert_with_fallback(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name_.c_str(),
                                               "?", nullptr, &n, nullptr);
            if (t) {
                std::string r(t, n);
                g_free(t);
                return r;
            }
        }
        if (!tabelle_) TabelleAnlegen();
        std::string r;
        r.reserve(bytes.size());
        for (unsigned char b : bytes) {
            if (b < 0x80) r += static_cast<char>(b);
            else r += (*tabelle_)[b - 0x80];
        }
        return r;
    }

private:
    static std::string Name(uint16_t seite) {
        switch (seite) {
            case 367: return "ASCII";
            case 10000:
            case 32768: return "MACINTOSH";
            case 32769: return "CP1252";
            case 1200: return "CP1252";  // no 8-bit texts in such a workbook
            default: return "CP" + std::to_string(seite);
        }
    }

    // One byte at a time: every code page here is single-byte. A byte the code page does not
    // define becomes U+FFFD; an unknown code page is read as Windows Western.
    void TabelleAnlegen() {
        tabelle_ = std::make_unique<std::array<std::string, 128>>();
        std::string name = name_;
        for (int versuch = 0; versuch < 2; ++versuch) {
            GIConv probe = g_iconv_open("UTF-8", name.c_str());
            if (probe != reinterpret_cast<GIConv>(-1)) {
                g_iconv_close(probe);
                break;
            }
            name = "CP1252";
        }
        for (int b = 0x80; b < 0x100; ++b) {
            char c = static_cast<char>(b);
            gsize n = 0;
            gchar* t = g_convert(&c, 1, "UTF-8", name.c_str(), nullptr, &n, nullptr);
            std::string& z = (*tabelle_)[static_cast<size_t>(b - 0x80)];
            if (t) {
                z.assign(t, n);
                g_free(t);
            } else {
                Utf8Anhängen(z, 0xFFFD);
            }
        }
    }

    bool mehrbytig_ = false;
    std::string name_ = "CP1252";
    std::unique_ptr<std::array<std::string, 128>> tabelle_;
};

// A record and the CONTINUE records after it, read as one run of bytes that knows where each
// record ends: a text's characters that go on in the next record start there with a fresh
// flag byte telling whether they are one or two bytes wide.
class Stücke {
public:
    explicit Stücke(std::vector<std::string_view> teile) : t_(std::move(teile)) {}

    bool Ende() {
        Weiter();
        return i_ >= t_.size();
    }

    // A few bytes of a header or a length, which may span records.
    bool Bytes(size_t n, unsigned char* aus) {
        for (size_t k = 0; k < n; ++k) {
            Weiter();
            if (i_ >= t_.size()) return false;
            aus[k] = static_cast<unsigned char>(t_[i_][o_++]);
        }
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(1, &v); }
    bool U16(uint16_t& v) {
        unsigned char b[2];
        if (!Bytes(2, b)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v) {
        unsigned char b[4];
        if (!Bytes(4, b)) return false;
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

    // Skips n bytes (formatted runs, phonetic text); false when the records end first.
    bool Überspringen(uint64_t n) {
        while (n > 0) {
            Weiter();
            if (i_ >= t_.size()) return false;
            size_t k = static_cast<size_t>(std::min<uint64_t>(n, t_[i_].size() - o_));
            o_ += k;
            n -= k;
        }
        return true;
    }

    // `anzahl` characters, the first of them `breit` (two bytes each) or not.
    bool Zeichen(size_t anzahl, bool breit, std::string& aus) {
        Utf16 utf(aus);
        while (anzahl > 0) {
            if (i_ < t_.size() && o_ >= t_[i_].size()) {
                // The characters go on in the next record, behind a flag byte of their own.
                ++i_;
                o_ = 0;
                uint8_t flags;
                if (i_ >= t_.size() || !U8(flags)) return false;
                breit = flags & 1;
                continue;
            }
            if (i_ >= t_.size()) return false;
            size_t frei = t_[i_].size() - o_;
            size_t k = std::min(anzahl, breit ? frei / 2 : frei);
            if (k == 0) return false;  // half a wide character at a record's end
            const char* p = t_[i_].data() + o_;
            for (size_t j = 0; j < k; ++j) {
                if (breit)
                    utf(static_cast<uint16_t>(static_cast<unsigned char>(p[2 * j]) |
                                              (static_cast<unsigned char>(p[2 * j + 1]) << 8)));
                else
                    utf(static_cast<unsigned char>(p[j]));
            }
            o_ += breit ? 2 * k : k;
            anzahl -= k;
        }
        return true;
    }

    size_t Größe() const {
        size_t n = 0;
        for (auto t : t_) n += t.size();
        return n;
    }

private:
    void Weiter() {
        while (i_ < t_.size() && o_ >= t_[i_].size()) {
            ++i_;
            o_ = 0;
        }
    }
    std::vector<std::string_view> t_;
    size_t i_ = 0;
    size_t o_ = 0;
};

// A text of the 97-2003 format: character count (one or two bytes), flags, optional run and
// phonetic sizes, characters, then the runs and the phonetic text, which are skipped.
bool UnicodeText(Stücke& s, bool kurzeLänge, std::string& aus) {
    uint16_t anzahl = 0;
    if (kurzeLänge) {
        uint8_t n;
        if (!s.U8(n)) return false;
        anzahl = n;
    } else if (!s.U16(anzahl)) {
        return false;
    }
    uint8_t flags;
    if (!s.U8(flags)) return false;
    uint16_t läufe = 0;
    uint32_t phonetik = 0;
    if ((flags & 0x08) && !s.U16(läufe)) return false;
    if ((flags & 0x04) && !s.U32(phonetik)) return false;
    if (!s.Zeichen(anzahl, flags & 1, aus)) return false;
    return s.Überspringen(4ull * läufe) && s.Überspringen(phonetik);
}

// A text of Excel 5/95 as stored, its length in the one or two bytes at `o`; false when the
// record ends first.
bool AchtBitText(std::string_view d, size_t o, bool zweiBytes, std::string& roh) {
    size_t kopf = zweiBytes ? 2 : 1;
    if (d.size() < o + kopf) return false;
    size_t n = zweiBytes ? U16(d, o) : static_cast<unsigned char>(d[o]);
    if (d.size() - o - kopf < n) return false;
    roh.assign(d.substr(o + kopf, n));
    return true;
}

// ---- the compound file ----

// libgsf reads the directory of a compound file recursively, entry by entry along the sibling
// and child links, sorts each storage's entries by inserting them one at a time, and keeps no
// hold on an entry that stands beside the root. Before it sees a file, the directory is walked
// here without recursion: more entries than MaxEinträge, an entry beside the root, or an entry
// reached twice refuses the file.
constexpr size_t MaxEinträge = 4096;
constexpr uint32_t KetteEnde = 0xFFFFFFFEu, KeinEintrag = 0xFFFFFFFFu;

void VerzeichnisPrüfen(std::string_view d) {
    auto kaputt = [] { Beschädigt("Der Kopf oder das Verzeichnis der Verbunddatei ist beschädigt."); };
    if (d.size() < 512) kaputt();
    uint16_t shift = U16(d, 0x1E);
    if (shift != 9 && shift != 12) kaputt();
    const size_t sektor = size_t{1} << shift;
    const size_t sektoren = d.size() / sektor;  // an upper bound for every count and index
    auto versatz = [&](uint32_t s) {
        size_t o = (static_cast<size_t>(s) + 1) * sektor;
        if (s >= sektoren || o + sektor > d.size()) kaputt();
        return o;
    };
    // The sectors of the allocation table: 109 in the header, the rest in a chain of their own.
    uint32_t fatSektoren = U32(d, 0x2C);
    if (fatSektoren > sektoren) kaputt();
    std::vector<uint32_t> fat;
    for (size_t i = 0; i < 109 && fat.size() < fatSektoren; ++i) fat.push_back(U32(d, 0x4C + 4 * i));
    uint32_t weiter = U32(d, 0x44);
    for (size_t schritte = 0; fat.size() < fatSektoren && weiter != KetteEnde && weiter != KeinEintrag; ++schritte) {
        if (schritte > sektoren) kaputt();
        size_t o = versatz(weiter);
        for (size_t i = 0; i + 1 < sektor / 4 && fat.size() < fatSektoren; ++i) fat.push_back(U32(d, o + 4 * i));
        weiter = U32(d, o + sektor - 4);
    }
    auto nächster = [&](uint32_t s) {
        size_t proSektor = sektor / 4;
        if (s / proSektor >= fat.size()) kaputt();
        return U32(d, versatz(fat[s / proSektor]) + 4 * (s % proSektor));
    };
    // The directory's sectors.
    std::vector<uint32_t> kette;
    const size_t proSektor = sektor / 128;
    for (uint32_t s = U32(d, 0x30); s != KetteEnde; s = nächster(s)) {
        if (kette.size() * proSektor >= MaxEinträge) kaputt();
        versatz(s);
        kette.push_back(s);
    }
    const size_t einträge = kette.size() * proSektor;
    if (einträge == 0) kaputt();
    auto eintrag = [&](uint32_t e) { return versatz(kette[e / proSektor]) + 128 * (e % proSektor); };
    // The root has no siblings; every other entry is reached once.
    if (U32(d, eintrag(0) + 0x44) != KeinEintrag || U32(d, eintrag(0) + 0x48) != KeinEintrag) kaputt();
    std::vector<bool> gesehen(einträge, false);
    gesehen[0] = true;
    std::vector<uint32_t> offen{U32(d, eintrag(0) + 0x4C)};
    while (!offen.empty()) {
        uint32_t e = offen.back();
        offen.pop_back();
        if (e >= einträge) continue;  // libgsf passes over such links
        size_t o = eintrag(e);
        uint8_t typ = static_cast<uint8_t>(d[o + 0x42]);
        if (typ != 1 && typ != 2 && typ != 5) continue;
        if (gesehen[e]) kaputt();
        gesehen[e] = true;
        for (size_t feld : {size_t{0x44}, size_t{0x48}})
            if (U32(d, o + feld) != e) offen.push_back(U32(d, o + feld));
        if (typ != 2) offen.push_back(U32(d, o + 0x4C));
    }
}

struct GObjekt {
    explicit GObjekt(gpointer p = nullptr) : p_(p) {}
    ~GObjekt() {
        if (p_) g_object_unref(p_);
    }
    GObjekt(const GObjekt&) = delete;
    GObjekt& operator=(const GObjekt&) = delete;
    gpointer p_;
};

// A stream of the compound file, whole; one larger than the file would repeat its sectors.
std::string StromLesen(GsfInfile* w, int index, std::string_view datei) {
    GObjekt strom(gsf_infile_child_by_index(w, index));
    if (!strom.p_) Beschädigt("Der Datenstrom der Arbeitsmappe ist nicht lesbar.");
    gsf_off_t größe = gsf_input_size(GSF_INPUT(strom.p_));
    if (größe <= 0 || static_cast<uint64_t>(größe) > datei.size())
        Beschädigt("Der Datenstrom der Arbeitsmappe ist beschädigt.");
    std::string daten(static_cast<size_t>(größe), '\0');
    if (!gsf_input_read(GSF_INPUT(strom.p_), static_cast<size_t>(größe), reinterpret_cast<guint8*>(daten.data())))
        Beschädigt("Der Datenstrom der Arbeitsmappe ist unvollständig.");
    return daten;
}

// What a compound file holds: the workbook stream ("Workbook" of 97-2003, else "Book" of 5/95,
// in any letter case) and whether it is the older one, or an encrypted .xlsx package.
struct Verbundinhalt {
    std::string strom;
    bool alt = false;
    std::string info, paket;  // EncryptionInfo and EncryptedPackage, when there is no workbook stream
};

Verbundinhalt VerbundLesen(std::string_view datei) {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        gsf_init();
        // What the library finds amiss in a damaged file comes back as our refusal; its own
        // warnings would only clutter the host's error output.
        for (const char* bereich : {"libgsf", "libgsf:msole"})
            g_log_set_handler(
                bereich, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    VerzeichnisPrüfen(datei);
    GObjekt eingabe(gsf_input_memory_new(reinterpret_cast<const guint8*>(datei.data()),
                                         static_cast<gsf_off_t>(datei.size()), FALSE));
    if (!eingabe.p_) Beschädigt("Die Datei ist nicht lesbar.");
    GError* fehler = nullptr;
    GObjekt wurzel(gsf_infile_msole_new(GSF_INPUT(eingabe.p_), &fehler));
    // libgsf's own words, in English, only as a detail behind ours.
    const std::string detail = Bibliothekstext(fehler ? fehler->message : nullptr);
    if (fehler) g_error_free(fehler);
    if (!wurzel.p_)
        Beschädigt("Der Kopf oder das Verzeichnis der Verbunddatei ist beschädigt" +
                   (detail.empty() ? std::string() : " (libgsf: " + detail + ")") + ".");
    GsfInfile* w = GSF_INFILE(wurzel.p_);
    Verbundinhalt r;
    int gefunden = -1, info = -1, paket = -1;
    int kinder = gsf_infile_num_children(w);
    for (int i = 0; i < kinder; ++i) {
        const char* name = gsf_infile_name_by_index(w, i);
        if (!name) continue;
        if (GleichOhneGroß(name, "Workbook")) {
            gefunden = i;
            r.alt = false;
            break;
        }
        if (gefunden < 0 && GleichOhneGroß(name, "Book")) {
            gefunden = i;
            r.alt = true;
        }
        if (GleichOhneGroß(name, "EncryptionInfo")) info = i;
        if (GleichOhneGroß(name, "EncryptedPackage")) paket = i;
    }
    if (gefunden >= 0) {
        r.strom = StromLesen(w, gefunden, datei);
    } else if (info >= 0 && paket >= 0) {
        r.info = StromLesen(w, info, datei);
        r.paket = StromLesen(w, paket, datei);
    } else {
        Beschädigt("Die Datei enthält keine Arbeitsmappe.");
    }
    return r;
}

// ---- the workbook ----

struct Blattsatz {
    uint32_t versatz = 0;
    uint8_t art = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    std::string rohName;
    bool nameUtf8 = false;  // rohName is no text of the workbook's code page
};

bool IstAnfang(uint16_t typ) { return typ == satz::Anfang || typ == satz::AnfangAlt3 || typ == satz::AnfangAlt4; }

class Leser {
public:
    // `blattName`: the name of the one sheet of an Excel 3 or 4 file, which stores none.
    Leser(std::string& strom, bool biff5, std::string blattName = {})
        : strom_(strom), s_(strom), biff5_(biff5), altName_(std::move(blattName)) {}

    // `gehalten`: the bytes of the file and its copies held while the cells are read, counted
    // against the budget until the cells are complete.
    std::unique_ptr<Mappe> Lesen(uint64_t gehalten) {
        auto mappe = std::make_unique<Mappe>();
        m_ = mappe.get();
        m_->konto.Belegen(gehalten);
        m_->maxZeilen = 65536;
        m_->maxSpalten = 256;
        size_t ende = Globale();
        // Valid sheets are disjoint stretches of the stream: reading more than the stream holds
        // means that sheet records point into each other.
        size_t gelesen = ende;
        // A worksheet whose entry points outside the sheets' part of the stream is refused alone;
        // only when no worksheet is left is the workbook refused, for the first one's reason.
        std::string ersterSchaden;
        bool einesGelesen = false;
        for (size_t i = 0; i < blätter_.size(); ++i) {
            const Blattsatz& b = blätter_[i];
            Blattinfo info;
            info.name = biff5_ && !b.nameUtf8 ? codeseite_.Text(b.rohName) : b.rohName;
            if (b.art != 0) info.art = Blattart::Diagramm;
            Zellen& zellen = m_->BlattAnfügen(info);
            if (b.art != 0) continue;
            if (std::string schaden = Fehlverweis(b, ende, info.name); !schaden.empty()) {
                m_->blätter.back().schaden = schaden;
                m_->Melden("Blatt '" + info.name + "': " + schaden);
                if (ersterSchaden.empty()) ersterSchaden = schaden;
                continue;
            }
            gelesen += Blatt(i, info.name, zellen);
            einesGelesen = true;
            if (gelesen > s_.size()) Beschädigt("Die Blätter der Arbeitsmappe überlagern einander.");
        }
        if (!einesGelesen && !ersterSchaden.empty()) Beschädigt(ersterSchaden);
        m_->konto.Freigeben(gehalten);
        return mappe;
    }

private:
    // The workbook globals up to their end record; returns where they end.
    size_t Globale() {
        Sätze sätze(s_, 0);
        Satz r;
        if (!sätze.Nächster(r)) Beschädigt("Die Datei enthält keine Arbeitsmappe.");
        if (r.typ == satz::AnfangAlt2) Beschädigt("Arbeitsmappen von Excel 2 werden nicht gelesen.");
        if (r.typ == satz::AnfangAlt3 || r.typ == satz::AnfangAlt4) return AltesBlatt(r, sätze);
        if (r.typ != satz::Anfang || r.daten.size() < 4) Beschädigt("Die Datei enthält keine Arbeitsmappe.");
        uint16_t version = U16(r.daten, 0), art = U16(r.daten, 2);
        if (version == 0x0600) biff5_ = false;
        else if (version == 0x0500) biff5_ = true;
        if (art != 0x0005) Beschädigt("Die Datei enthält keine Arbeitsmappe.");

        std::map<uint16_t, std::string> formate;  // own number formats, raw text
        std::vector<uint16_t> xfFormate;
        bool fenster = false, entschlüsselt = false;
        for (;;) {
            if (!sätze.Nächster(r)) Beschädigt("Die Arbeitsmappe ist unvollständig.");
            const std::string_view d = r.daten;
            if (Einstellung(r, sätze.Stelle(), entschlüsselt)) continue;
            switch (r.typ) {
                case satz::Ende:
                    DatumsformateFestlegen(formate, xfFormate, DatumsFormatNummer);
                    return sätze.Stelle();
                case satz::Fenster:
                    if (d.size() >= 12 && !fenster) {  // the first window is the workbook's
                        m_->aktiv = U16(d, 10);
                        fenster = true;
                    }
                    break;
                case satz::Blatt: {
                    if (d.size() < 7) Beschädigt("Ein Blatteintrag der Arbeitsmappe ist beschädigt.");
                    Blattsatz b;
                    b.versatz = U32(d, 0);
                    b.art = static_cast<uint8_t>(d[5]);
                    Stücke name({d.substr(6)});
                    bool gut = biff5_ ? AchtBitText(d, 6, false, b.rohName) : UnicodeText(name, true, b.rohName);
                    if (!gut) Beschädigt("Ein Blattname der Arbeitsmappe ist beschädigt.");
                    blätter_.push_back(std::move(b));
                    break;
                }
                case satz::Zahlenformat: {
                    if (d.size() < 3) break;
                    std::string text;
                    Stücke s({d.substr(2)});
                    bool gut = biff5_ ? AchtBitText(d, 2, false, text) : UnicodeText(s, false, text);
                    if (gut) formate[U16(d, 0)] = std::move(text);
                    else m_->Melden("Ein Zahlenformat ist nicht lesbar; seine Zellen werden als Zahlen gelesen.");
                    break;
                }
                case satz::Zellformat:
                    if (d.size() >= 4) xfFormate.push_back(U16(d, 2));
                    break;
                case satz::Zeichenfolgen:
                    Zeichenfolgen(d, sätze);
                    break;
                default:
                    break;
            }
        }
    }

    // The records of the workbook's settings that every version has before its cells: the
    // encryption (what follows `stelle` is encrypted; only the default password opens it), the
    // code page and the date system. False for any other record.
    bool Einstellung(const Satz& r, size_t stelle, bool& entschlüsselt) {
        const std::string_view d = r.daten;
        switch (r.typ) {
            case satz::Kennwort:
                if (entschlüsselt) Beschädigt("Die Arbeitsmappe ist zweimal verschlüsselt.");
                XlsEntschlüsseln(strom_, d, stelle, biff5_);
                entschlüsselt = true;
                return true;
            case satz::Codeseite:
                if (d.size() >= 2) codeseite_.Setzen(U16(d, 0));
                return true;
            case satz::Datumssystem:
                if (d.size() >= 2) system1904_ = U16(d, 0) == 1;
                return true;
            default:
                return false;
        }
    }

    // Which cell formats show dates: by their number format's code, else by the built-in
    // format's number.
    void DatumsformateFestlegen(const std::map<uint16_t, std::string>& formate, const std::vector<uint16_t>& xfFormate,
                                bool (*eingebaut)(int)) {
        for (uint16_t f : xfFormate) {
            auto it = formate.find(f);
            bool datum = f != 0 && (it != formate.end() ? DatumsFormat(biff5_ ? codeseite_.Text(it->second) : it->second)
                                                        : eingebaut(f));
            xfDatum_.push_back(datum);
        }
    }

    // An Excel 3 or 4 file: one sheet, which is the whole stream, its formats among its own
    // records before the cells. Returns 0, where the sheet starts; there are no globals.
    size_t AltesBlatt(const Satz& anfang, Sätze sätze) {
        if (anfang.daten.size() < 4) Beschädigt("Die Datei enthält keine Arbeitsmappe.");
        const bool excel4 = anfang.typ == satz::AnfangAlt4;
        biff5_ = true;  // texts of 8-bit characters, as in Excel 5/95
        Blattsatz b;
        b.rohName = altName_.empty() ? "Tabelle1" : altName_;
        b.nameUtf8 = true;
        switch (U16(anfang.daten, 2)) {
            case 0x0010: break;  // a worksheet
            case 0x0020: case 0x0040: b.art = 2; break;  // a chart, a macro sheet
            case 0x0100: Beschädigt("Arbeitsmappen von Excel 4 mit mehreren Blättern werden nicht gelesen.");
            default: Beschädigt("Die Datei enthält keine Arbeitsmappe.");
        }
        std::map<uint16_t, std::string> formate;  // in the order of their records
        std::vector<uint16_t> xfFormate;
        bool entschlüsselt = false;
        Satz r;
        for (int tiefe = 1; tiefe > 0;) {
            if (!sätze.Nächster(r)) Beschädigt("Die Arbeitsmappe ist unvollständig.");
            const std::string_view d = r.daten;
            if (IstAnfang(r.typ)) ++tiefe;
            else if (r.typ == satz::Ende) --tiefe;
            else if (tiefe > 1) continue;
            if (Einstellung(r, sätze.Stelle(), entschlüsselt)) continue;
            switch (r.typ) {
                case satz::Zahlenformat3:
                case satz::Zahlenformat: {
                    // Numbered by their order; Excel 4 puts two unused bytes before the text.
                    std::string text;
                    const uint16_t nummer = static_cast<uint16_t>(formate.size());
                    if (AchtBitText(d, r.typ == satz::Zahlenformat ? 2 : 0, false, text)) formate[nummer] = std::move(text);
                    else m_->Melden("Ein Zahlenformat ist nicht lesbar; seine Zellen werden als Zahlen gelesen.");
                    break;
                }
                case satz::Zellformat3:
                case satz::Zellformat4:
                    if (d.size() >= 2) xfFormate.push_back(static_cast<unsigned char>(d[1]));
                    break;
                default:
                    break;
            }
        }
        // The built-in formats of Excel 3 show dates and times from 12 on, Excel 4's (with two
        // fraction formats before them) from 14 on, as later versions'.
        bool (*excel3)(int) = [](int f) { return f >= 12 && f <= 20; };
        DatumsformateFestlegen(formate, xfFormate, excel4 ? DatumsFormatNummer : excel3);
        blätter_.push_back(std::move(b));
        return 0;
    }

    // A record's CONTINUE records, which follow it directly.
    static std::vector<std::string_view> MitFortsetzungen(std::string_view erste, Sätze& sätze) {
        std::vector<std::string_view> teile{erste};
        uint16_t typ;
        Satz r;
        while (sätze.Folgender(typ) && typ == satz::Fortsetzung && sätze.Nächster(r)) teile.push_back(r.daten);
        return teile;
    }

    // The shared strings. Their declared count is not trusted: the strings are read while the
    // records hold any.
    void Zeichenfolgen(std::string_view d, Sätze& sätze) {
        if (d.size() < 8) {
            m_->Melden("Die gemeinsamen Zeichenfolgen sind nicht lesbar.");
            return;
        }
        uint32_t einzeln = U32(d, 4);
        Stücke s(MitFortsetzungen(d.substr(8), sätze));
        // Each string takes at least three bytes.
        auto& sst = m_->geteilt;
        const size_t platz = std::min<size_t>(einzeln, s.Größe() / 3);
        m_->konto.Belegen(Speicherkonto::Block(platz * sizeof(std::string)));
        sst.reserve(platz);
        while (!s.Ende()) {
            std::string text;
            if (!UnicodeText(s, false, text)) {
                m_->Melden("Die gemeinsamen Zeichenfolgen sind ab der " + std::to_string(sst.size() + 1) +
                           ". nicht lesbar.");
                return;
            }
            m_->konto.Text(text);
            m_->konto.Wachsen(sst);
            sst.push_back(std::move(text));
        }
    }

    // A cell's or a formula's text: 8-bit in the workbook's code page (5/95), or a text of
    // 97-2003, perhaps going on in CONTINUE records.
    bool ZellText(std::vector<std::string_view> teile, std::string& t) {
        if (biff5_) {
            std::string roh;
            if (!AchtBitText(teile[0], 0, true, roh)) return false;
            t = codeseite_.Text(roh);
            return true;
        }
        Stücke s(std::move(teile));
        return UnicodeText(s, false, t);
    }

    bool IstDatum(uint16_t xf) const { return xf < xfDatum_.size() && xfDatum_[xf]; }

    // Why a sheet's entry does not lead to the sheet, or empty when it does: it must point behind
    // the globals (which end at `ende`), inside the stream, at a start record.
    std::string Fehlverweis(const Blattsatz& b, size_t ende, const std::string& name) const {
        const std::string nicht = "Das Blatt '" + name + "' ist nicht zu finden: sein Eintrag in der Arbeitsmappe zeigt ";
        if (b.versatz < ende) return nicht + "in deren eigene Daten.";
        if (b.versatz >= s_.size()) return nicht + "hinter das Ende der Datei.";
        Sätze sätze(s_, b.versatz);
        Satz r;
        uint16_t typ;
        if (!sätze.Folgender(typ) || !IstAnfang(typ) || !sätze.Nächster(r)) return nicht + "auf keinen Blattanfang.";
        return {};
    }

    // One sheet's cells; returns how many bytes of the stream its records took.
    size_t Blatt(size_t index, const std::string& name, Zellen& zellen) {
        const Blattsatz& b = blätter_[index];
        Sätze sätze(s_, b.versatz);
        Satz r;
        if (!sätze.Nächster(r) || !IstAnfang(r.typ)) Beschädigt("Das Blatt '" + name + "' ist nicht zu finden.");
        static const char* const ErgebnisFehlt = "Das Ergebnis der Formel fehlt; die Zelle wird leer gelesen.";
        int tiefe = 1;  // a chart inside the sheet brings start and end records of its own
        bool formelTextFolgt = false;
        uint32_t formelZeile = 0, formelSpalte = 0;
        // The records count rows and columns from 0, the cells from 1.
        auto z1 = [](uint32_t i) { return static_cast<int32_t>(i) + 1; };
        auto melden = [&](uint32_t zeile, uint32_t spalte, const std::string& was) {
            m_->ZelleMelden(name, z1(zeile), z1(spalte), was);
        };
        auto zahl = [&](uint32_t zeile, uint32_t spalte, uint16_t xf, double v) {
            if (!std::isfinite(v)) {
                melden(zeile, spalte, "Die Zahl ist ungültig; die Zelle wird leer gelesen.");
                return;
            }
            if (IstDatum(xf)) zellen.Datumswert(z1(zeile), z1(spalte), SerienDatum(v, system1904_));
            else zellen.Zahl(z1(zeile), z1(spalte), v);
        };
        auto text = [&](uint32_t zeile, uint32_t spalte, std::string t) { zellen.Text(z1(zeile), z1(spalte), std::move(t)); };
        auto blattMelden = [&](const std::string& was) { m_->Melden("Blatt '" + name + "': " + was); };
        for (;;) {
            if (!sätze.Nächster(r)) Beschädigt("Das Blatt '" + name + "' ist unvollständig.");
            const std::string_view d = r.daten;
            if (IstAnfang(r.typ)) {
                ++tiefe;
                continue;
            }
            if (r.typ == satz::Ende) {
                if (--tiefe == 0) break;
                continue;
            }
            if (tiefe > 1) continue;
            if (formelTextFolgt && r.typ != satz::FormelText && IstZelle(r.typ)) {
                melden(formelZeile, formelSpalte, ErgebnisFehlt);
                formelTextFolgt = false;
            }
            const auto* alt = std::find(std::begin(satz::AlteZellen), std::end(satz::AlteZellen), r.typ);
            if (alt != std::end(satz::AlteZellen)) {
                static const char* const Alt = "Ein Zelleintrag im Format von Excel 2 wird nicht gelesen.";
                if (d.size() >= 4 && U16(d, 2) <= 0xFF) melden(U16(d, 0), U16(d, 2), Alt);
                else blattMelden(Alt);
                continue;
            }
            if (!IstZelle(r.typ) && r.typ != satz::FormelText) continue;
            if (r.typ == satz::FormelText) {
                if (!formelTextFolgt) continue;  // a text without its formula: nothing to place
                formelTextFolgt = false;
                std::string t;
                if (ZellText(MitFortsetzungen(d, sätze), t)) text(formelZeile, formelSpalte, std::move(t));
                else melden(formelZeile, formelSpalte, "Das Ergebnis der Formel ist nicht lesbar.");
                continue;
            }
            if (d.size() < 4) {
                blattMelden("Ein Zelleintrag ist unvollständig.");
                continue;
            }
            uint32_t zeile = U16(d, 0), spalte = U16(d, 2);
            if (spalte > 0xFF) {
                blattMelden("Ein Zelleintrag liegt außerhalb des Blatts (Zeile " + std::to_string(zeile + 1) +
                            ", Spalte " + std::to_string(spalte + 1) + ").");
                continue;
            }
            if (d.size() < MindestLänge(r.typ)) {
                melden(zeile, spalte, "Der Zelleintrag ist unvollständig; die Zelle wird leer gelesen.");
                continue;
            }
            switch (r.typ) {
                case satz::Zahl:
                    zahl(zeile, spalte, U16(d, 4), F64(d, 6));
                    break;
                case satz::Rk:
                    zahl(zeile, spalte, U16(d, 4), RkWert(U32(d, 6)));
                    break;
                case satz::MehrereRk: {
                    // Column of the first cell, six bytes per cell, column of the last cell.
                    if ((d.size() - 6) % 6 != 0) {
                        melden(zeile, spalte, "Der Zelleintrag ist unvollständig; die Zellen werden leer gelesen.");
                        break;
                    }
                    size_t anzahl = (d.size() - 6) / 6;
                    for (size_t k = 0; k < anzahl; ++k) {
                        uint32_t s = spalte + static_cast<uint32_t>(k);
                        if (s > 0xFF) {
                            melden(zeile, 0xFF, "Zellen liegen außerhalb des Blatts.");
                            break;
                        }
                        zahl(zeile, s, U16(d, 4 + 6 * k), RkWert(U32(d, 6 + 6 * k)));
                    }
                    break;
                }
                case satz::TextVerweis: {
                    uint32_t i = U32(d, 6);
                    if (i >= m_->geteilt.size()) melden(zeile, spalte, "Der Text fehlt in den gemeinsamen Zeichenfolgen.");
                    else zellen.Geteilt(z1(zeile), z1(spalte), i);
                    break;
                }
                case satz::Text:
                case satz::FormatText: {
                    // The formatted runs after the text are no part of the value.
                    std::string t;
                    if (ZellText({d.substr(6)}, t)) text(zeile, spalte, std::move(t));
                    else melden(zeile, spalte, "Der Text ist nicht lesbar; die Zelle wird leer gelesen.");
                    break;
                }
                case satz::WahrOderFehler: {
                    if (d[7] != 0) zellen.Fehlerwert(z1(zeile), z1(spalte));
                    else zellen.Wahrheitswert(z1(zeile), z1(spalte), d[6] != 0);
                    break;
                }
                case satz::Leer:
                    zellen.Löschen(z1(zeile), z1(spalte));
                    break;
                case satz::MehrereLeer:
                    for (size_t k = 0; k < (d.size() - 6) / 2 && spalte + k <= 0xFF; ++k)
                        zellen.Löschen(z1(zeile), z1(spalte + static_cast<uint32_t>(k)));
                    break;
                case satz::Formel:
                case satz::Formel3:
                case satz::Formel4: {
                    // The result stands at the same place in the formula records of every version.
                    uint16_t xf = U16(d, 4);
                    if (static_cast<unsigned char>(d[12]) != 0xFF || static_cast<unsigned char>(d[13]) != 0xFF) {
                        zahl(zeile, spalte, xf, F64(d, 6));
                        break;
                    }
                    switch (static_cast<unsigned char>(d[6])) {
                        case 0:  // a text, in the record that follows
                            zellen.Löschen(z1(zeile), z1(spalte));
                            formelTextFolgt = true;
                            formelZeile = zeile;
                            formelSpalte = spalte;
                            continue;
                        case 1: zellen.Wahrheitswert(z1(zeile), z1(spalte), d[8] != 0); break;
                        case 2: zellen.Fehlerwert(z1(zeile), z1(spalte)); break;
                        case 3: zellen.Text(z1(zeile), z1(spalte), std::string()); break;
                        default:
                            melden(zeile, spalte,
                                   "Das Ergebnis der Formel ist unbekannter Art; die Zelle wird leer gelesen.");
                            continue;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        if (formelTextFolgt) melden(formelZeile, formelSpalte, ErgebnisFehlt);
        zellen.Abschließen();
        return sätze.Stelle() - b.versatz;
    }

    // The bytes a cell record needs for its value: row, column, format and what follows.
    static size_t MindestLänge(uint16_t typ) {
        switch (typ) {
            case satz::Zahl: case satz::Formel: case satz::Formel3: case satz::Formel4: return 14;
            case satz::MehrereRk: return 12;
            case satz::Rk: case satz::TextVerweis: return 10;
            case satz::WahrOderFehler: case satz::Text: case satz::FormatText: return 8;
            case satz::MehrereLeer: return 6;
            default: return 4;
        }
    }

    static bool IstZelle(uint16_t typ) {
        switch (typ) {
            case satz::Formel: case satz::Formel3: case satz::Formel4: case satz::MehrereRk: case satz::MehrereLeer: case satz::FormatText:
            case satz::TextVerweis: case satz::Leer: case satz::Zahl: case satz::Text:
            case satz::WahrOderFehler: case satz::Rk:
                return true;
            default:
                return false;
        }
    }

    // A number packed into 30 bits: an integer or the high half of a double, perhaps times 100.
    static double RkWert(uint32_t rk) {
        double v;
        if (rk & 2) {
            v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
        } else {
            uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
            std::memcpy(&v, &bits, sizeof v);
        }
        return (rk & 1) ? v / 100 : v;
    }

    std::string& strom_;  // decrypted in place when the workbook is encrypted
    std::string_view s_;
    bool biff5_;
    std::string altName_;
    Mappe* m_ = nullptr;
    Codeseite codeseite_;
    bool system1904_ = false;
    std::vector<Blattsatz> blätter_;
    std::vector<bool> xfDatum_;
};

}  // namespace

std::unique_ptr<Mappe> XlsAusSpeicher(std::string_view daten, const std::string& blattName) {
    // Excel 2 to 4 wrote the record stream as the file itself, beginning with its start record.
    if (daten.size() >= 4 && daten[0] == 0x09 && (daten[1] == 0x00 || daten[1] == 0x02 || daten[1] == 0x04)) {
        std::string strom(daten);
        Leser leser(strom, true, blattName);
        return leser.Lesen(2 * Speicherkonto::Block(daten.size()));
    }
    Verbundinhalt inhalt = VerbundLesen(daten);
    if (inhalt.strom.empty()) {
        const std::string paket = PaketEntschlüsseln(inhalt.info, inhalt.paket);
        return XlsxAusSpeicher(paket, Speicherkonto::Block(daten.size()) + Speicherkonto::Block(inhalt.info.size()) +
                                          Speicherkonto::Block(inhalt.paket.size()) + Speicherkonto::Block(paket.size()));
    }
    Leser leser(inhalt.strom, inhalt.alt);
    return leser.Lesen(Speicherkonto::Block(daten.size()) + Speicherkonto::Block(inhalt.strom.size()));
}

std::unique_ptr<Mappe> XlsLesen(const std::filesystem::path& pfad) {
    std::error_code ec;
    auto größe = std::filesystem::file_size(pfad, ec);
    if (ec) Beschädigt("Die Datei ist nicht lesbar.");
    if (größe > MaxTeilGröße) Beschädigt("Die Datei ist zu groß.");
    std::ifstream in(pfad, std::ios::binary);
    std::string daten(static_cast<size_t>(größe), '\0');
    if (!in.read(daten.data(), static_cast<std::streamsize>(größe))) Beschädigt("Die Datei ist nicht lesbar.");
    return XlsAusSpeicher(daten, pfad.stem().string());
}

}  // namespace flavo::excel::detail

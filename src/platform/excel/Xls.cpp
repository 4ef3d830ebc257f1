// The .xls reader. FreeXL reads the cells; the kinds of the sheets and the active tab, which
// FreeXL does not report, come from the workbook globals, found here through the file's
// compound-document directory. That walk also refuses a file that is no workbook before FreeXL
// parses it.
#include <freexl.h>

#include <cstring>
#include <fstream>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::excel::detail {

namespace {

constexpr uint32_t KetteEnde = 0xFFFFFFFEu;

uint16_t U16(const std::string& d, size_t o) {
    if (o + 2 > d.size()) Beschädigt("Die Datei ist unvollständig.");
    return static_cast<uint16_t>(static_cast<unsigned char>(d[o]) | (static_cast<unsigned char>(d[o + 1]) << 8));
}

uint32_t U32(const std::string& d, size_t o) {
    if (o + 4 > d.size()) Beschädigt("Die Datei ist unvollständig.");
    return static_cast<uint32_t>(U16(d, o)) | (static_cast<uint32_t>(U16(d, o + 2)) << 16);
}

// The compound document: sectors, allocation tables and the directory, every index checked.
class Verbunddatei {
public:
    explicit Verbunddatei(std::string daten) : d_(std::move(daten)) {
        if (d_.size() < 512) Beschädigt("Die Datei ist unvollständig.");
        uint16_t shift = U16(d_, 0x1E);
        if (shift != 9 && shift != 12) Beschädigt("Der Kopf der Datei ist beschädigt.");
        sektor_ = size_t{1} << shift;
        uint16_t miniShift = U16(d_, 0x20);
        if (miniShift != 6) Beschädigt("Der Kopf der Datei ist beschädigt.");
        grenze_ = U32(d_, 0x38);
        uint32_t fatSektoren = U32(d_, 0x2C);
        size_t maxSektoren = d_.size() / sektor_ + 1;
        if (fatSektoren > maxSektoren) Beschädigt("Der Kopf der Datei ist beschädigt.");

        // The sectors of the allocation table: 109 in the header, the rest in a chain of its own.
        std::vector<uint32_t> fatListe;
        for (size_t i = 0; i < 109 && fatListe.size() < fatSektoren; ++i) fatListe.push_back(U32(d_, 0x4C + 4 * i));
        uint32_t difat = U32(d_, 0x44);
        size_t schritte = 0;
        while (fatListe.size() < fatSektoren && difat != KetteEnde) {
            if (++schritte > maxSektoren) Beschädigt("Die Zuordnungstabelle der Datei ist beschädigt.");
            size_t o = Versatz(difat);
            size_t n = sektor_ / 4 - 1;
            for (size_t i = 0; i < n && fatListe.size() < fatSektoren; ++i) fatListe.push_back(U32(d_, o + 4 * i));
            difat = U32(d_, o + 4 * n);
        }
        for (uint32_t s : fatListe) {
            size_t o = Versatz(s);
            for (size_t i = 0; i < sektor_ / 4; ++i) fat_.push_back(U32(d_, o + 4 * i));
        }
        std::string verzeichnis = Kette(fat_, U32(d_, 0x30), SIZE_MAX);
        std::string miniFatDaten = U32(d_, 0x40) ? Kette(fat_, U32(d_, 0x3C), SIZE_MAX) : std::string();
        for (size_t i = 0; i + 4 <= miniFatDaten.size(); i += 4) miniFat_.push_back(U32(miniFatDaten, i));

        for (size_t o = 0; o + 128 <= verzeichnis.size(); o += 128) {
            Eintrag e;
            uint16_t länge = U16(verzeichnis, o + 0x40);
            for (size_t i = 0; i + 2 < länge && i < 64; i += 2) e.name += static_cast<char16_t>(U16(verzeichnis, o + i));
            e.typ = static_cast<unsigned char>(verzeichnis[o + 0x42]);
            e.start = U32(verzeichnis, o + 0x74);
            e.größe = U32(verzeichnis, o + 0x78);
            einträge_.push_back(std::move(e));
        }
        if (einträge_.empty() || einträge_[0].typ != 5) Beschädigt("Das Verzeichnis der Datei ist beschädigt.");
        miniStrom_ = Kette(fat_, einträge_[0].start, einträge_[0].größe);
    }

    // The stream of that name (ASCII letters without case), or empty text with `gefunden` false.
    std::string Strom(const std::u16string& name, bool& gefunden) {
        for (auto& e : einträge_) {
            if (e.typ != 2 || e.name.size() != name.size()) continue;
            bool gleich = true;
            for (size_t i = 0; i < name.size(); ++i) {
                char16_t a = e.name[i], b = name[i];
                if (a >= 'A' && a <= 'Z') a = static_cast<char16_t>(a - 'A' + 'a');
                if (b >= 'A' && b <= 'Z') b = static_cast<char16_t>(b - 'A' + 'a');
                if (a != b) gleich = false;
            }
            if (!gleich) continue;
            gefunden = true;
            if (e.größe < grenze_) return MiniKette(e.start, e.größe);
            return Kette(fat_, e.start, e.größe);
        }
        gefunden = false;
        return {};
    }

private:
    struct Eintrag {
        std::u16string name;
        unsigned char typ = 0;
        uint32_t start = KetteEnde;
        uint32_t größe = 0;
    };

    size_t Versatz(uint32_t s) const {
        size_t o = (static_cast<size_t>(s) + 1) * sektor_;
        if (o + sektor_ > d_.size()) Beschädigt("Ein Sektor liegt außerhalb der Datei.");
        return o;
    }

    std::string Kette(const std::vector<uint32_t>& tabelle, uint32_t start, size_t größe) const {
        std::string r;
        size_t schritte = 0;
        for (uint32_t s = start; s != KetteEnde && r.size() < größe;) {
            if (s >= tabelle.size() || ++schritte > tabelle.size()) Beschädigt("Eine Sektorkette der Datei ist beschädigt.");
            size_t o = Versatz(s);
            r.append(d_, o, sektor_);
            s = tabelle[s];
        }
        if (größe != SIZE_MAX) {
            if (r.size() < größe) Beschädigt("Ein Datenstrom der Datei ist unvollständig.");
            r.resize(größe);
        }
        return r;
    }

    std::string MiniKette(uint32_t start, size_t größe) const {
        std::string r;
        size_t schritte = 0;
        for (uint32_t s = start; s != KetteEnde && r.size() < größe;) {
            if (s >= miniFat_.size() || ++schritte > miniFat_.size()) Beschädigt("Eine Sektorkette der Datei ist beschädigt.");
            size_t o = static_cast<size_t>(s) * 64;
            if (o + 64 > miniStrom_.size()) Beschädigt("Ein Sektor liegt außerhalb der Datei.");
            r.append(miniStrom_, o, 64);
            s = miniFat_[s];
        }
        if (r.size() < größe) Beschädigt("Ein Datenstrom der Datei ist unvollständig.");
        r.resize(größe);
        return r;
    }

    std::string d_;
    size_t sektor_ = 512;
    uint32_t grenze_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::string miniStrom_;
    std::vector<Eintrag> einträge_;
};

struct Globale {
    std::vector<unsigned char> arten;  // per sheet: 0 worksheet, 1 macro sheet, 2 chart, 6 module
    int aktiv = 0;
};

// The sheet records and the window record of the workbook globals (up to their end record).
Globale GlobaleLesen(const std::string& strom) {
    Globale g;
    if (strom.size() < 4 || (U16(strom, 0) != 0x0809 && U16(strom, 0) != 0x0409))
        Beschädigt("Die Datei enthält keine Arbeitsmappe.");
    size_t o = 0;
    bool fenster = false;
    while (o + 4 <= strom.size()) {
        uint16_t typ = U16(strom, o), länge = U16(strom, o + 2);
        size_t daten = o + 4;
        if (daten + länge > strom.size()) Beschädigt("Ein Datensatz der Arbeitsmappe ist unvollständig.");
        if (typ == 0x000A) break;                          // end of the globals
        if (typ == 0x0085 && länge >= 6) g.arten.push_back(static_cast<unsigned char>(strom[daten + 5]));
        if (typ == 0x003D && länge >= 12 && !fenster) {     // the first window is the workbook's
            g.aktiv = U16(strom, daten + 10);
            fenster = true;
        }
        o = daten + länge;
    }
    return g;
}

class XlsMappe : public Mappe {
public:
    ~XlsMappe() override {
        if (h_) freexl_close(h_);
    }

    void Öffnen(const std::filesystem::path& pfad, const Globale& g) {
        int r = freexl_open(pfad.c_str(), &h_);
        if (r != FREEXL_OK) Beschädigt("Die Arbeitsmappe ist beschädigt (FreeXL " + std::to_string(r) + ").");
        unsigned int anzahl = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &anzahl) != FREEXL_OK)
            Beschädigt("Die Blätter der Arbeitsmappe sind nicht lesbar.");
        for (unsigned int i = 0; i < anzahl; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                Beschädigt("Die Blätter der Arbeitsmappe sind nicht lesbar.");
            Blattinfo info;
            info.name = name;
            // FreeXL counts the sheet records as the globals list them; when both agree, the
            // globals tell which sheets are charts.
            if (g.arten.size() == anzahl && g.arten[i] != 0) info.art = Blattart::Diagramm;
            blätter.push_back(std::move(info));
        }
        aktiv = g.arten.size() == anzahl ? g.aktiv : 0;
        maxZeilen = 65536;
        maxSpalten = 256;
        größen_.assign(anzahl, {0, 0});
        bekannt_.assign(anzahl, false);
    }

    Zelle Lesen(int blatt, int32_t zeile, int32_t spalte) override {
        auto b = static_cast<unsigned short>(blatt);
        if (gewählt_ != blatt) {
            if (freexl_select_active_worksheet(h_, b) != FREEXL_OK) Beschädigt("Das Blatt ist nicht lesbar.");
            gewählt_ = blatt;
        }
        if (!bekannt_[b]) {
            unsigned int zeilen = 0;
            unsigned short spalten = 0;
            if (freexl_worksheet_dimensions(h_, &zeilen, &spalten) != FREEXL_OK) Beschädigt("Das Blatt ist nicht lesbar.");
            größen_[b] = {zeilen, spalten};
            bekannt_[b] = true;
        }
        // Outside the used area every cell is empty.
        if (static_cast<unsigned int>(zeile) > größen_[b].first || static_cast<unsigned int>(spalte) > größen_[b].second)
            return {};
        FreeXL_CellValue v;
        int r = freexl_get_cell_value(h_, static_cast<unsigned int>(zeile - 1), static_cast<unsigned short>(spalte - 1), &v);
        if (r == FREEXL_ILLEGAL_CELL_ROW_COL) return {};
        if (r != FREEXL_OK) Beschädigt("Eine Zelle ist nicht lesbar (FreeXL " + std::to_string(r) + ").");
        Zelle z;
        switch (v.type) {
            case FREEXL_CELL_INT: z.wert = static_cast<double>(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: z.wert = v.value.double_value; break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: z.wert = std::string(v.value.text_value ? v.value.text_value : ""); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                std::string text = v.value.text_value ? v.value.text_value : "";
                if (v.type == FREEXL_CELL_TIME) text = "T" + text;
                Datum d;
                if (!IsoDatum(text, d)) Beschädigt("Ein Datum ist nicht lesbar.");
                z.wert = d;
                break;
            }
            default: break;  // FREEXL_CELL_NULL: empty
        }
        return z;
    }

private:
    const void* h_ = nullptr;
    int gewählt_ = -1;
    std::vector<std::pair<unsigned int, unsigned short>> größen_;
    std::vector<bool> bekannt_;
};

}  // namespace

std::unique_ptr<Mappe> XlsLesen(const std::filesystem::path& pfad) {
    std::error_code ec;
    auto größe = std::filesystem::file_size(pfad, ec);
    if (ec) Beschädigt("Die Datei ist nicht lesbar.");
    if (größe > MaxTeilGröße) Beschädigt("Die Datei ist zu groß.");
    std::ifstream in(pfad, std::ios::binary);
    std::string daten(static_cast<size_t>(größe), '\0');
    if (!in.read(daten.data(), static_cast<std::streamsize>(größe))) Beschädigt("Die Datei ist nicht lesbar.");

    Verbunddatei cfb(std::move(daten));
    bool gefunden = false;
    std::string strom = cfb.Strom(u"Workbook", gefunden);
    if (!gefunden) strom = cfb.Strom(u"Book", gefunden);
    if (!gefunden) Beschädigt("Die Datei enthält keine Arbeitsmappe.");
    Globale g = GlobaleLesen(strom);

    auto mappe = std::make_unique<XlsMappe>();
    mappe->Öffnen(pfad, g);
    return mappe;
}

}  // namespace flavo::excel::detail

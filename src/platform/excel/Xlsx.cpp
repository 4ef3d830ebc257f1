// The .xlsx reader: the package's workbook part, its sheets, shared strings and number formats.
// Every part is unpacked with a size bound and parsed before Open returns, so a damaged
// workbook is refused as a whole and never half-read.
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <unordered_map>

#include "platform/excel/Excel.h"
#include "platform/excel/Mappe.h"
#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::excel::detail {

namespace {

// ---- the package ----

class Paket {
public:
    explicit Paket(const std::filesystem::path& p) {
        int fehler = 0;
        z_ = zip_open(p.c_str(), ZIP_RDONLY, &fehler);
        if (!z_) Beschädigt("Das Zip-Paket der Arbeitsmappe ist beschädigt.");
    }
    explicit Paket(std::string_view daten) {
        zip_error_t fehler;
        zip_error_init(&fehler);
        zip_source_t* quelle = zip_source_buffer_create(daten.data(), daten.size(), 0, &fehler);
        if (quelle) {
            z_ = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
            if (!z_) zip_source_free(quelle);
        }
        zip_error_fini(&fehler);
        if (!z_) Beschädigt("Das Zip-Paket der Arbeitsmappe ist beschädigt.");
    }
    ~Paket() {
        if (z_) zip_discard(z_);
    }
    Paket(const Paket&) = delete;
    Paket& operator=(const Paket&) = delete;

    bool Hat(const std::string& name) const { return zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE) >= 0; }

    // The part's bytes; refuses a part (or a sum of parts) beyond the bounds, whatever its
    // header claims, by counting what actually comes out of the decompressor.
    std::string Lesen(const std::string& name) {
        zip_int64_t index = zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) Beschädigt("Der Teil '" + name + "' fehlt.");
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z_, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > MaxTeilGröße)
            Beschädigt("Der Teil '" + name + "' ist zu groß.");
        zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(index), 0);
        if (!f) Beschädigt("Der Teil '" + name + "' kann nicht gelesen werden.");
        std::string daten;
        char puffer[65536];
        for (;;) {
            zip_int64_t n = zip_fread(f, puffer, sizeof puffer);
            if (n < 0) {
                zip_fclose(f);
                Beschädigt("Der Teil '" + name + "' ist beschädigt.");
            }
            if (n == 0) break;
            if (daten.size() + static_cast<uint64_t>(n) > MaxTeilGröße ||
                gesamt_ + daten.size() + static_cast<uint64_t>(n) > MaxMappenGröße) {
                zip_fclose(f);
                Beschädigt("Der Teil '" + name + "' ist zu groß.");
            }
            daten.append(puffer, static_cast<size_t>(n));
        }
        zip_fclose(f);
        gesamt_ += daten.size();
        return daten;
    }

private:
    zip_t* z_ = nullptr;
    uint64_t gesamt_ = 0;
};

// ---- XML helpers (prefixes are ignored: elements are matched by their local name) ----

const char* Lokal(const char* name) {
    const char* p = std::strchr(name, ':');
    return p ? p + 1 : name;
}

bool Ist(const pugi::xml_node& n, const char* lokal) {
    return n.type() == pugi::node_element && std::strcmp(Lokal(n.name()), lokal) == 0;
}

pugi::xml_node Kind(const pugi::xml_node& n, const char* lokal) {
    for (auto k : n.children())
        if (Ist(k, lokal)) return k;
    return {};
}

// An attribute by local name, without a prefix ("r" of a cell, not "x14ac:r").
pugi::xml_attribute Attr(const pugi::xml_node& n, const char* name) { return n.attribute(name); }

// The relationship id of a sheet: the attribute "id" in the relationships namespace, under
// whatever prefix the writer declared for it.
std::string RelId(const pugi::xml_node& n) {
    for (auto a : n.attributes()) {
        const char* name = a.name();
        const char* dp = std::strchr(name, ':');
        if (dp && std::strcmp(dp + 1, "id") == 0) return a.value();
    }
    return {};
}

pugi::xml_document Parsen(const std::string& daten, const std::string& teil) {
    pugi::xml_document doc;
    auto r = doc.load_buffer(daten.data(), daten.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                             pugi::encoding_auto);
    if (!r) Beschädigt("Der Teil '" + teil + "' ist kein gültiges XML (" + r.description() + ").");
    return doc;
}

// The text of a <t> element: its text and CDATA children, with the _xHHHH_ escapes of the
// format decoded (control characters and their like are stored that way).
bool Hex4(const std::string& s, size_t i, uint32_t& out) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    uint32_t v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        char c = s[k];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
        else return false;
    }
    out = v;
    return true;
}

std::string Entschlüsseln(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string r;
    for (size_t i = 0; i < s.size();) {
        uint32_t c;
        if (Hex4(s, i, c)) {
            uint32_t tief;
            if (c >= 0xD800 && c < 0xDC00 && Hex4(s, i + 7, tief) && tief >= 0xDC00 && tief < 0xE000) {
                Utf8Anhängen(r, 0x10000 + ((c - 0xD800) << 10) + (tief - 0xDC00));
                i += 14;
            } else {
                Utf8Anhängen(r, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
                i += 7;
            }
        } else {
            r += s[i++];
        }
    }
    return r;
}

std::string TText(const pugi::xml_node& t) {
    std::string s;
    for (auto k : t.children())
        if (k.type() == pugi::node_pcdata || k.type() == pugi::node_cdata) s += k.value();
    return Entschlüsseln(s);
}

// A string item (<si> or <is>): its plain <t>, or the runs' texts in order; phonetic runs are
// no part of the value.
std::string Zeichenfolge(const pugi::xml_node& si) {
    std::string s;
    for (auto k : si.children()) {
        if (Ist(k, "t")) {
            s += TText(k);
        } else if (Ist(k, "r")) {
            for (auto t : k.children())
                if (Ist(t, "t")) s += TText(t);
        }
    }
    return s;
}

// ---- cell references ----

bool ZelleLesen(const char* r, int32_t& zeile, int32_t& spalte) {
    int32_t s = 0, z = 0;
    const char* p = r;
    while (*p == '$') ++p;
    const char* anfang = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        int v = (*p >= 'a' ? *p - 'a' : *p - 'A') + 1;
        s = s * 26 + v;
        if (s > 16384) return false;
        ++p;
    }
    if (p == anfang) return false;
    if (*p == '$') ++p;
    const char* ziffern = p;
    while (*p >= '0' && *p <= '9') {
        z = z * 10 + (*p - '0');
        if (z > 1048576) return false;
        ++p;
    }
    if (p == ziffern || *p != 0 || z < 1) return false;
    zeile = z;
    spalte = s;
    return true;
}

bool ZahlLesen(const std::string& text, double& out) {
    std::string t = Trim(text);
    const char* a = t.data();
    const char* e = a + t.size();
    if (a != e && *a == '+') ++a;
    auto r = std::from_chars(a, e, out);
    return r.ec == std::errc() && r.ptr == e && a != e && std::isfinite(out);
}

// An ISO 8601 date or date-time ("2024-03-01", "2024-03-01T12:30:00", "T12:30:00") of a t="d" cell.
bool IsoDatumLesen(const std::string& s, Datum& out) {
    int j = 1899, mo = 12, t = 30, h = 0, mi = 0;
    double sek = 0;
    size_t i = 0;
    auto zahl = [&](int stellen, int& v) {
        if (i + static_cast<size_t>(stellen) > s.size()) return false;
        v = 0;
        for (int k = 0; k < stellen; ++k, ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    bool datum = false;
    if (!s.empty() && s[0] != 'T') {
        if (!zahl(4, j) || i >= s.size() || s[i++] != '-' || !zahl(2, mo) || i >= s.size() || s[i++] != '-' ||
            !zahl(2, t))
            return false;
        datum = true;
    }
    double bruch = 0;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') return false;
        ++i;
        if (!zahl(2, h) || i >= s.size() || s[i++] != ':' || !zahl(2, mi)) return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            size_t ende = i;
            while (ende < s.size() && ((s[ende] >= '0' && s[ende] <= '9') || s[ende] == '.')) ++ende;
            if (!ZahlLesen(s.substr(i, ende - i), sek)) return false;
            i = ende;
        }
        if (i < s.size() && s[i] == 'Z') ++i;
        if (i != s.size()) return false;
        bruch = (h * 3600.0 + mi * 60.0 + sek) / 86400.0;
    } else if (!datum) {
        return false;
    }
    if (mo < 1 || mo > 12 || t < 1 || t > 31 || h > 23 || mi > 59) return false;
    out = Datum{(datum ? DatumAus(j, mo, t).Wert : 0) + bruch};
    return true;
}

// ---- paths inside the package ----

std::string Ordner(const std::string& teil) {
    size_t p = teil.rfind('/');
    return p == std::string::npos ? std::string() : teil.substr(0, p + 1);
}

std::string Auflösen(const std::string& basisOrdner, const std::string& ziel) {
    std::string voll = !ziel.empty() && ziel[0] == '/' ? ziel.substr(1) : basisOrdner + ziel;
    std::vector<std::string> teile;
    size_t a = 0;
    while (a <= voll.size()) {
        size_t e = voll.find('/', a);
        if (e == std::string::npos) e = voll.size();
        std::string t = voll.substr(a, e - a);
        if (t == "..") {
            if (!teile.empty()) teile.pop_back();
        } else if (!t.empty() && t != ".") {
            teile.push_back(t);
        }
        a = e + 1;
    }
    std::string r;
    for (auto& t : teile) r += (r.empty() ? "" : "/") + t;
    return r;
}

struct Beziehung {
    std::string typ;
    std::string ziel;
};

std::string RelsTeil(const std::string& teil) {
    return Ordner(teil) + "_rels/" + teil.substr(Ordner(teil).size()) + ".rels";
}

std::map<std::string, Beziehung> Beziehungen(Paket& paket, const std::string& teil) {
    std::map<std::string, Beziehung> r;
    std::string rels = RelsTeil(teil);
    if (!paket.Hat(rels)) return r;
    auto doc = Parsen(paket.Lesen(rels), rels);
    for (auto b : Kind(doc, "Relationships").children()) {
        if (!Ist(b, "Relationship")) continue;
        if (std::string(b.attribute("TargetMode").value()) == "External") continue;
        r[b.attribute("Id").value()] = {b.attribute("Type").value(), Auflösen(Ordner(teil), b.attribute("Target").value())};
    }
    return r;
}

bool TypEndet(const std::string& typ, const char* ende) {
    size_t n = std::strlen(ende);
    return typ.size() >= n && typ.compare(typ.size() - n, n, ende) == 0;
}

// ---- the workbook ----

using Zellen = std::unordered_map<uint64_t, Zelle>;

inline uint64_t Schlüssel(int32_t zeile, int32_t spalte) {
    return (static_cast<uint64_t>(zeile) << 16) | static_cast<uint64_t>(spalte);
}

class XlsxMappe : public Mappe {
public:
    std::vector<Zellen> zellen;  // per sheet (empty for chart sheets)

    Zelle Lesen(int blatt, int32_t zeile, int32_t spalte) override {
        const Zellen& z = zellen.at(static_cast<size_t>(blatt));
        auto it = z.find(Schlüssel(zeile, spalte));
        return it == z.end() ? Zelle{} : it->second;
    }
};

struct Stile {
    std::vector<bool> datum;  // per cell format (the s attribute): shows a date or time
};

Stile StileLesen(Paket& paket, const std::string& teil) {
    Stile st;
    auto doc = Parsen(paket.Lesen(teil), teil);
    auto wurzel = Kind(doc, "styleSheet");
    std::map<int, bool> eigene;
    for (auto f : Kind(wurzel, "numFmts").children())
        if (Ist(f, "numFmt")) eigene[f.attribute("numFmtId").as_int(-1)] = DatumsFormat(f.attribute("formatCode").value());
    for (auto xf : Kind(wurzel, "cellXfs").children()) {
        if (!Ist(xf, "xf")) continue;
        int id = xf.attribute("numFmtId").as_int(0);
        auto it = eigene.find(id);
        st.datum.push_back(it != eigene.end() ? it->second : DatumsFormatNummer(id));
    }
    return st;
}

void BlattLesen(Paket& paket, const std::string& teil, const std::string& blattName,
                const std::vector<std::string>& sst, const Stile& stile, bool system1904, Zellen& zellen,
                Mappe& mappe) {
    auto doc = Parsen(paket.Lesen(teil), teil);
    auto blatt = Kind(doc, "worksheet");
    if (!blatt) Beschädigt("Der Teil '" + teil + "' ist kein Tabellenblatt.");
    auto daten = Kind(blatt, "sheetData");
    int32_t zeile = 0;
    for (auto row : daten.children()) {
        if (!Ist(row, "row")) continue;
        auto rAttr = Attr(row, "r");
        if (rAttr) {
            int32_t z = rAttr.as_int(0);
            if (z < 1 || z > 1048576) Beschädigt("Eine Zeilennummer im Blatt '" + teil + "' ist ungültig.");
            zeile = z;
        } else {
            if (++zeile > 1048576) Beschädigt("Das Blatt '" + teil + "' hat zu viele Zeilen.");
        }
        int32_t spalte = 0;
        for (auto c : row.children()) {
            if (!Ist(c, "c")) continue;
            auto ref = Attr(c, "r");
            if (ref) {
                int32_t z, s;
                if (!ZelleLesen(ref.value(), z, s))
                    Beschädigt("Der Zellbezug '" + std::string(ref.value()) + "' ist ungültig.");
                zeile = z;  // a cell's own reference wins over its row's
                spalte = s;
            } else if (++spalte > 16384) {
                Beschädigt("Das Blatt '" + teil + "' hat zu viele Spalten.");
            }
            std::string typ = Attr(c, "t").value();
            auto v = Kind(c, "v");
            if (!v && Kind(c, "f")) {
                // Written by a program that leaves the computing to the spreadsheet.
                mappe.ZelleMelden(blattName, zeile, spalte,
                                  "Die Formel hat kein gespeichertes Ergebnis; die Zelle wird leer gelesen.");
                continue;
            }
            std::string text = v ? TText(v) : std::string();
            Zelle zelle;
            if (typ == "s") {
                if (!v) continue;
                double d;
                if (!ZahlLesen(text, d) || d < 0 || d >= static_cast<double>(sst.size()) || d != static_cast<int64_t>(d))
                    Beschädigt("Ein Verweis auf die gemeinsamen Zeichenfolgen ist ungültig.");
                zelle.wert = sst[static_cast<size_t>(d)];
            } else if (typ == "inlineStr") {
                auto is = Kind(c, "is");
                if (!is && !v) continue;
                zelle.wert = is ? Zeichenfolge(is) : text;
            } else if (typ == "str") {
                if (!v) continue;
                zelle.wert = text;
            } else if (typ == "b") {
                if (!v) continue;
                std::string t = Trim(text);
                if (t != "0" && t != "1" && t != "true" && t != "false")
                    Beschädigt("Ein Wahrheitswert im Blatt '" + teil + "' ist ungültig.");
                zelle.wert = t == "1" || t == "true";
            } else if (typ == "e") {
                if (!v) continue;
                zelle.fehlerwert = true;
            } else if (typ == "d") {
                if (!v) continue;
                Datum d;
                if (!IsoDatumLesen(Trim(text), d)) Beschädigt("Ein Datum im Blatt '" + teil + "' ist ungültig.");
                zelle.wert = d;
            } else if (typ.empty() || typ == "n") {
                if (!v || Trim(text).empty()) continue;
                double d;
                if (!ZahlLesen(text, d)) Beschädigt("Eine Zahl im Blatt '" + teil + "' ist ungültig.");
                int s = Attr(c, "s").as_int(0);
                if (s >= 0 && static_cast<size_t>(s) < stile.datum.size() && stile.datum[static_cast<size_t>(s)])
                    zelle.wert = SerienDatum(d, system1904);
                else
                    zelle.wert = d;
            } else {
                Beschädigt("Der Zelltyp '" + typ + "' ist unbekannt.");
            }
            zellen[Schlüssel(zeile, spalte)] = std::move(zelle);
        }
    }
}

std::unique_ptr<Mappe> PaketLesen(Paket& paket) {
    auto mappe = std::make_unique<XlsxMappe>();

    // The workbook part is the package's office document.
    std::string mappenTeil;
    if (paket.Hat("_rels/.rels")) {
        auto doc = Parsen(paket.Lesen("_rels/.rels"), "_rels/.rels");
        for (auto b : Kind(doc, "Relationships").children())
            if (Ist(b, "Relationship") && TypEndet(b.attribute("Type").value(), "/officeDocument"))
                mappenTeil = Auflösen("", b.attribute("Target").value());
    }
    if (mappenTeil.empty()) mappenTeil = "xl/workbook.xml";
    if (!paket.Hat(mappenTeil)) Beschädigt("Das Paket enthält keine Arbeitsmappe.");

    auto mappenDoc = Parsen(paket.Lesen(mappenTeil), mappenTeil);
    auto wb = Kind(mappenDoc, "workbook");
    if (!wb) Beschädigt("Der Teil '" + mappenTeil + "' ist keine Arbeitsmappe.");
    auto rels = Beziehungen(paket, mappenTeil);

    std::string d1904 = Kind(wb, "workbookPr").attribute("date1904").value();
    bool system1904 = d1904 == "1" || d1904 == "true";
    auto ansicht = Kind(Kind(wb, "bookViews"), "workbookView");
    mappe->aktiv = ansicht ? ansicht.attribute("activeTab").as_int(0) : 0;

    std::vector<std::string> sst;
    Stile stile;
    for (auto& [id, b] : rels) {
        if (TypEndet(b.typ, "/sharedStrings")) {
            auto doc = Parsen(paket.Lesen(b.ziel), b.ziel);
            for (auto si : Kind(doc, "sst").children())
                if (Ist(si, "si")) sst.push_back(Zeichenfolge(si));
        } else if (TypEndet(b.typ, "/styles")) {
            stile = StileLesen(paket, b.ziel);
        }
    }

    for (auto sheet : Kind(wb, "sheets").children()) {
        if (!Ist(sheet, "sheet")) continue;
        Blattinfo info;
        info.name = sheet.attribute("name").value();
        auto it = rels.find(RelId(sheet));
        if (it == rels.end()) Beschädigt("Das Blatt '" + info.name + "' fehlt im Paket.");
        Zellen zellen;
        if (TypEndet(it->second.typ, "/worksheet")) {
            BlattLesen(paket, it->second.ziel, info.name, sst, stile, system1904, zellen, *mappe);
        } else {
            // Chart sheets, dialog sheets and macro sheets hold no cells the layer reads.
            info.art = Blattart::Diagramm;
        }
        mappe->blätter.push_back(std::move(info));
        mappe->zellen.push_back(std::move(zellen));
    }
    return mappe;
}

}  // namespace

std::unique_ptr<Mappe> XlsxLesen(const std::filesystem::path& pfad) {
    Paket paket(pfad);
    return PaketLesen(paket);
}

std::unique_ptr<Mappe> XlsxAusSpeicher(std::string_view daten) {
    Paket paket(daten);
    return PaketLesen(paket);
}

}  // namespace flavo::excel::detail

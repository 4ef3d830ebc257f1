// The position index of a story (its model is described at the top of Kern.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/word/Kern.h"

namespace flavo::word::detail {

namespace {

// Walks the XML of one part and records what it finds. Units go into e, paragraphs into absaetze,
// and tables, marks and shapes into the part x. Every recorded position is local to the part: it
// counts the units appended so far, so the part's own start must be added to get a story position.
struct Bauer {
    Stueck& x;
    bool haupt;  // main story: marks, comments and shapes are indexed
    Kern& k;
    std::vector<Einheit>& e;  // the units, moved into x when measured
    std::vector<AbsatzInfo>& absaetze;  // the paragraphs, likewise

    // The local position of the next unit is the number of units appended so far. A mark recorded
    // now therefore sits between the previous unit and the next one.
    int32_t pos() const { return static_cast<int32_t>(e.size()); }

    // off is the index of the character inside its w:t text. Every other kind of unit passes 0.
    void Einheit_(Art a, char16_t z, int32_t off, pugi::xml_node kn, pugi::xml_node abs) {
        e.push_back(Einheit{a, z, off, kn, abs});
    }

    // The mark takes no unit of its own, only the current position. Only bookmark starts pass a
    // name; the other kinds keep the empty default.
    void Stelle(Fundstelle::Art art, pugi::xml_node n, const char* name = "") {
        x.marken.push_back(Fundstelle{art, n.attribute("w:id").value(), name, pos(), n});
    }

    // Returns whether n was one of the four mark elements; anything else is ignored. Every caller
    // checks haupt first, so only the main story records marks.
    bool Marke(pugi::xml_node n) {
        if (IstW(n, "commentRangeStart")) {
            Stelle(Fundstelle::Art::KommentarStart, n);
            return true;
        }
        if (IstW(n, "commentRangeEnd")) {
            Stelle(Fundstelle::Art::KommentarEnde, n);
            return true;
        }
        if (IstW(n, "bookmarkStart")) {
            Stelle(Fundstelle::Art::MarkeStart, n, n.attribute("w:name").value());
            return true;
        }
        if (IstW(n, "bookmarkEnd")) {
            Stelle(Fundstelle::Art::MarkeEnde, n);
            return true;
        }
        return false;
    }
    // In an AlternateContent, an anchored drawing in the Choice counts as floating and carries its
    // docPr. A Choice without any drawing falls back to whether the Fallback holds a w:pict. An
    // inline drawing in the Choice counts as not floating. A bare w:drawing counts only if it is
    // anchored. A w:pict counts if any child is a v: element other than v:shapetype.
    void Form(pugi::xml_node aussen, pugi::xml_node absatz) {
        if (!haupt) return;
        // Floating drawings only: an anchor, or VML outside a fallback.
        pugi::xml_node docPr;
        bool schwebend = false;
        if (std::strcmp(aussen.name(), "mc:AlternateContent") == 0) {
            auto wahl = aussen.child("mc:Choice");
            auto zeichnung = wahl.child("w:drawing");
            if (auto a = zeichnung.child("wp:anchor")) {
                schwebend = true;
                docPr = a.child("wp:docPr");
            } else if (!zeichnung) {
                auto pict = aussen.child("mc:Fallback").child("w:pict");
                schwebend = static_cast<bool>(pict);
            }
        } else if (IstW(aussen, "drawing")) {
            if (auto a = aussen.child("wp:anchor")) {
                schwebend = true;
                docPr = a.child("wp:docPr");
            }
        } else if (IstW(aussen, "pict")) {
            for (auto c = aussen.first_child(); c; c = c.next_sibling())
                if (std::strncmp(c.name(), "v:", 2) == 0 && std::strcmp(c.name(), "v:shapetype") != 0) schwebend = true;
        }
        if (!schwebend) return;
        // The id is the docPr id attribute read as a decimal. A missing docPr, or an id of 0 or
        // less, takes the per-node key from VmlSchluessel instead, so the shape still gets a
        // stable id.
        int32_t id = docPr ? static_cast<int32_t>(std::strtol(docPr.attribute("id").value(), nullptr, 10)) : 0;
        if (!docPr || id <= 0) id = k.VmlSchluessel(aussen);
        // pos is local to the part; Formen adds the part's start later.
        x.formen.push_back(FormInfo{id, aussen, absatz, pos()});
    }

    // Every child of the run is handled in document order. A w:t gives one unit per UTF-16 code
    // unit, so a character outside the basic plane takes two positions, which Ganz keeps together.
    // Newlines and carriage returns inside text become spaces. After that, a '\r' unit comes only
    // from a paragraph, cell or row end.
    void Lauf(pugi::xml_node r, pugi::xml_node absatz) {
        for (auto c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const char* n = c.name();
            if (IstW(c, "t")) {
                std::u16string t = TextVon(c);
                for (size_t i = 0; i < t.size(); ++i) {
                    char16_t z = t[i];
                    if (z == u'\n' || z == u'\r') z = u' ';
                    Einheit_(Art::Zeichen, z, static_cast<int32_t>(i), c, absatz);
                }
            } else if (IstW(c, "tab")) {
                Einheit_(Art::Tab, u'\t', 0, c, absatz);
            } else if (IstW(c, "br")) {
                // A page break gets '\f' and a column break 14. Any other type, including a
                // missing w:type attribute, gets '\v', the same as w:cr.
                std::string typ = c.attribute("w:type").value();
                Einheit_(Art::Umbruch, typ == "page" ? u'\f' : (typ == "column" ? char16_t(14) : u'\v'), 0, c, absatz);
            } else if (IstW(c, "cr")) {
                Einheit_(Art::Umbruch, u'\v', 0, c, absatz);
            } else if (IstW(c, "noBreakHyphen")) {
                // Both hyphen kinds use kind Tab, with codes 30 and 31. Each takes exactly one
                // position.
                Einheit_(Art::Tab, char16_t(30), 0, c, absatz);
            } else if (IstW(c, "softHyphen")) {
                Einheit_(Art::Tab, char16_t(31), 0, c, absatz);
            } else if (IstW(c, "commentReference")) {
                // The reference is a mark, not a unit. It occupies a position without taking one.
                if (haupt) Stelle(Fundstelle::Art::Referenz, c);
            } else if (std::strcmp(n, "mc:AlternateContent") == 0 || IstW(c, "drawing") || IstW(c, "pict")) {
                Form(c, absatz);
            }
        }
    }

    // Runs are expanded into units. Inline wrappers and content controls are searched recursively
    // with the same paragraph. An AlternateContent directly inside the paragraph is checked for a
    // floating shape, just as one inside a run is.
    void Inline(pugi::xml_node eltern, pugi::xml_node absatz) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "r")) {
                Lauf(c, absatz);
            } else if (IstInlineHuelle(c)) {
                Inline(c, absatz);
            } else if (IstW(c, "sdt")) {
                Inline(c.child("w:sdtContent"), absatz);
            } else if (std::strcmp(c.name(), "mc:AlternateContent") == 0) {
                Form(c, absatz);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    // The recorded range [start, pos()) excludes the paragraph mark, which comes right after it.
    // For example, a paragraph "ab" at local 0 gives a at 0, b at 1, range {0,2}, and its mark at
    // 2. The next paragraph then starts at 3. The last paragraph of a cell ends with a Zelle unit
    // instead, so the cell end replaces that paragraph mark and adds no unit of its own.
    void Absatz(pugi::xml_node p, bool zellEnde) {
        int32_t start = pos();
        Inline(p, p);
        absaetze.push_back(AbsatzInfo{p, start, pos()});
        Einheit_(zellEnde ? Art::Zelle : Art::Absatz, u'\r', 0, p, p);
    }

    // Searches backwards for the paragraph that closes the container, looking into content
    // controls and customXml. If a table is met first, the container ends with a table. It then
    // gets no paragraph, so Zellen adds a separate cell end unit for it.
    static pugi::xml_node LetzterAbsatz(pugi::xml_node behaelter) {
        for (auto c = behaelter.last_child(); c; c = c.previous_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "p")) return c;
            if (IstW(c, "sdt")) {
                if (auto p = LetzterAbsatz(c.child("w:sdtContent"))) return p;
            } else if (IstW(c, "customXml")) {
                if (auto p = LetzterAbsatz(c)) return p;
            } else if (IstW(c, "tbl")) {
                return {};
            }
        }
        return {};
    }

    void Bloecke(pugi::xml_node behaelter, pugi::xml_node zellAbsatz, int32_t ebene) {
        for (auto c = behaelter.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) Block(c, zellAbsatz, ebene);
    }

    // One block: of the story itself (a part of its own) or inside a cell or content control.
    void Block(pugi::xml_node c, pugi::xml_node zellAbsatz = {}, int32_t ebene = 0) {
        // With the default zellAbsatz, a null node, no paragraph compares equal to it. Every
        // paragraph then ends with an ordinary Absatz unit.
        if (IstW(c, "p")) {
            Absatz(c, c == zellAbsatz);
        } else if (IstW(c, "tbl")) {
            // A table at story level gets depth 1, and one nested in its cells gets depth 2.
            Tabelle(c, ebene + 1);
        } else if (IstW(c, "sdt")) {
            Bloecke(c.child("w:sdtContent"), zellAbsatz, ebene);
        } else if (IstW(c, "customXml")) {
            Bloecke(c, zellAbsatz, ebene);
        } else if (haupt) {
            Marke(c);
        }
    }

    // spalte is the running grid column, carried through content controls. It advances by each
    // cell's span. gridSpan is raised to at least 1. A vMerge or hMerge with no value or
    // "continue" marks the cell as a continuation; any other value, such as "restart", does not.
    // The hMerge result is ORed with the vMerge result.
    void Zellen(pugi::xml_node eltern, ZeilenInfo& zeile, int32_t& spalte, int32_t ebene) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "tc")) {
                ZellInfo z;
                z.tc = c;
                z.start = pos();
                z.spalte = spalte;
                auto tcPr = c.child("w:tcPr");
                if (auto gs = tcPr.child("w:gridSpan")) z.spanne = std::max(1, gs.attribute("w:val").as_int(1));
                if (auto vm = tcPr.child("w:vMerge")) {
                    std::string v = vm.attribute("w:val").value();
                    z.weiter = v.empty() || v == "continue";
                }
                if (tcPr.child("w:hMerge")) {
                    std::string v = tcPr.child("w:hMerge").attribute("w:val").value();
                    z.weiter = z.weiter || v.empty() || v == "continue";
                }
                // The closing paragraph is found before the walk. That lets Block give it the cell
                // end unit instead of a paragraph mark.
                auto letzter = LetzterAbsatz(c);
                Bloecke(c, letzter, ebene);
                // A cell whose content does not end in a paragraph gets an explicit cell end unit.
                // Its node is the w:tc itself.
                if (!letzter) Einheit_(Art::Zelle, u'\r', 0, c, {});
                z.end = pos();
                spalte += z.spanne;
                zeile.zellen.push_back(z);
            } else if (IstW(c, "sdt")) {
                Zellen(c.child("w:sdtContent"), zeile, spalte, ebene);
            } else if (IstW(c, "customXml")) {
                Zellen(c, zeile, spalte, ebene);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    // The table is passed by its index ti, and rows may sit inside content controls or customXml.
    void Zeilen(pugi::xml_node eltern, int32_t ti, int32_t ebene) {
        for (auto c = eltern.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (IstW(c, "tr")) {
                // Measured before the table is looked up: a nested table grows x.tabellen.
                ZeilenInfo z = ZeileMessen(c, ebene);
                x.tabellen[static_cast<size_t>(ti)].zeilen.push_back(std::move(z));
            } else if (IstW(c, "sdt")) {
                Zeilen(c.child("w:sdtContent"), ti, ebene);
            } else if (IstW(c, "customXml")) {
                Zeilen(c, ti, ebene);
            } else if (haupt) {
                Marke(c);
            }
        }
    }

    // The entry is pushed before the rows are walked, so an outer table always comes before its
    // nested tables in x.tabellen. Its end is filled in afterwards, once it is known, and covers
    // the last row's end unit.
    void Tabelle(pugi::xml_node tbl, int32_t ebene) {
        auto ti = static_cast<int32_t>(x.tabellen.size());
        x.tabellen.push_back(TabInfo{tbl, pos(), 0, ebene, {}});
        Zeilen(tbl, ti, ebene);
        x.tabellen[static_cast<size_t>(ti)].end = pos();
    }

    // The row's first cell starts at the gridBefore column. For example, gridBefore 1 with cells
    // of span 2 and 1 puts the cells at columns 1 and 3. The count of direct w:tc children only
    // sizes the reservation; cells inside content controls are added as well.
    ZeilenInfo ZeileMessen(pugi::xml_node tr, int32_t ebene) {
        ZeilenInfo z;
        z.tr = tr;
        z.start = pos();
        int32_t spalte = tr.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
        size_t zellen = 0;
        for (auto tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) ++zellen;
        z.zellen.reserve(zellen);
        Zellen(tr, z, spalte, ebene);
        // Each row ends with one Zeile unit, after its last cell end.
        Einheit_(Art::Zeile, u'\r', 0, tr, {});
        z.end = pos();
        return z;
    }

    // One row of a table of the story (a part of its own, so it starts at 0).
    void Zeile(pugi::xml_node tr) { x.zeile = ZeileMessen(tr, 1); }
};

// A table of the story whose element children are its properties, its grid and rows only: each
// row is a part of its own.
bool AusZeilen(pugi::xml_node tbl) {
    // True only when the table has at least one row and no element children besides tblPr, tblGrid
    // and rows. Any other element, such as a content control around rows or a bookmark, keeps the
    // whole table as a single part.
    bool zeile = false;
    for (auto c = tbl.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (IstW(c, "tr"))
            zeile = true;
        else if (!IstW(c, "tblPr") && !IstW(c, "tblGrid"))
            return false;
    }
    return zeile;
}

// Marks compare by part number first, then by their index in the part. A part records its marks in
// walk order, so this is document order.
bool Frueher(const Stueck& a, int32_t ia, const Stueck& b, int32_t ib) {
    if (a.nr != b.nr) return a.nr < b.nr;
    return ia < ib;
}

}  // namespace

// --- Index: lookups

int32_t Index::Start(const Stueck& s) const {
    // starts is a prefix sum filled lazily: entries below gueltigBis are valid, and only as many
    // are computed as s.nr needs. For example, parts of length 3, 5 and 2 give starts 0, 3 and 8.
    // Measuring or renumbering lowers gueltigBis, so later entries are recomputed.
    auto n = static_cast<int32_t>(stuecke.size());
    if (static_cast<int32_t>(starts.size()) != n) starts.resize(static_cast<size_t>(n));
    while (gueltigBis <= s.nr) {
        int32_t i = gueltigBis;
        starts[static_cast<size_t>(i)] = i == 0 ? 0 : starts[static_cast<size_t>(i - 1)] + stuecke[static_cast<size_t>(i - 1)]->Laenge();
        ++gueltigBis;
    }
    return starts[static_cast<size_t>(s.nr)];
}

// The valid prefix is extended while the next part still starts at or before p. upper_bound then
// finds the last part whose start is at most p. Among parts of length 0, which share a start with
// the next part, it picks the later part. If p is negative or there are no parts, it raises an
// error.
const Stueck& Index::StueckBei(int32_t p) const {
    auto n = static_cast<int32_t>(stuecke.size());
    if (static_cast<int32_t>(starts.size()) != n) starts.resize(static_cast<size_t>(n));
    while (gueltigBis < n &&
           (gueltigBis == 0 || starts[static_cast<size_t>(gueltigBis - 1)] + stuecke[static_cast<size_t>(gueltigBis - 1)]->Laenge() <= p))
        Start(*stuecke[static_cast<size_t>(gueltigBis)]);
    auto it = std::upper_bound(starts.begin(), starts.begin() + gueltigBis, p);
    if (it == starts.begin()) Fehler(fehler::AusserhalbBereich);
    return *stuecke[static_cast<size_t>(it - starts.begin() - 1)];
}

// Range check against the story length, then the offset inside the part that holds p.
const Einheit& Index::E(int32_t p) const {
    if (p < 0 || p >= gesamt) Fehler(fehler::AusserhalbBereich);
    const Stueck& s = StueckBei(p);
    return s.e[static_cast<size_t>(p - Start(s))];
}

// Positions at the story ends stay as they are. If p falls between the two halves of a surrogate
// pair, it moves past the pair when ende is set, otherwise before it. For example, with units a,
// D83D, DE00, p=2 becomes 3 for an end and 1 for a start.
int32_t Index::Ganz(int32_t p, bool ende) const {
    if (p <= 0 || p >= gesamt) return p;
    const Einheit& vor = E(p - 1);
    const Einheit& nach = E(p);
    bool geteilt = vor.art == Art::Zeichen && nach.art == Art::Zeichen && vor.z >= 0xD800 && vor.z < 0xDC00 &&
                   nach.z >= 0xDC00 && nach.z < 0xE000;
    if (!geteilt) return p;
    return ende ? p + 1 : p - 1;
}

// Walks up from n to the nearest ancestor that is the root of a part. The tbl of a table split
// into rows is not a part root, so it finds nothing for that table; Tabelle looks in gruppen
// first.
const Stueck* Index::StueckVon(pugi::xml_node n) const {
    for (; n; n = n.parent()) {
        auto it = nachWurzel.find(n.internal_object());
        if (it != nachWurzel.end()) return it->second;
    }
    return nullptr;
}

// A linear search over the part's paragraphs. It returns the story position of the paragraph's
// first unit, or -1 for a node that is not indexed.
int32_t Index::AbsatzStart(pugi::xml_node p) const {
    const Stueck* s = StueckVon(p);
    if (!s) return -1;
    for (const auto& a : s->absaetze)
        if (a.p == p) return Start(*s) + a.start;
    return -1;
}

// A view is one of two kinds. A group view has erste set and its rows are parts. A local view has
// lokal set: a table inside one part, with positions offset by basis.
int32_t TabSicht::Start() const { return erste ? x->Start(*erste) : basis + lokal->start; }

// For a group, the end is the end of its last row part, including that row's end unit.
int32_t TabSicht::End() const {
    if (!erste) return basis + lokal->end;
    const Stueck& letzte = *x->stuecke[static_cast<size_t>(erste->nr + anzahl - 1)];
    return x->Start(letzte) + letzte.Laenge();
}

int32_t TabSicht::Zeilen() const { return erste ? anzahl : static_cast<int32_t>(lokal->zeilen.size()); }

// Copies the row and turns its local positions, and those of its cells, into story positions. A
// group row is offset by its own part's start, a local row by basis. For example, a row at local 4
// to 9 in a part starting at 100 becomes 104 to 109.
ZeilenInfo TabSicht::Zeile(int32_t i) const {
    ZeilenInfo z;
    int32_t b = basis;
    if (erste) {
        const Stueck& s = *x->stuecke[static_cast<size_t>(erste->nr + i)];
        z = s.zeile;
        b = x->Start(s);
    } else {
        z = lokal->zeilen[static_cast<size_t>(i)];
    }
    z.start += b;
    z.end += b;
    for (auto& c : z.zellen) {
        c.start += b;
        c.end += b;
    }
    return z;
}

namespace {
TabSicht GruppenSicht(const Index& x, pugi::xml_node tbl, const Index::Gruppe& gr) {
    TabSicht t;
    t.tbl = tbl;
    t.x = &x;
    t.erste = gr.erste;
    t.anzahl = gr.anzahl;
    return t;
}
// basis is computed once here. The view's positions hold until the index shifts this part.
TabSicht LokaleSicht(const Index& x, const Stueck& s, const TabInfo& ti) {
    TabSicht t;
    t.tbl = ti.tbl;
    t.x = &x;
    t.lokal = &ti;
    t.basis = x.Start(s);
    t.ebene = ti.ebene;
    return t;
}
}  // namespace

// Groups are found by their table node. Other tables are found in the part that contains them, by
// a linear search.
std::optional<TabSicht> Index::Tabelle(pugi::xml_node tbl) const {
    auto g = gruppen.find(tbl.internal_object());
    if (g != gruppen.end()) return GruppenSicht(*this, tbl, g->second);
    const Stueck* s = StueckVon(tbl);
    if (!s) return std::nullopt;
    for (const auto& ti : s->tabellen)
        if (ti.tbl == tbl) return LokaleSicht(*this, *s, ti);
    return std::nullopt;
}

// Collects tables that overlap the range [a, b], with both ends inclusive for local tables. The
// scan starts at the part holding a, clamped into the story, and stops at the first part that
// starts after b. Rows of a group are consecutive parts, so letzteGruppe adds each group once, as
// soon as any of its rows is reached. Local tables come in part order, outer before nested.
std::vector<TabSicht> Index::Tabellen(int32_t a, int32_t b) const {
    std::vector<TabSicht> r;
    if (stuecke.empty()) return r;
    a = std::clamp(a, 0, std::max(0, gesamt - 1));
    const Stueck* s = gesamt > 0 ? &StueckBei(a) : stuecke.front().get();
    pugi::xml_node letzteGruppe;
    for (auto i = static_cast<size_t>(s->nr); i < stuecke.size(); ++i) {
        const Stueck& t = *stuecke[i];
        int32_t st = Start(t);
        if (st > b) break;
        if (t.tabelle && t.tabelle != letzteGruppe) {
            letzteGruppe = t.tabelle;
            r.push_back(GruppenSicht(*this, t.tabelle, gruppen.at(t.tabelle.internal_object())));
        }
        for (const auto& ti : t.tabellen)
            if (st + ti.start <= b && st + ti.end >= a) r.push_back(LokaleSicht(*this, t, ti));
    }
    return r;
}

// gesamt is past the last position, so every table starts within the range.
std::vector<TabSicht> Index::AlleTabellen() const { return Tabellen(0, gesamt); }

namespace {
template <class F>
void Erste(const std::vector<Index::Verweis>& v, F&& passt, const Index::Verweis*& beste) {
    for (const auto& w : v) {
        if (!passt(w.s->marken[static_cast<size_t>(w.i)])) continue;
        if (!beste || Frueher(*w.s, w.i, *beste->s, beste->i)) beste = &w;
    }
}
// The story position of the referenced mark, or -1 for none.
int32_t Abs(const Index& x, const Index::Verweis* w) {
    return w ? x.Start(*w->s) + w->s->marken[static_cast<size_t>(w->i)].pos : -1;
}
}  // namespace

// For each of the three kinds separately, the earliest occurrence of this comment id is taken. A
// kind that is missing gives -1. An unknown id returns the default marks unchanged.
KommentarMarken Index::Kommentar(const std::string& id) const {
    KommentarMarken m;
    auto it = kommentare.find(id);
    if (it == kommentare.end()) return m;
    for (auto art : {Fundstelle::Art::KommentarStart, Fundstelle::Art::KommentarEnde, Fundstelle::Art::Referenz}) {
        const Verweis* beste = nullptr;
        Erste(it->second, [&](const Fundstelle& f) { return f.art == art; }, beste);
        int32_t p = Abs(*this, beste);
        if (art == Fundstelle::Art::KommentarStart) m.start = p;
        if (art == Fundstelle::Art::KommentarEnde) m.ende = p;
        if (art == Fundstelle::Art::Referenz) m.ref = p;
    }
    return m;
}

// Ids come in the unordered map's order, which is unspecified.
std::vector<std::string> Index::KommentarIds() const {
    std::vector<std::string> r;
    r.reserve(kommentare.size());
    for (const auto& [id, v] : kommentare)
        if (!v.empty()) r.push_back(id);
    return r;
}

// With duplicate starts under one name, only the earliest counts. The end is the earliest end with
// the same id that does not come before that start. If there is none, ende is -1. An empty name
// returns the default pair.
MarkenPaar Index::Textmarke(const std::string& name) const {
    MarkenPaar m;
    auto it = markenStart.find(name);
    if (it == markenStart.end() || name.empty()) return m;
    const Verweis* start = nullptr;
    Erste(it->second, [](const Fundstelle&) { return true; }, start);
    if (!start) return m;
    const Fundstelle& fs = start->s->marken[static_cast<size_t>(start->i)];
    m.id = fs.id;
    m.start = Abs(*this, start);
    auto e = markenEnde.find(fs.id);
    if (e == markenEnde.end()) return m;
    const Verweis* ende = nullptr;
    for (const auto& w : e->second) {
        if (Frueher(*w.s, w.i, *start->s, start->i)) continue;
        if (!ende || Frueher(*w.s, w.i, *ende->s, ende->i)) ende = &w;
    }
    m.ende = Abs(*this, ende);
    return m;
}

// Names are sorted, so the order does not depend on the map.
std::vector<std::string> Index::TextmarkenNamen() const {
    std::vector<std::string> r;
    for (const auto& [name, v] : markenStart)
        if (!v.empty() && !name.empty()) r.push_back(name);
    std::sort(r.begin(), r.end());
    return r;
}

// Collects marks at positions in the half-open range [a, b). StueckBei returns the later of parts
// that share a start. So the scan steps back over empty parts just before, whose marks sit at that
// same position. Comment starts, ends and references go to kIds, bookmark starts and ends to mIds.
// An id can appear more than once.
void Index::MarkenIn(int32_t a, int32_t b, std::vector<std::string>& kIds, std::vector<std::string>& mIds) const {
    if (stuecke.empty() || a >= b) return;
    const Stueck* s = &StueckBei(std::clamp(a, 0, std::max(0, gesamt - 1)));
    while (s->nr > 0 && stuecke[static_cast<size_t>(s->nr - 1)]->Laenge() == 0) s = stuecke[static_cast<size_t>(s->nr - 1)].get();
    for (auto i = static_cast<size_t>(s->nr); i < stuecke.size(); ++i) {
        const Stueck& t = *stuecke[i];
        int32_t st = Start(t);
        if (st >= b) break;
        for (const auto& m : t.marken) {
            int32_t p = st + m.pos;
            if (p < a || p >= b) continue;
            bool kommentar = m.art == Fundstelle::Art::KommentarStart || m.art == Fundstelle::Art::KommentarEnde ||
                             m.art == Fundstelle::Art::Referenz;
            (kommentar ? kIds : mIds).push_back(m.id);
        }
    }
}

// Copies of every part's shapes, in part order, with local positions turned into story positions.
std::vector<FormInfo> Index::Formen() const {
    std::vector<FormInfo> r;
    for (const auto& s : stuecke)
        for (FormInfo f : s->formen) {
            f.pos += Start(*s);
            r.push_back(f);
        }
    return r;
}

// Every start, end and reference node of the comment, in registration order rather than document
// order.
std::vector<pugi::xml_node> Index::KommentarKnoten(const std::string& id) const {
    std::vector<pugi::xml_node> r;
    auto it = kommentare.find(id);
    if (it != kommentare.end())
        for (const auto& w : it->second) r.push_back(w.s->marken[static_cast<size_t>(w.i)].knoten);
    return r;
}

// Ends are found by id. Starts are keyed by name, so every start is scanned for a matching id.
std::vector<pugi::xml_node> Index::TextmarkenKnoten(const std::string& id) const {
    std::vector<pugi::xml_node> r;
    if (auto e = markenEnde.find(id); e != markenEnde.end())
        for (const auto& w : e->second) r.push_back(w.s->marken[static_cast<size_t>(w.i)].knoten);
    for (const auto& [name, v] : markenStart)
        for (const auto& w : v)
            if (w.s->marken[static_cast<size_t>(w.i)].id == id) r.push_back(w.s->marken[static_cast<size_t>(w.i)].knoten);
    return r;
}

// --- Kern: keeping the index

namespace {

// Removes every reference to part s from the lookup maps by pointer, and erases keys left empty.
// Each comment mark and bookmark start also has its id count lowered, mirroring Anmelden; bookmark
// ends are counted in neither.
void Abmelden(Index& x, Stueck& s) {
    auto weg = [&](std::unordered_map<std::string, std::vector<Index::Verweis>>& karte, const std::string& schluessel) {
        auto it = karte.find(schluessel);
        if (it == karte.end()) return;
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Index::Verweis& w) { return w.s == &s; }), v.end());
        if (v.empty()) karte.erase(it);
    };
    for (const auto& m : s.marken) {
        switch (m.art) {
            case Fundstelle::Art::KommentarStart:
            case Fundstelle::Art::KommentarEnde:
            case Fundstelle::Art::Referenz:
                weg(x.kommentare, m.id);
                IdAbzaehlen(x.kommentarNummern, m.id);
                break;
            case Fundstelle::Art::MarkeStart:
                weg(x.markenStart, m.name);
                IdAbzaehlen(x.markenNummern, m.id);
                break;
            case Fundstelle::Art::MarkeEnde:
                weg(x.markenEnde, m.id);
                break;
        }
    }
}

// A reference holds the part and the mark's index. It stays valid only while the part's marks are
// unchanged, which is why Messen unregisters before clearing them.
void Anmelden(Index& x, Stueck& s) {
    for (size_t i = 0; i < s.marken.size(); ++i) {
        const auto& m = s.marken[i];
        Index::Verweis w{&s, static_cast<int32_t>(i)};
        switch (m.art) {
            case Fundstelle::Art::KommentarStart:
            case Fundstelle::Art::KommentarEnde:
            case Fundstelle::Art::Referenz:
                x.kommentare[m.id].push_back(w);
                IdZaehlen(x.kommentarNummern, m.id);
                break;
            case Fundstelle::Art::MarkeStart:
                x.markenStart[m.name].push_back(w);
                IdZaehlen(x.markenNummern, m.id);
                break;
            case Fundstelle::Art::MarkeEnde:
                x.markenEnde[m.id].push_back(w);
                break;
        }
    }
}

// Order matters. Abmelden needs the old marks, so it runs before they are cleared. alt keeps the
// old length for correcting gesamt. For example, part 4 growing from 10 to 12 units adds 2 to
// gesamt. It also caps gueltigBis at 5, because the part's own start is unchanged but later starts
// move.
void Messen(Kern& k, Geschichte& g, Stueck& s) {
    Index& x = g.idx;
    int32_t alt = s.Laenge();
    Abmelden(x, s);
    s.tabellen.clear();
    s.absaetze.clear();
    s.marken.clear();
    s.formen.clear();
    s.zeile = ZeilenInfo{};
    // Built in buffers that keep their capacity, so each part holds exactly its units and
    // paragraphs, allocated once.
    static thread_local std::vector<Einheit> puffer;
    static thread_local std::vector<AbsatzInfo> absatzPuffer;
    puffer.clear();
    absatzPuffer.clear();
    // Only the main story indexes marks, comment references and shapes.
    Bauer b{s, g.typ == Geschichte::Typ::Haupt, k, puffer, absatzPuffer};
    // A part with a table is a single row measured at depth 1; any other part is one block of the
    // story root.
    if (s.tabelle)
        b.Zeile(s.wurzel);
    else
        b.Block(s.wurzel);
    s.e.assign(puffer.begin(), puffer.end());
    s.absaetze.assign(absatzPuffer.begin(), absatzPuffer.end());
    Anmelden(x, s);
    s.alt = false;
    x.gesamt += s.Laenge() - alt;
    if (s.Laenge() != alt) x.gueltigBis = std::min(x.gueltigBis, s.nr + 1);
}

// Part s is measured again at the next lookup.
void Vormerken(Index& x, Stueck* s) {
    // The alt flag keeps a part from being queued twice.
    if (s->alt) return;
    s->alt = true;
    x.zuMessen.push_back(s);
}

// Parts from ab onward get their list index as number, and their cached starts become invalid.
void Nummern(Index& x, size_t ab) {
    for (size_t i = ab; i < x.stuecke.size(); ++i) x.stuecke[i]->nr = static_cast<int32_t>(i);
    x.gueltigBis = std::min(x.gueltigBis, static_cast<int32_t>(ab));
}

// The part is registered by its root and queued for measuring. Its length enters gesamt only when
// Messen runs.
std::unique_ptr<Stueck> NeuesStueck(Index& x, pugi::xml_node wurzel, pugi::xml_node tabelle) {
    auto s = std::make_unique<Stueck>();
    s->wurzel = wurzel;
    s->tabelle = tabelle;
    x.nachWurzel[wurzel.internal_object()] = s.get();
    x.zuMessen.push_back(s.get());
    return s;
}

// The parts of block c of the story root, appended to r.
void BlockStuecke(Index& x, pugi::xml_node c, std::vector<std::unique_ptr<Stueck>>& r) {
    // A table that holds only rows becomes one part per row. Its group records the first row part
    // and the count. AusZeilen guarantees at least one row, so r[erste] exists.
    if (IstW(c, "tbl") && AusZeilen(c)) {
        const size_t erste = r.size();
        for (auto tr = c.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) r.push_back(NeuesStueck(x, tr, c));
        x.gruppen[c.internal_object()] = Index::Gruppe{r[erste].get(), static_cast<int32_t>(r.size() - erste)};
    } else {
        r.push_back(NeuesStueck(x, c, {}));
    }
}

// How many parts block c of the story root makes.
size_t StueckZahl(pugi::xml_node c) {
    // Has to agree with BlockStuecke, since Idx reserves space by this count.
    if (!IstW(c, "tbl") || !AusZeilen(c)) return 1;
    size_t n = 0;
    for (auto tr = c.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) ++n;
    return n;
}

// The part behind which parts for node n go: the last part of the nearest element before n that has parts.
long Vorgaenger(const Index& x, pugi::xml_node n) {
    // Siblings without parts, such as blocks still waiting in g.neu, are skipped. -1 means the new
    // parts go at the front.
    for (auto v = n.previous_sibling(); v; v = v.previous_sibling()) {
        if (v.type() != pugi::node_element) continue;
        if (auto g = x.gruppen.find(v.internal_object()); g != x.gruppen.end()) return g->second.erste->nr + g->second.anzahl - 1;
        if (auto s = x.nachWurzel.find(v.internal_object()); s != x.nachWurzel.end()) return s->second->nr;
    }
    return -1;
}

void Einsetzen(Index& x, size_t an, std::vector<std::unique_ptr<Stueck>> neu) {
    // Renumbering from an also invalidates cached starts from there on.
    x.stuecke.insert(x.stuecke.begin() + static_cast<long>(an), std::make_move_iterator(neu.begin()),
                     std::make_move_iterator(neu.end()));
    Nummern(x, an);
}

void Entnehmen(Index& x, size_t von, size_t anzahl) {
    // Each part is unregistered, its length taken out of gesamt, and its root lookup dropped. It
    // is also removed from the measuring queue, so the queue holds no pointer to a destroyed part.
    for (size_t i = von; i < von + anzahl; ++i) {
        Stueck* s = x.stuecke[i].get();
        Abmelden(x, *s);
        x.gesamt -= s->Laenge();
        x.nachWurzel.erase(s->wurzel.internal_object());
        x.zuMessen.erase(std::remove(x.zuMessen.begin(), x.zuMessen.end(), s), x.zuMessen.end());
    }
    x.stuecke.erase(x.stuecke.begin() + static_cast<long>(von), x.stuecke.begin() + static_cast<long>(von + anzahl));
    Nummern(x, von);
}

// Three cases. A new direct child of the root gets its own parts after its predecessor; one
// already indexed, for example by a rebuild, is skipped. A new row of a split table becomes a part
// after the previous row. Anything else makes the part containing it measure again.
void Aufnehmen(Geschichte& g, pugi::xml_node n) {
    Index& x = g.idx;
    pugi::xml_node eltern = n.parent();
    if (!eltern) return;  // removed again before it was indexed
    if (eltern == g.wurzel) {
        if (x.nachWurzel.count(n.internal_object()) || x.gruppen.count(n.internal_object())) return;
        std::vector<std::unique_ptr<Stueck>> neu;
        BlockStuecke(x, n, neu);
        Einsetzen(x, static_cast<size_t>(Vorgaenger(x, n) + 1), std::move(neu));
        return;
    }
    if (IstW(n, "tr")) {
        auto gr = x.gruppen.find(eltern.internal_object());
        if (gr != x.gruppen.end()) {
            if (x.nachWurzel.count(n.internal_object())) return;
            long vor = Vorgaenger(x, n);
            // With no earlier row indexed, the new row goes just before the group's first part.
            if (vor < 0) vor = gr->second.erste->nr - 1;
            std::vector<std::unique_ptr<Stueck>> neu;
            neu.push_back(NeuesStueck(x, n, eltern));
            Stueck* s = neu.front().get();
            Einsetzen(x, static_cast<size_t>(vor + 1), std::move(neu));
            if (s->nr < gr->second.erste->nr) gr->second.erste = s;
            ++gr->second.anzahl;
            return;
        }
    }
    // Inside a part: that part changes.
    if (const Stueck* s = x.StueckVon(eltern)) Vormerken(x, const_cast<Stueck*>(s));
}

}  // namespace

// Brings the index up to date in a fixed order. A stale story is rebuilt from its root, which
// covers all pending insertions, so these are dropped. Then pending insertions are placed, so that
// new parts join the measuring queue. Queued parts are measured next. Last, the story is given a
// final paragraph mark.
const Index& Kern::Idx(Geschichte& g) {
    if (!g.gueltig) Fehler(fehler::ObjektGeloescht);
    Index& x = g.idx;
    if (g.alt) {
        x = Index{};
        g.neu.clear();
        // Counted first, so the part list and the lookup by root grow once, not by doubling.
        size_t anzahl = 0;
        for (auto c = g.wurzel.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) anzahl += StueckZahl(c);
        x.stuecke.reserve(anzahl);
        x.nachWurzel.reserve(anzahl);
        x.zuMessen.reserve(anzahl);
        for (auto c = g.wurzel.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) BlockStuecke(x, c, x.stuecke);
        Nummern(x, 0);
        g.alt = false;
    }
    if (!g.neu.empty()) {
        auto neu = std::move(g.neu);
        g.neu.clear();
        for (auto n : neu) Aufnehmen(g, n);
    }
    if (!x.zuMessen.empty()) {
        auto liste = std::move(x.zuMessen);
        x.zuMessen.clear();
        for (Stueck* s : liste)
            if (s->alt) Messen(*this, g, *s);
    }
    // The last unit is checked. An empty story, or one that ends in a cell or row end, fails the
    // check.
    if (x.gesamt == 0 || x.E(x.gesamt - 1).art != Art::Absatz) {
        // There is always a final paragraph mark: a story stored without one (a body of only its
        // section properties, an empty text box, a story that ends with a table) gets an empty
        // paragraph where the word processor adds it on opening, before the body's section
        // properties. The part is written again only when the story is edited.
        auto anhaengen = [](pugi::xml_node wurzel) {
            pugi::xml_node letzte = wurzel.last_child();
            while (letzte && letzte.type() != pugi::node_element) letzte = letzte.previous_sibling();
            return letzte && IstW(letzte, "sectPr") ? wurzel.insert_child_before("w:p", letzte) : wurzel.append_child("w:p");
        };
        pugi::xml_node p = anhaengen(g.wurzel);
        // If the paragraph could not be added, the index is returned as it is.
        if (!p) return x;
        if (g.spiegel) anhaengen(g.spiegel);
        Eingefuegt(g, p);
        // The new paragraph went through Eingefuegt, so indexing again picks it up.
        return Idx(g);
    }
    return x;
}

void Kern::Veraltet(Geschichte& g) {
    // A comment story marks the comments part as changed; every other story marks the main part.
    if (g.typ == Geschichte::Typ::Kommentar && kommentarTeil) kommentarTeil->geaendert = true;
    if (g.typ != Geschichte::Typ::Kommentar && haupt) haupt->geaendert = true;
    if (g.typ == Geschichte::Typ::Textfeld) {
        // The main story's index does not look into text boxes: it keeps its parts.
        g.alt = true;
        Gespiegelt(g);
    }
}

void Kern::Geaendert(Geschichte& g, pugi::xml_node n) {
    // A story that is already stale, or is a text box, is simply rebuilt at its next lookup.
    if (g.alt || g.typ == Geschichte::Typ::Textfeld) {
        g.alt = true;
        return;
    }
    Index& x = g.idx;
    // A change to a split table's own node can touch every row, so all its row parts are queued.
    if (auto gr = x.gruppen.find(n.internal_object()); gr != x.gruppen.end()) {
        for (int32_t i = 0; i < gr->second.anzahl; ++i) {
            Vormerken(x, x.stuecke[static_cast<size_t>(gr->second.erste->nr + i)].get());
        }
        return;
    }
    if (const Stueck* s = x.StueckVon(n)) {
        Vormerken(x, const_cast<Stueck*>(s));
        return;
    }
    // Not in a part: inside a block not yet indexed, or the root itself.
    for (auto m = n; m; m = m.parent())
        for (auto neu : g.neu)
            if (neu == m) return;
    g.alt = true;
}

void Kern::Eingefuegt(Geschichte& g, pugi::xml_node n) {
    if (g.alt || g.typ == Geschichte::Typ::Textfeld) {
        g.alt = true;
        return;
    }
    // Placing the node is left to the next Idx call.
    g.neu.push_back(n);
}

// Has to run while n is still attached, since it walks parent links. Pending insertions at or
// under n are dropped first, so they are never placed. A split table loses all its row parts. A
// single part is taken out, and a row also updates its group. A direct child of the root with no
// part needs nothing. Anything else changes its parent's part.
void Kern::VorEntfernen(Geschichte& g, pugi::xml_node n) {
    // A new node that goes before it was indexed, or one inside it.
    g.neu.erase(std::remove_if(g.neu.begin(), g.neu.end(),
                               [&](pugi::xml_node m) {
                                   for (; m; m = m.parent())
                                       if (m == n) return true;
                                   return false;
                               }),
                g.neu.end());
    if (g.alt || g.typ == Geschichte::Typ::Textfeld) {
        g.alt = true;
        return;
    }
    Index& x = g.idx;
    if (auto gr = x.gruppen.find(n.internal_object()); gr != x.gruppen.end()) {
        size_t von = static_cast<size_t>(gr->second.erste->nr);
        size_t anzahl = static_cast<size_t>(gr->second.anzahl);
        x.gruppen.erase(gr);
        Entnehmen(x, von, anzahl);
        return;
    }
    if (auto s = x.nachWurzel.find(n.internal_object()); s != x.nachWurzel.end()) {
        Stueck* t = s->second;
        if (t->tabelle) {
            auto gr2 = x.gruppen.find(t->tabelle.internal_object());
            if (gr2 != x.gruppen.end()) {
                if (--gr2->second.anzahl == 0) {
                    x.gruppen.erase(gr2);
                } else if (gr2->second.erste == t) {
                    // Rows of a group are consecutive parts, so the next part is the group's next
                    // row.
                    gr2->second.erste = x.stuecke[static_cast<size_t>(t->nr + 1)].get();
                }
            }
        }
        Entnehmen(x, static_cast<size_t>(t->nr), 1);
        return;
    }
    if (n.parent() == g.wurzel) return;  // a block not yet indexed
    Geaendert(g, n.parent());
}

std::shared_ptr<Kern> Kern::Von(Document& d) { return d.k_; }

// Orders the ends, clamps them to [0, n] and widens them to whole surrogate pairs. For example,
// s=5, e=2 with n=4 gives [2, 4]. The range is kept as a weak pointer, so later edits shift it;
// expired entries are pruned here.
std::shared_ptr<Bereich> Kern::NeuerBereich(const std::shared_ptr<Geschichte>& g, int32_t s, int32_t e) {
    auto b = std::make_shared<Bereich>();
    b->k = shared_from_this();
    b->g = g;
    const Index& x = Idx(*g);
    int32_t n = x.Gesamt();
    b->s = x.Ganz(std::clamp(std::min(s, e), 0, n), false);
    // An insertion point stays one (before the character), so it never takes a character in.
    b->e = s == e ? b->s : x.Ganz(std::clamp(std::max(s, e), 0, n), true);
    auto& liste = g->bereiche;
    liste.erase(std::remove_if(liste.begin(), liste.end(), [](const auto& w) { return w.expired(); }), liste.end());
    liste.push_back(b);
    return b;
}

// n units were inserted at p. A start at or after p moves. An end moves when it is after p, or
// when an insertion point sits exactly at p. For example, [3,5] with 2 units inserted at 3 becomes
// [5,7]. [5,5] with an insertion at 5 becomes [7,7]. [2,3] with an insertion at 3 stays [2,3].
void Kern::NachEinfuegen(Geschichte& g, int32_t p, int32_t n) {
    if (n == 0) return;
    for (auto& w : g.bereiche) {
        auto b = w.lock();
        if (!b) continue;
        bool leer = b->s == b->e;
        if (b->s >= p) b->s += n;
        if (b->e > p || (leer && b->e == p)) b->e += n;
        if (b->e < b->s) b->e = b->s;
    }
}

void Kern::NachEntfernen(Geschichte& g, const std::vector<std::pair<int32_t, int32_t>>& stuecke) {
    if (stuecke.empty()) return;
    // Subtracts the removed length before x. The loop stops at the first range not before x, so
    // the ranges must be sorted by start. A position inside a removed range maps to that range's
    // start. For example, with [2,4) and [6,7) removed, 5 maps to 3, 3 maps to 2 and 8 maps to 5.
    auto abbilden = [&](int32_t x) {
        int32_t weg = 0;
        for (auto [a, b] : stuecke) {
            if (x <= a) break;
            weg += std::min(x, b) - a;
        }
        return x - weg;
    };
    for (auto& w : g.bereiche) {
        auto b = w.lock();
        if (!b) continue;
        b->s = abbilden(b->s);
        b->e = abbilden(b->e);
    }
}

std::shared_ptr<TabellenAnker> Kern::AnkerFuer(const std::shared_ptr<Geschichte>& g, pugi::xml_node tbl) {
    // One anchor per table node. It is reused while it is alive, not deleted and still points at
    // the same node; otherwise a new one replaces the entry.
    auto& w = anker[tbl.internal_object()];
    auto a = w.lock();
    if (a && !a->geloescht && a->tbl == tbl) return a;
    a = std::make_shared<TabellenAnker>();
    a->tbl = tbl;
    a->g = g;
    w = a;
    return a;
}

// The anchor is resolved through the current index. A table that is deleted or no longer indexed
// raises an error.
TabSicht Kern::TabelleVon(const TabellenAnker& a) {
    if (a.geloescht) Fehler(fehler::ObjektGeloescht);
    auto t = Idx(*a.g).Tabelle(a.tbl);
    if (!t) Fehler(fehler::ObjektGeloescht);
    return *t;
}

int32_t Kern::VmlSchluessel(pugi::xml_node n) {
    // Keys are cached per node, so measuring again gives a shape the same id. New keys come from a
    // counter that counts down.
    auto it = vmlSchluessel.find(n.internal_object());
    if (it != vmlSchluessel.end()) return it->second;
    int32_t s = naechsterVml--;
    vmlSchluessel[n.internal_object()] = s;
    return s;
}

namespace {
bool Innerhalb(pugi::xml_node n, pugi::xml_node wurzel) {
    // n itself counts as inside.
    for (; n; n = n.parent())
        if (n == wurzel) return true;
    return false;
}
}  // namespace

// Before n is detached, everything bound to nodes inside it is cleared. Expired anchors are
// pruned, and anchors of tables inside n are marked deleted. Text box stories under n are kept in
// their map but marked invalid. Comment stories under n are removed. VML keys for nodes under n
// are dropped.
void Kern::Entferne(pugi::xml_node n) {
    if (!n) return;
    for (auto it = anker.begin(); it != anker.end();) {
        auto a = it->second.lock();
        if (!a || a->geloescht) {
            it = anker.erase(it);
            continue;
        }
        if (Innerhalb(a->tbl, n)) {
            a->geloescht = true;
            it = anker.erase(it);
            continue;
        }
        ++it;
    }
    for (auto& [id, g] : textfeldG) {
        if (g->gueltig && Innerhalb(g->wurzel, n)) g->gueltig = false;
    }
    for (auto it = kommentarG.begin(); it != kommentarG.end();) {
        if (Innerhalb(it->second->wurzel, n)) {
            it->second->gueltig = false;
            it = kommentarG.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = vmlSchluessel.begin(); it != vmlSchluessel.end();) {
        if (Innerhalb(pugi::xml_node(it->first), n))
            it = vmlSchluessel.erase(it);
        else
            ++it;
    }
    n.parent().remove_child(n);
}

pugi::xml_node Kern::KommentarKnoten(const std::string& id) {
    if (!kommentarTeil) return {};
    // The id-to-node map is built lazily from the w:comment children. With duplicate ids, emplace
    // keeps the first. It is rebuilt whenever kommentarNachGueltig has been cleared.
    if (!kommentarNachGueltig) {
        kommentarNach.clear();
        kommentarTeilNummern.clear();
        for (auto c = kommentarTeil->doc.document_element().child("w:comment"); c; c = c.next_sibling("w:comment")) {
            kommentarNach.emplace(c.attribute("w:id").value(), c);
            IdZaehlen(kommentarTeilNummern, c.attribute("w:id").value());
        }
        kommentarNachGueltig = true;
    }
    auto it = kommentarNach.find(id);
    return it == kommentarNach.end() ? pugi::xml_node() : it->second;
}

std::shared_ptr<Geschichte> Kern::KommentarGeschichte(const std::string& id) {
    // A cached story is reused while it is valid; otherwise a new one is made over the current
    // comment node.
    auto it = kommentarG.find(id);
    if (it != kommentarG.end() && it->second->gueltig) return it->second;
    auto knoten = KommentarKnoten(id);
    if (!knoten) Fehler(fehler::ObjektGeloescht);
    auto g = std::make_shared<Geschichte>();
    g->typ = Geschichte::Typ::Kommentar;
    g->wurzel = knoten;
    g->kommentarId = id;
    kommentarG[id] = g;
    return g;
}

std::shared_ptr<Geschichte> Kern::TextfeldGeschichte(int32_t formId) {
    // Invalid stories, for example after Entferne, are replaced by a new one over the current
    // roots.
    auto it = textfeldG.find(formId);
    if (it != textfeldG.end() && it->second->gueltig) return it->second;
    pugi::xml_node haupt_, spiegel_;
    TextfeldWurzeln(formId, haupt_, spiegel_);
    auto g = std::make_shared<Geschichte>();
    g->typ = Geschichte::Typ::Textfeld;
    g->wurzel = haupt_;
    g->spiegel = spiegel_;
    g->formId = formId;
    textfeldG[formId] = g;
    return g;
}

void Kern::TextfeldWurzeln(int32_t formId, pugi::xml_node& haupt_, pugi::xml_node& spiegel_) {
    // The DrawingML text box content is preferred as the main root. VML content then becomes its
    // mirror, or the main root if there is no DrawingML content. Having neither raises an error.
    FormKnoten f = Form(formId);
    haupt_ = spiegel_ = pugi::xml_node();
    if (f.spPr) {
        haupt_ = f.spPr.parent().child("wps:txbx").child("w:txbxContent");
    }
    if (f.vml) {
        auto t = f.vml.child("v:textbox").child("w:txbxContent");
        if (!haupt_)
            haupt_ = t;
        else
            spiegel_ = t;
    }
    if (!haupt_) Fehler(fehler::ElementFehlt);
}

std::string Kern::Text(Geschichte& g, int32_t a, int32_t b) {
    const Index& x = Idx(g);
    std::u16string t;
    // b is clamped to at least a, and both ends are widened to whole surrogate pairs. A cell or
    // row end adds two characters, "\r\a". For example, a one-cell row holding "x" gives
    // "x\r\a\r\a" before conversion to UTF-8.
    a = x.Ganz(std::clamp(a, 0, x.Gesamt()), false);
    b = x.Ganz(std::clamp(b, a, x.Gesamt()), true);
    x.Fuer(a, b, [&](int32_t, const Einheit& u) {
        switch (u.art) {
            case Art::Zeichen:
            case Art::Tab:
            case Art::Umbruch:
                t += u.z;
                break;
            case Art::Absatz:
                t += u'\r';
                break;
            case Art::Zelle:
            case Art::Zeile:
                t += u"\r\a";
                break;
        }
    });
    return U8(t);
}

}  // namespace flavo::word::detail

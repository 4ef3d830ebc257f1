// Run and paragraph formatting, styles, widths of tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "platform/word/Kern.h"

namespace flavo::word::detail {

namespace {
// Kinds of unit that sit inside a run: LaeufeIsolieren and RunEigenschaft take the unit node's
// parent as the run and read its rPr.
bool IstInline(Art a) { return a == Art::Zeichen || a == Art::Tab || a == Art::Umbruch; }
}  // namespace

// Splits runs so that units [a, b) end up in whole runs of their own, and returns those runs in
// document order. Consecutive inline units with the same parent run form one piece. For example,
// if a run holds w:t "Hallo" and the range covers offsets 1 to 3, the right split leaves "Hall" in
// the run and moves "o" into a new run after it. The left split then moves "H" into a new run
// before it, so the returned run holds "all".
std::vector<pugi::xml_node> Kern::LaeufeIsolieren(Geschichte& g, int32_t a, int32_t b) {
    const Index& x = Idx(g);
    a = std::clamp(a, 0, x.Gesamt());
    // b is clamped to at least a, so a reversed range becomes empty instead of failing.
    b = std::clamp(b, a, x.Gesamt());
    struct Stueck {
        pugi::xml_node r;
        Einheit erste, letzte;
    };
    std::vector<Stueck> stuecke;
    // Non-inline units are skipped. A unit joins the last piece only when it shares that piece's
    // run, so each piece records its first and last unit in one run.
    x.Fuer(a, b, [&](int32_t, const Einheit& u) {
        if (!IstInline(u.art)) return;
        pugi::xml_node r = u.knoten.parent();
        if (!stuecke.empty() && stuecke.back().r == r)
            stuecke.back().letzte = u;
        else
            stuecke.push_back({r, u, u});
    });
    std::vector<pugi::xml_node> laeufe;
    bool geteilt = false;
    for (auto& s : stuecke) {
        pugi::xml_node R = s.r;
        // Marks the paragraph changed before each structural edit and notes that the index must be
        // dropped after the loop.
        auto teilt = [&] {
            Geaendert(g, R.parent());
            geteilt = true;
        };
        // Right side first, so the first unit's node stays valid.
        const Einheit& v = s.letzte;
        pugi::xml_node X = v.knoten;
        // Splits only when the last unit is not the final character of its w:t. X keeps the text
        // up to and including that character, and the tail goes into a new w:t after it.
        if (v.art == Art::Zeichen && static_cast<size_t>(v.offset + 1) < TextVon(X).size()) {
            std::u16string t = TextVon(X);
            teilt();
            auto rest = R.insert_child_after("w:t", X);
            TextSetzen(rest, t.substr(static_cast<size_t>(v.offset + 1)));
            TextSetzen(X, t.substr(0, static_cast<size_t>(v.offset + 1)));
        }
        bool danach = false;
        // Any element after X, including a tail w:t just created, means the run extends past the
        // range.
        for (auto c = X.next_sibling(); c; c = c.next_sibling()) danach = danach || c.type() == pugi::node_element;
        if (danach) {
            teilt();
            // The new run after R gets a copy of R's rPr, so the moved content keeps its
            // formatting.
            auto neu = R.parent().insert_child_after("w:r", R);
            if (auto rPr = R.child("w:rPr")) neu.append_copy(rPr);
            for (auto c = X.next_sibling(); c;) {
                auto n = c.next_sibling();
                neu.append_move(c);
                c = n;
            }
        }
        const Einheit& f = s.erste;
        pugi::xml_node Y = f.knoten;
        // When the first and last unit share one w:t, X has already been cut from its start, so
        // f.offset still counts from the text's start and stays valid here.
        if (f.art == Art::Zeichen && f.offset > 0) {
            std::u16string t = TextVon(Y);
            teilt();
            auto vorn = R.insert_child_before("w:t", Y);
            TextSetzen(vorn, t.substr(0, static_cast<size_t>(f.offset)));
            TextSetzen(Y, t.substr(static_cast<size_t>(f.offset)));
        }
        bool davor = false;
        for (auto c = Y.previous_sibling(); c; c = c.previous_sibling())
            davor = davor || (c.type() == pugi::node_element && !IstW(c, "rPr"));
        if (davor) {
            teilt();
            auto neu = R.parent().insert_child_before("w:r", R);
            if (auto rPr = R.child("w:rPr")) neu.append_copy(rPr);
            // Moves everything before Y into the new run except rPr, which R keeps.
            for (auto c = R.first_child(); c && c != Y;) {
                auto n = c.next_sibling();
                if (!IstW(c, "rPr")) neu.append_move(c);
                c = n;
            }
        }
        laeufe.push_back(R);
    }
    // The index is dropped once, after all pieces. The units were collected before any edit, and
    // their offsets would not match the split text.
    if (geteilt) Veraltet(g);
    return laeufe;
}

// Returns the distinct paragraphs of units [a, b) in order of first appearance. An empty or
// reversed range is widened to one unit: a = b = 5 yields the paragraph of unit 5, and a position
// at the end is clamped to the last unit. With no units it returns an empty list.
std::vector<pugi::xml_node> Kern::Absaetze(Geschichte& g, int32_t a, int32_t b) {
    const Index& x = Idx(g);
    int32_t n = x.Gesamt();
    std::vector<pugi::xml_node> r;
    if (n == 0) return r;
    a = std::clamp(a, 0, n - 1);
    b = std::clamp(std::max(b, a + 1), a + 1, n);
    // Deduplicates by raw node pointer, since one paragraph spans many units. Units without a
    // paragraph are skipped.
    std::set<pugi::xml_node_struct*> gesehen;
    x.Fuer(a, b, [&](int32_t, const Einheit& u) {
        if (u.absatz && gesehen.insert(u.absatz.internal_object()).second) r.push_back(u.absatz);
    });
    return r;
}

pugi::xml_node Kern::Stil(const std::string& id) {
    auto it = stilNach.find(id);
    return it == stilNach.end() ? pugi::xml_node() : it->second;
}

namespace {
// Follows the w:basedOn chain from style id and returns the first style's pr/name child. It stops
// on an empty or unknown id and takes at most 20 steps, which also ends a chain that loops back on
// itself.
pugi::xml_node AusStilKette(Kern& k, std::string id, const char* pr, const char* name) {
    for (int tiefe = 0; tiefe < 20 && !id.empty(); ++tiefe) {
        pugi::xml_node st = k.Stil(id);
        if (!st) break;
        if (auto c = st.child(pr).child(name)) return c;
        id = st.child("w:basedOn").attribute("w:val").value();
    }
    return {};
}
// Returns the styleId of the first paragraph style marked w:default. The result is empty when
// there is no styles part or no such style.
std::string StandardAbsatzStil(Kern& k) {
    if (!k.stile) return {};
    for (auto st = k.stile->doc.document_element().child("w:style"); st; st = st.next_sibling("w:style"))
        if (std::strcmp(st.attribute("w:type").value(), "paragraph") == 0 && st.attribute("w:default").as_bool())
            return st.attribute("w:styleId").value();
    return {};
}
}  // namespace

// Resolves a run property in this order: the run's own rPr, its character style chain, the
// paragraph style chain (or the default paragraph style), then docDefaults/rPrDefault. For a
// non-inline unit, the paragraph mark's pPr/rPr stands in for the run. It returns a null node when
// pos is out of range or nothing is found.
pugi::xml_node Kern::RunEigenschaft(Geschichte& g, int32_t pos, const char* name) {
    const Index& x = Idx(g);
    if (pos < 0 || pos >= x.Gesamt()) return {};
    const Einheit& u = x.E(pos);
    pugi::xml_node rPr;
    if (IstInline(u.art))
        rPr = u.knoten.parent().child("w:rPr");
    else if (u.absatz)
        rPr = u.absatz.child("w:pPr").child("w:rPr");
    if (auto c = rPr.child(name)) return c;
    // An empty or absent rStyle gives an empty id, so the chain walk returns at once.
    if (auto c = AusStilKette(*this, rPr.child("w:rStyle").attribute("w:val").value(), "w:rPr", name)) return c;
    if (u.absatz) {
        std::string ps = u.absatz.child("w:pPr").child("w:pStyle").attribute("w:val").value();
        if (ps.empty()) ps = StandardAbsatzStil(*this);
        if (auto c = AusStilKette(*this, ps, "w:rPr", name)) return c;
    }
    if (stile)
        return stile->doc.document_element().child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child(name);
    return {};
}

// Same lookup order as RunEigenschaft, for paragraph properties: direct pPr, paragraph style chain
// or default paragraph style, then docDefaults/pPrDefault.
pugi::xml_node Kern::AbsatzEigenschaft(pugi::xml_node p, const char* name) {
    if (auto c = p.child("w:pPr").child(name)) return c;
    std::string ps = p.child("w:pPr").child("w:pStyle").attribute("w:val").value();
    if (ps.empty()) ps = StandardAbsatzStil(*this);
    if (auto c = AusStilKette(*this, ps, "w:pPr", name)) return c;
    if (stile)
        return stile->doc.document_element().child("w:docDefaults").child("w:pPrDefault").child("w:pPr").child(name);
    return {};
}

// Returns the usable text width in dxa (twentieths of a point) at node bei. Only the nearest
// enclosing table cell is checked: its dxa width counts only above 400, less 216. Otherwise the
// page width minus both margins of the section is used. For example, pgSz 11906 with left and
// right 1134 gives 9638.
int32_t Kern::TextBreite(pugi::xml_node bei) {
    for (auto n = bei; n; n = n.parent()) {
        if (IstW(n, "tc")) {
            auto w = n.child("w:tcPr").child("w:tcW");
            if (std::strcmp(w.attribute("w:type").value(), "dxa") == 0 && w.attribute("w:w").as_int() > 400)
                return w.attribute("w:w").as_int() - 216;
            break;
        }
    }
    // Without a main part, body and sect are null and all sizes read 0, so the fixed fallback is
    // returned.
    pugi::xml_node body = haupt ? haupt->doc.document_element().child("w:body") : pugi::xml_node();
    pugi::xml_node sect = body.child("w:sectPr");
    // The section a paragraph belongs to ends at the next paragraph carrying a sectPr.
    pugi::xml_node block = bei;
    while (block && block.parent() != body) block = block.parent();
    for (auto n = block; n; n = n.next_sibling()) {
        if (auto s = n.child("w:pPr").child("w:sectPr")) {
            sect = s;
            break;
        }
    }
    int32_t w = sect.child("w:pgSz").attribute("w:w").as_int(0);
    int32_t l = sect.child("w:pgMar").attribute("w:left").as_int(0);
    int32_t r = sect.child("w:pgMar").attribute("w:right").as_int(0);
    if (w > 0 && w - l - r > 720) return w - l - r;
    return 9638;  // A4 with 2 cm margins
}

// Rebuilds tblGrid from the cells' widths. Each row lays its cells out from 0, and every
// cumulative edge goes into one sorted set. Grid columns are the gaps between edges, and each
// cell's gridSpan is the number of gaps it covers. For example, rows 3000|3000 and 2000|4000 give
// edges 0, 2000, 3000, 6000 and columns 2000, 1000, 3000. The first row's cells then span 2 and 1,
// the second row's cells 1 and 2, and the table becomes 6000 wide with fixed layout.
void Kern::GitterNeu(pugi::xml_node tbl) {
    auto grid = tbl.child("w:tblGrid");
    std::vector<int64_t> alt;
    for (auto gc = grid.child("w:gridCol"); gc; gc = gc.next_sibling("w:gridCol")) alt.push_back(gc.attribute("w:w").as_int(0));
    // Sum of the old grid widths before column spalte. It serves as the fallback width for cells
    // without a dxa width.
    auto altBis = [&](int32_t spalte) {
        int64_t s = 0;
        for (int32_t i = 0; i < spalte && i < static_cast<int32_t>(alt.size()); ++i) s += alt[static_cast<size_t>(i)];
        return s;
    };
    struct Z {
        pugi::xml_node tc;
        int64_t von, bis;
    };
    std::vector<std::vector<Z>> zeilen;
    std::vector<pugi::xml_node> trs;
    std::set<int64_t> grenzen{0};
    for (auto tr = tbl.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
        int32_t vorSpalten = tr.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
        // Returns before any edit, so a table with a gridBefore row is left entirely unchanged.
        if (vorSpalten > 0) return;  // rows with skipped columns keep their grid
        int64_t x = 0;
        int32_t spalte = 0;
        std::vector<Z> zs;
        for (auto tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
            int32_t spanne = std::max(1, tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
            auto w = tc.child("w:tcPr").child("w:tcW");
            // Width order: a dxa tcW, then the old grid columns the cell spans, then 1440.
            int64_t breite = std::strcmp(w.attribute("w:type").value(), "dxa") == 0 ? w.attribute("w:w").as_int(0) : 0;
            if (breite <= 0) breite = altBis(spalte + spanne) - altBis(spalte);
            if (breite <= 0) breite = 1440;
            zs.push_back({tc, x, x + breite});
            x += breite;
            grenzen.insert(x);
            spalte += spanne;
        }
        zeilen.push_back(std::move(zs));
        trs.push_back(tr);
    }
    std::vector<int64_t> g(grenzen.begin(), grenzen.end());
    while (auto gc = grid.child("w:gridCol")) grid.remove_child(gc);
    for (size_t i = 1; i < g.size(); ++i) grid.append_child("w:gridCol").append_attribute("w:w") = static_cast<long long>(g[i] - g[i - 1]);
    for (auto& zs : zeilen) {
        for (auto& z : zs) {
            // Both edges were inserted into the set, so lower_bound lands on their exact indices.
            auto von = std::lower_bound(g.begin(), g.end(), z.von) - g.begin();
            auto bis = std::lower_bound(g.begin(), g.end(), z.bis) - g.begin();
            auto tcPr = PrSicherstellen(z.tc, "w:tcPr");
            auto w = EigenschaftSetzen(tcPr, "w:tcW", TcPrOrdnung);
            w.remove_attribute("w:w");
            w.remove_attribute("w:type");
            w.append_attribute("w:w") = static_cast<long long>(z.bis - z.von);
            w.append_attribute("w:type") = "dxa";
            auto spanne = bis - von;
            if (spanne > 1) {
                auto gs = EigenschaftSetzen(tcPr, "w:gridSpan", TcPrOrdnung);
                gs.remove_attribute("w:val");
                gs.append_attribute("w:val") = static_cast<long long>(spanne);
            } else if (auto gs = tcPr.child("w:gridSpan")) {
                tcPr.remove_child(gs);
            }
        }
    }
    auto tblPr = PrSicherstellen(tbl, "w:tblPr");
    auto tblW = EigenschaftSetzen(tblPr, "w:tblW", TblPrOrdnung);
    tblW.remove_attribute("w:w");
    tblW.remove_attribute("w:type");
    // The last edge is the widest row's end. A table without rows gets width 0 and an empty grid.
    tblW.append_attribute("w:w") = static_cast<long long>(g.back());
    tblW.append_attribute("w:type") = "dxa";
    auto layout = EigenschaftSetzen(tblPr, "w:tblLayout", TblPrOrdnung);
    layout.remove_attribute("w:type");
    layout.append_attribute("w:type") = "fixed";
    if (haupt) haupt->geaendert = true;
}

}  // namespace flavo::word::detail

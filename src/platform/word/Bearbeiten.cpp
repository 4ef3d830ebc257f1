// Edits of a story: text, paragraph marks, deletions, tables, comments and bookmarks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/word/Kern.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::word::detail {

namespace {

// Units that sit inside a run: a character, a tab or a break. Any other Art, such as Absatz, Zelle
// or Zeile, is not among them.
bool IstInline(Art a) { return a == Art::Zeichen || a == Art::Tab || a == Art::Umbruch; }

// Raises UngueltigerAufruf and never returns, so EndeOrt can end with this call instead of a
// return.
[[noreturn]] void KeinOrt() { Fehler(flavo::fehler::UngueltigerAufruf, "An dieser Stelle kann nichts eingefügt werden."); }

// Splits the w:t `t` before `offset`; the new w:t (after t) holds the rest and is returned.
pugi::xml_node TextTeilen(pugi::xml_node t, int32_t offset) {
    std::u16string s = TextVon(t);
    // The offset is clamped to the text. For "Hallo", an offset of 2 leaves "Ha" in t and puts
    // "llo" in the new w:t; an offset of 9 leaves t whole and the new w:t empty.
    auto o = static_cast<size_t>(std::clamp<int32_t>(offset, 0, static_cast<int32_t>(s.size())));
    auto rest = t.parent().insert_child_after("w:t", t);
    TextSetzen(rest, s.substr(o));
    TextSetzen(t, s.substr(0, o));
    return rest;
}

// Creates an empty w:r in eltern before vor, or at its end when vor is empty. Given a vorlage run,
// it copies only that run's w:rsid* attributes and its rPr, so new text takes the neighbouring
// run's look without its content.
pugi::xml_node LaufKopf(pugi::xml_node eltern, pugi::xml_node vor, pugi::xml_node vorlage) {
    auto r = vor ? eltern.insert_child_before("w:r", vor) : eltern.append_child("w:r");
    if (vorlage) {
        // The six-character prefix matches every attribute that begins with w:rsid.
        for (auto a = vorlage.first_attribute(); a; a = a.next_attribute())
            if (std::strncmp(a.name(), "w:rsid", 6) == 0) r.append_attribute(a.name()) = a.value();
        if (auto rPr = vorlage.child("w:rPr")) {
            // The copy drops a CommentReference character style and the revision records w:ins,
            // w:del and w:rPrChange, so inserted text is not styled as a comment reference and
            // carries none of the template's revision records.
            auto kopie = r.append_copy(rPr);
            if (auto st = kopie.child("w:rStyle"); st && std::strcmp(st.attribute("w:val").value(), "CommentReference") == 0)
                kopie.remove_child(st);
            for (const char* n : {"w:ins", "w:del", "w:rPrChange"})
                if (auto c = kopie.child(n)) kopie.remove_child(c);
        }
    }
    return r;
}

// Splits run r after its child `nach`: the children after go to a new run behind, which is returned.
pugi::xml_node LaufHintenAbtrennen(pugi::xml_node r, pugi::xml_node nach) {
    // The new run sits directly behind r and gets r's w:rsid* attributes and a copy of its rPr, so
    // both halves keep the same formatting.
    auto neu = r.parent().insert_child_after("w:r", r);
    for (auto a = r.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "w:rsid", 6) == 0) neu.append_attribute(a.name()) = a.value();
    if (auto rPr = r.child("w:rPr")) neu.append_copy(rPr);
    // The next sibling is read before append_move takes c out of r. When `nach` is r's last child,
    // the new run is left with only its rPr.
    for (auto c = nach.next_sibling(); c;) {
        auto n = c.next_sibling();
        neu.append_move(c);
        c = n;
    }
    return neu;
}

// Converts the UTF-8 text to UTF-16 and makes CR the only paragraph separator: a CR LF pair and a
// lone LF each become one CR, so "a\r\nb\nc" becomes "a\rb\rc".
std::u16string Normalisiert(const std::string& text) {
    std::u16string t = U16(text.c_str());
    std::u16string r;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t z = t[i];
        if (z == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') continue;
        if (z == u'\n') z = u'\r';
        // Other control characters are dropped. Tab, \v, \f and 14 stay because Stuecke turns them
        // into a tab, a line break, a page break and a column break.
        if (z < 0x20 && z != u'\r' && z != u'\t' && z != u'\v' && z != u'\f' && z != 14) continue;
        if (z == 0xFFFE || z == 0xFFFF) continue;
        r += z;
    }
    return r;
}

// Writes s into run r before vor, or at its end. Ordinary characters collect into one w:t, and
// each tab or break character becomes its own element: "ab\tc" gives w:t "ab", w:tab, w:t "c".
void Stuecke(pugi::xml_node r, pugi::xml_node vor, const std::u16string& s) {
    std::u16string text;
    auto neu = [&](const char* name) { return vor ? r.insert_child_before(name, vor) : r.append_child(name); };
    // Emits the pending characters before each element, which keeps text and breaks in document
    // order.
    auto flush = [&] {
        if (text.empty()) return;
        TextSetzen(neu("w:t"), text);
        text.clear();
    };
    for (char16_t z : s) {
        if (z == u'\t') {
            flush();
            neu("w:tab");
        } else if (z == u'\v') {
            flush();
            neu("w:br");
        } else if (z == u'\f') {
            flush();
            neu("w:br").append_attribute("w:type") = "page";
        } else if (z == 14) {
            flush();
            neu("w:br").append_attribute("w:type") = "column";
        } else {
            text += z;
        }
    }
    flush();
}

// Counts each UTF-16 code unit as one position; TextEinfuegen advances its insertion point by this
// count after each piece.
int32_t Einheiten(const std::u16string& s) { return static_cast<int32_t>(s.size()); }

// Returns the next sibling that is a block: a paragraph, table, content control, customXml or
// sectPr. Bookmarks and other non-block siblings are skipped. Loeschen keeps a paragraph mark when
// this returns a sectPr.
pugi::xml_node NaechsterBlock(pugi::xml_node p) {
    for (auto c = p.next_sibling(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (IstW(c, "p") || IstW(c, "tbl") || IstW(c, "sdt") || IstW(c, "sectPr") || IstW(c, "customXml")) return c;
    }
    return {};
}
// Works like NaechsterBlock going backwards, except that a sectPr is never returned.
pugi::xml_node VorigerBlock(pugi::xml_node p) {
    for (auto c = p.previous_sibling(); c; c = c.previous_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (IstW(c, "p") || IstW(c, "tbl") || IstW(c, "sdt") || IstW(c, "customXml")) return c;
    }
    return {};
}

// Where text goes that is inserted at the next text of paragraph P, when `c` (a child of
// `eltern`, inside P) and everything after it up to that text take no position. The text goes
// after every mark there that ends something begun before (a comment's scope and its reference,
// a bookmark, a field, a hyperlink or other wrapper it leaves), so nothing that ends at that
// position grows over it; never between the two marks of something that starts and ends there
// (an empty bookmark); and, where that leaves a choice, before what starts there. `geschlossen`
// is false when nothing ended there: the caller then keeps the text with what it follows.
Ort NachDemSchluss(pugi::xml_node eltern, pugi::xml_node c, pugi::xml_node P, bool& geschlossen) {
    // One zero-width step on the way from c to the next text: either a node, with the marks
    // MarkenSammeln finds in it, or the exit from a wrapper.
    struct Stueck {
        pugi::xml_node knoten;  // the zero-width node, or empty when leaving `huelle`
        pugi::xml_node huelle;
        bool platz;  // text may go right after it (not inside a run)
        std::vector<Marke> marken;
    };
    std::vector<Stueck> stuecke;
    // Walks forward through siblings and, when they run out, climbs to the parent, recording each
    // exit. It stops at the first node with text or on leaving P.
    while (eltern) {
        if (!c) {
            if (eltern == P) break;
            // An sdtContent's exit is not recorded on its own; the exit from the enclosing sdt,
            // taken on the next pass, stands for both.
            if (!IstW(eltern, "sdtContent")) {
                Stueck s{{}, eltern, true, {}};
                // Leaving an inline wrapper counts as a closing mark with an empty key. That key
                // never finds an opening partner, so it always counts as ending something begun
                // before.
                if (IstInlineHuelle(eltern)) s.marken.push_back({false, {}});
                stuecke.push_back(std::move(s));
            }
            c = eltern.next_sibling();
            eltern = eltern.parent();
            continue;
        }
        if (HatText(c)) break;
        if (c.type() == pugi::node_element) {
            // A node directly inside a run is not preferred as a place, since text behind it would
            // be inside the run.
            Stueck s{c, {}, !IstW(eltern, "r"), {}};
            MarkenSammeln(c, s.marken);
            stuecke.push_back(std::move(s));
        }
        c = c.next_sibling();
    }
    // Pairs that start and end here, and the last mark that ends something begun before.
    std::map<std::string, std::vector<size_t>> offen;
    std::vector<char> innen(stuecke.size(), 0);  // the place after stuecke[i] lies inside a pair
    long letztesEnde = -1;
    // Openings are stacked per key. A closing whose key has an opening here marks the places from
    // that opening up to itself as inside the pair; any other closing becomes the last end.
    // Example: bookmarkEnd 2, bookmarkStart 9, bookmarkEnd 9 give letztesEnde 0 and mark place 1
    // as inside.
    for (size_t i = 0; i < stuecke.size(); ++i) {
        for (const Marke& m : stuecke[i].marken) {
            if (m.oeffnet) {
                offen[m.schluessel].push_back(i);
                continue;
            }
            auto it = m.schluessel.empty() ? offen.end() : offen.find(m.schluessel);
            if (it == offen.end() || it->second.empty()) {
                letztesEnde = static_cast<long>(i);
                continue;
            }
            for (size_t j = it->second.back(); j < i; ++j) innen[j] = 1;
            it->second.pop_back();
        }
    }
    geschlossen = letztesEnde >= 0;
    if (!geschlossen) return Ort{};
    // Starting at the last end, the first place that is outside a run and outside any pair is
    // taken. In the example above, with place 0 outside a run, the text goes after bookmarkEnd 2
    // and before bookmarkStart 9. If no place qualifies, the last end itself is used.
    size_t wahl = static_cast<size_t>(letztesEnde);
    for (size_t i = wahl; i < stuecke.size(); ++i)
        if (stuecke[i].platz && !innen[i]) {
            wahl = i;
            break;
        }
    const Stueck& s = stuecke[wahl];
    // A wrapper's exit puts the text right after the wrapper, in the wrapper's parent.
    pugi::xml_node nach = s.knoten ? s.knoten : s.huelle;
    Ort ort{nach.parent(), nach.next_sibling()};
    while (ort.vor && ort.vor.type() != pugi::node_element) ort.vor = ort.vor.next_sibling();
    return ort;
}

// Gives the current UTC time as YYYY-MM-DDTHH:MM:SSZ; it is used as a new comment's w:date.
std::string Jetzt() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

}  // namespace

// Finds where content inserted at p goes, as Ort{eltern, vor}: insert before vor in eltern, or
// append when vor is empty. With zwischen false the place may be inside a run, so text joins it;
// with zwischen true it lies between runs, and runs or w:t nodes are split to get there. vorlage
// receives the run whose formatting new text copies, or stays empty.
Ort Kern::EinfuegeOrt(Geschichte& g, int32_t p, bool zwischen, pugi::xml_node* vorlage) {
    const Index& x = Idx(g);
    int32_t n = x.Gesamt();
    if (n == 0) KeinOrt();
    // p is clamped to an existing unit, so a position past the end is treated as the last one.
    // Rows and units outside paragraphs have no place and raise an error.
    p = std::clamp(p, 0, n - 1);
    const Einheit u = x.E(p);
    if (u.art == Art::Zeile || !u.absatz) KeinOrt();
    pugi::xml_node P = u.absatz;
    if (vorlage) *vorlage = pugi::xml_node();
    // When the previous unit is inline in the same paragraph, the text goes right after it, and
    // that unit's run is the template.
    if (p > 0) {
        const Einheit v = x.E(p - 1);
        if (v.absatz == P && IstInline(v.art)) {
            pugi::xml_node X = v.knoten;
            pugi::xml_node R = X.parent();
            if (vorlage) *vorlage = R;
            // Example: both units lie in the w:t "Hallo", with v at offset 1. The w:t splits into
            // "Ha" and "llo", and the place is before "llo" in the same run, or, with zwischen,
            // before the new run split off behind "Ha".
            if (v.art == Art::Zeichen && u.art == Art::Zeichen && u.knoten == X) {
                // Inside one w:t.
                auto rest = TextTeilen(X, v.offset + 1);
                Geaendert(g, P);
                if (!zwischen) return Ort{R, rest};
                auto r2 = LaufHintenAbtrennen(R, X);
                return Ort{R.parent(), r2};
            }
            bool geschlossen = false;
            // Otherwise the zero-width marks between X and the next text decide the place. When
            // none of them ends something, the place is right after X in its run.
            Ort o = NachDemSchluss(R, X.next_sibling(), P, geschlossen);
            if (!geschlossen) {
                pugi::xml_node nach = X.next_sibling();
                while (nach && nach.type() != pugi::node_element) nach = nach.next_sibling();
                o = Ort{R, nach};
                // Text joins the run it follows.
                if (!zwischen) return o;
            }
            // A place outside a run is final. A place inside a run, after a reference or a field's
            // end there, moves behind the run when nothing follows; otherwise the run is split
            // before o.vor.
            if (!IstW(o.eltern, "r")) return o;
            // A reference run or a field's end inside the run: the text goes into a run of its own behind.
            if (!o.vor) return Ort{o.eltern.parent(), o.eltern.next_sibling()};
            auto r2 = LaufHintenAbtrennen(o.eltern, o.vor.previous_sibling());
            Geaendert(g, P);
            return Ort{o.eltern.parent(), r2};
        }
    }
    // At the start of the paragraph.
    if (vorlage && IstInline(u.art)) *vorlage = u.knoten.parent();
    bool geschlossen = false;
    Ort o = NachDemSchluss(P, P.first_child(), P, geschlossen);
    if (!geschlossen) {
        pugi::xml_node L = P.first_child();
        while (L && (L.type() != pugi::node_element || IstW(L, "pPr"))) L = L.next_sibling();
        o = Ort{P, L};
    }
    pugi::xml_node L = o.vor;
    // Without zwischen, when that place is a run whose first content child past rPr is the first
    // unit itself, the text goes inside that run so it joins it.
    if (!zwischen && L && IstInline(u.art) && u.knoten.parent() == L) {
        pugi::xml_node erstes = L.first_child();
        while (erstes && (erstes.type() != pugi::node_element || IstW(erstes, "rPr"))) erstes = erstes.next_sibling();
        if (erstes == u.knoten) return Ort{L, erstes};
    }
    return o;
}

// Inserts text at p and returns how many positions it took. The normalized text is cut at each CR:
// each piece goes in through EinfuegeOrt without zwischen, and each CR becomes a paragraph break.
// Example: "ab\rc" at 10 puts "ab" at 10, a break at 12 and "c" at 13, and returns 4.
int32_t Kern::TextEinfuegen(Geschichte& g, int32_t p, const std::string& text) {
    std::u16string t = Normalisiert(text);
    // Text that normalizes to nothing changes nothing and returns 0.
    if (t.empty()) return 0;
    const Index& x0 = Idx(g);
    if (x0.Gesamt() == 0) KeinOrt();
    p = std::clamp(p, 0, x0.Gesamt() - 1);
    int32_t q = p;
    size_t i = 0;
    // The loop runs while i <= size, so a trailing CR still gets its break. The empty piece after
    // it is skipped, as is the empty piece before a leading CR.
    while (i <= t.size()) {
        size_t j = t.find(u'\r', i);
        std::u16string stueck = t.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
        if (!stueck.empty()) {
            pugi::xml_node vorlage;
            Ort o = EinfuegeOrt(g, q, false, &vorlage);
            // Inside a run, text without tabs or breaks is appended to the w:t before the place,
            // or else prepended to the w:t after it. Anything else is written as new elements by
            // Stuecke.
            if (IstW(o.eltern, "r")) {
                pugi::xml_node vorher = o.vor ? o.vor.previous_sibling() : o.eltern.last_child();
                bool nurText = stueck.find_first_of(u"\t\v\f\x0e") == std::u16string::npos;
                if (nurText && vorher && IstW(vorher, "t")) {
                    TextSetzen(vorher, TextVon(vorher) + stueck);
                } else if (nurText && o.vor && IstW(o.vor, "t")) {
                    TextSetzen(o.vor, stueck + TextVon(o.vor));
                } else {
                    Stuecke(o.eltern, o.vor, stueck);
                }
            } else {
                // Outside a run a new run is made, copying the template run when there is one.
                pugi::xml_node r;
                if (vorlage) {
                    r = LaufKopf(o.eltern, o.vor, vorlage);
                } else {
                    r = o.vor ? o.eltern.insert_child_before("w:r", o.vor) : o.eltern.append_child("w:r");
                    // An empty paragraph: the text takes the paragraph mark's formatting.
                    pugi::xml_node P = o.eltern;
                    while (P && !IstW(P, "p")) P = P.parent();
                    // Revision and move records are stripped from the copied mark formatting, so
                    // the new text carries none of them.
                    if (auto markRPr = P.child("w:pPr").child("w:rPr")) {
                        auto kopie = r.append_copy(markRPr);
                        for (const char* n : {"w:ins", "w:del", "w:rPrChange", "w:moveFrom", "w:moveTo"})
                            if (auto c = kopie.child(n)) kopie.remove_child(c);
                    }
                }
                Stuecke(r, {}, stueck);
            }
            // Geaendert and Veraltet follow each piece, before the next EinfuegeOrt or
            // AbsatzEinfuegenRoh works on the changed tree.
            Geaendert(g, o.eltern);
            Veraltet(g);
            q += Einheiten(stueck);
        }
        if (j == std::u16string::npos) break;
        AbsatzEinfuegenRoh(g, q);
        q += 1;
        i = j + 1;
    }
    // NachEinfuegen is called once for the whole span from p to q, not once per piece.
    NachEinfuegen(g, p, q - p);
    return q - p;
}

// Inserts one paragraph break at p: it clamps p, splits, then reports one inserted position.
// AbsatzEinfuegenRoh leaves that report to its caller, so TextEinfuegen can report its whole span
// at once.
void Kern::AbsatzEinfuegen(Geschichte& g, int32_t p) {
    const Index& x = Idx(g);
    if (x.Gesamt() == 0) KeinOrt();
    p = std::clamp(p, 0, x.Gesamt() - 1);
    AbsatzEinfuegenRoh(g, p);
    NachEinfuegen(g, p, 1);
}

// Splits the paragraph P that holds position q. A new paragraph inserted before P receives the
// content before q, and P keeps the rest with its own mark.
void Kern::AbsatzEinfuegenRoh(Geschichte& g, int32_t q) {
    const Index& x = Idx(g);
    int32_t n = x.Gesamt();
    q = std::clamp(q, 0, n - 1);
    const Einheit u = x.E(q);
    if (u.art == Art::Zeile || !u.absatz) KeinOrt();
    pugi::xml_node P = u.absatz;
    const int32_t absatzStart = x.AbsatzStart(P);
    // The new paragraph copies P's attributes except the w14: ones, and P's pPr without sectPr and
    // pPrChange, so a section break and a tracked property change stay with P only.
    auto neuerAbsatz = [&]() {
        auto pl = P.parent().insert_child_before("w:p", P);
        for (auto a = P.first_attribute(); a; a = a.next_attribute()) {
            if (std::strncmp(a.name(), "w14:", 4) == 0) continue;
            pl.append_attribute(a.name()) = a.value();
        }
        if (auto pPr = P.child("w:pPr")) {
            auto kopie = pl.append_copy(pPr);
            for (const char* nm : {"w:sectPr", "w:pPrChange"})
                if (auto c = kopie.child(nm)) kopie.remove_child(c);
        }
        return pl;
    };
    // At the paragraph's start, the new paragraph gets only the copied properties and the closing
    // marks at P's front. Leading nodes without text are moved while they carry only closing
    // marks; the scan stops at the first text or opening mark, and nodes without marks stay in P.
    if (q == absatzStart) {
        auto pl = neuerAbsatz();
        // Closing marks at the paragraph's start belong to what came before.
        for (auto c = P.first_child(); c;) {
            auto nx = c.next_sibling();
            if (HatText(c)) break;
            std::vector<Marke> marken;
            MarkenSammeln(c, marken);
            bool oeffnet = false;
            for (const Marke& m : marken) oeffnet = oeffnet || m.oeffnet;
            if (oeffnet) break;
            if (!marken.empty()) pl.append_move(c);
            c = nx;
        }
        Eingefuegt(g, pl);
        Geaendert(g, P);
        Veraltet(g);
        return;
    }
    // Elsewhere, EinfuegeOrt with zwischen gives a place between children of C. Each wrapper from
    // C up to P is then cloned in front of itself (name and attributes), its children before B
    // move into the clone, and the wrapper becomes the new B one level up.
    Ort o = EinfuegeOrt(g, q, true, nullptr);
    pugi::xml_node C = o.eltern, B = o.vor;
    while (C && C != P) {
        if (IstW(C, "sdtContent")) {
            // Content controls are not split: the break goes after the control.
            B = C.parent().next_sibling();
            C = C.parent().parent();
            continue;
        }
        auto cl = C.parent().insert_child_before(C.name(), C);
        for (auto a = C.first_attribute(); a; a = a.next_attribute()) cl.append_attribute(a.name()) = a.value();
        for (auto c = C.first_child(); c && c != B;) {
            auto nx = c.next_sibling();
            cl.append_move(c);
            c = nx;
        }
        B = C;
        C = C.parent();
    }
    auto pl = neuerAbsatz();
    // Finally, everything in P before B except pPr moves into the new paragraph.
    for (auto c = P.first_child(); c && c != B;) {
        auto nx = c.next_sibling();
        if (!(c.type() == pugi::node_element && IstW(c, "pPr"))) pl.append_move(c);
        c = nx;
    }
    Eingefuegt(g, pl);
    Geaendert(g, P);
    Veraltet(g);
}

// Deletes positions a up to b (b excluded) and returns how many were removed. weg flags each
// position that goes: tables wholly inside the range go as blocks, characters, tabs and breaks go
// singly, and paragraph marks go only when their paragraph joins the next one or vanishes empty.
int32_t Kern::Loeschen(Geschichte& g, int32_t a, int32_t b) {
    const Index& x = Idx(g);
    int32_t n = x.Gesamt();
    b = std::min(b, n);
    if (b == n) b = n - 1;  // the story's last paragraph mark stays
    a = std::max(a, 0);
    // An empty or reversed range, or one that reaches only the last mark, removes nothing.
    if (a >= b) return 0;
    std::vector<char> weg(static_cast<size_t>(b - a), 0);
    auto W = [&](int32_t i) -> char& { return weg[static_cast<size_t>(i - a)]; };

    // Whole tables go as a whole.
    std::vector<TabSicht> tabellen;
    // Tables not wholly inside the range are skipped, and a table lying within one already taken
    // is covered by it.
    for (const auto& t : x.Tabellen(a, b)) {
        if (t.Start() < a || t.End() > b) continue;
        bool innen = false;
        for (const auto& o : tabellen) innen = innen || (t.Start() >= o.Start() && t.End() <= o.End());
        if (innen) continue;
        tabellen.push_back(t);
        for (int32_t i = t.Start(); i < t.End(); ++i) W(i) = 1;
    }
    std::set<std::string> kommentareWeg;
    std::set<std::string> markenWeg;
    for (const auto& t : tabellen) {
        std::vector<std::string> k, m;
        x.MarkenIn(t.Start(), t.End(), k, m);
        kommentareWeg.insert(k.begin(), k.end());
        markenWeg.insert(m.begin(), m.end());
    }
    {
        // A comment goes with the range when its scope start (or its reference, if it has no
        // scope) lies after a and its reference lies before b. A comment with start 5 and
        // reference 8 goes for a=4, b=10 but stays for a=5.
        std::vector<std::string> k, m;
        x.MarkenIn(a + 1, b, k, m);
        for (const auto& id : k) {
            KommentarMarken km = x.Kommentar(id);
            int32_t s = km.start >= 0 ? km.start : km.ref;
            if (km.ref >= 0 && s > a && km.ref < b) kommentareWeg.insert(id);
        }
    }

    // Characters, tabs and breaks: per w:t the offsets that go.
    std::vector<std::pair<pugi::xml_node, std::vector<int32_t>>> texte;
    std::vector<pugi::xml_node> elemente;
    std::vector<std::pair<int32_t, pugi::xml_node>> marken;  // paragraph marks in range
    pugi::xml_node zuletzt;
    // Positions inside removed tables are skipped. Each other paragraph touched is marked changed
    // once, character offsets are grouped per consecutive w:t, and paragraph marks are collected
    // but not yet flagged.
    x.Fuer(a, b, [&](int32_t i, const Einheit& u) {
        if (W(i)) return;
        if (u.absatz && u.absatz != zuletzt) {
            Geaendert(g, u.absatz);
            zuletzt = u.absatz;
        }
        if (u.art == Art::Zeichen) {
            if (texte.empty() || texte.back().first != u.knoten) texte.push_back({u.knoten, {}});
            texte.back().second.push_back(u.offset);
            W(i) = 1;
        } else if (u.art == Art::Tab || u.art == Art::Umbruch) {
            elemente.push_back(u.knoten);
            W(i) = 1;
        } else if (u.art == Art::Absatz) {
            marken.push_back({i, u.knoten});
        }
    });
    std::vector<pugi::xml_node> laeufe;
    // Each w:t is rebuilt without its listed offsets, walked in step with the text: "Hallo" with
    // offsets 1 and 2 becomes "Hlo". An emptied w:t is removed and its run noted.
    for (auto& [t, offs] : texte) {
        std::u16string s = TextVon(t);
        std::u16string r;
        size_t k = 0;
        for (size_t j = 0; j < s.size(); ++j) {
            if (k < offs.size() && static_cast<int32_t>(j) == offs[k]) {
                ++k;
                continue;
            }
            r += s[j];
        }
        if (r.empty()) {
            laeufe.push_back(t.parent());
            t.parent().remove_child(t);
        } else {
            TextSetzen(t, r);
        }
    }
    for (auto e : elemente) {
        laeufe.push_back(e.parent());
        e.parent().remove_child(e);
    }
    for (const auto& t : tabellen) {
        VorEntfernen(g, t.tbl);
        Entferne(t.tbl);
    }
    // Sorting by the underlying node pointer puts duplicates side by side for unique. Each noted
    // run left without content is then removed.
    std::sort(laeufe.begin(), laeufe.end(), [](pugi::xml_node l, pugi::xml_node r) { return l.internal_object() < r.internal_object(); });
    laeufe.erase(std::unique(laeufe.begin(), laeufe.end()), laeufe.end());
    for (auto r : laeufe)
        if (IstW(r, "r") && IstInhaltLos(r)) r.parent().remove_child(r);

    // Paragraph marks, last first: the paragraph joins the next one, or an emptied paragraph goes.
    for (auto it = marken.rbegin(); it != marken.rend(); ++it) {
        pugi::xml_node P = it->second;
        // A paragraph whose pPr holds a section break keeps its mark.
        if (P.child("w:pPr").child("w:sectPr")) continue;
        pugi::xml_node Q = NaechsterBlock(P);
        if (Q && IstW(Q, "p")) {
            pugi::xml_node vor = Q.first_child();
            while (vor && (vor.type() != pugi::node_element || IstW(vor, "pPr"))) vor = vor.next_sibling();
            for (auto c = P.first_child(); c;) {
                auto nx = c.next_sibling();
                if (!(c.type() == pugi::node_element && IstW(c, "pPr"))) {
                    if (vor)
                        Q.insert_move_before(c, vor);
                    else
                        Q.append_move(c);
                }
                c = nx;
            }
            Geaendert(g, Q);
            VorEntfernen(g, P);
            Entferne(P);
            W(it->first) = 1;
            continue;
        }
        // At the end, or before a sectPr, nothing is joined. Between two tables the paragraph
        // stays, so the tables do not merge. Before any other block the paragraph goes only when
        // it holds nothing but pPr and content-less runs.
        if (!Q || IstW(Q, "sectPr")) continue;
        pugi::xml_node V = VorigerBlock(P);
        if (V && IstW(V, "tbl") && IstW(Q, "tbl")) continue;
        bool leer = true;
        for (auto c = P.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !IstW(c, "pPr") && !(IstW(c, "r") && IstInhaltLos(c))) leer = false;
        if (!leer) continue;
        VorEntfernen(g, P);
        Entferne(P);
        W(it->first) = 1;
    }

    // Flagged positions are merged into half-open spans for NachEntfernen: flags at 3, 4, 5 and 8
    // give {3,6} and {8,9} and a count of 4.
    std::vector<std::pair<int32_t, int32_t>> stuecke;
    int32_t anzahl = 0;
    for (int32_t i = a; i < b; ++i) {
        if (!W(i)) continue;
        ++anzahl;
        if (!stuecke.empty() && stuecke.back().second == i)
            stuecke.back().second = i + 1;
        else
            stuecke.push_back({i, i + 1});
    }
    Veraltet(g);
    // Comments and bookmarks are removed after Veraltet and before NachEntfernen.
    for (const auto& id : kommentareWeg) KommentarEntfernen(id);
    for (const auto& id : markenWeg) TextmarkeEntfernen(g, id);
    NachEntfernen(g, stuecke);
    return anzahl;
}

// Removes every node the index lists for that bookmark id, calling VorEntfernen before each.
void Kern::TextmarkeEntfernen(Geschichte& g, const std::string& id) {
    for (auto c : Idx(g).TextmarkenKnoten(id)) {
        VorEntfernen(g, c);
        c.parent().remove_child(c);
    }
    Veraltet(g);
}

// Works in two independent halves. In the main story, when there is one, each marker node of the
// comment is removed, together with any run it leaves without content, such as the reference run.
// In the comments part, the w:comment goes, along with its map entry and id count.
void Kern::KommentarEntfernen(const std::string& id) {
    if (haupt && hauptG) {
        for (auto c : Idx(*hauptG).KommentarKnoten(id)) {
            auto eltern = c.parent();
            VorEntfernen(*hauptG, c);
            eltern.remove_child(c);
            if (IstW(eltern, "r") && IstInhaltLos(eltern)) {
                VorEntfernen(*hauptG, eltern);
                eltern.parent().remove_child(eltern);
            }
        }
        haupt->geaendert = true;
    }
    if (auto k = KommentarKnoten(id)) {
        Entferne(k);
        kommentarNach.erase(id);
        IdAbzaehlen(kommentarTeilNummern, id);
        kommentarTeil->geaendert = true;
    }
}

// Inserts a table of zeilen rows and spalten columns before the paragraph at p and returns it. Row
// counts outside 1 to GroessteZeilenzahl, or column counts outside 1 to 63, raise an error.
pugi::xml_node Kern::TabelleEinfuegen(Geschichte& g, int32_t p, int32_t zeilen, int32_t spalten) {
    if (zeilen < 1 || spalten < 1 || zeilen > GroessteZeilenzahl || spalten > 63)
        Fehler(flavo::fehler::UngueltigerAufruf, "Die Zeilen- oder Spaltenzahl ist ungültig.");
    const Index& x = Idx(g);
    int32_t n = x.Gesamt();
    if (n == 0) KeinOrt();
    p = std::clamp(p, 0, n - 1);
    {
        const Einheit& u = x.E(p);
        if (u.art == Art::Zeile || !u.absatz) KeinOrt();
    }
    int32_t eingefuegt = 0;
    pugi::xml_node P = x.E(p).absatz;
    // In mid-paragraph the paragraph is split first, so the table sits between the two halves. At
    // a paragraph's start right behind a table, an empty paragraph keeps the two tables apart.
    if (p != x.AbsatzStart(P)) {
        AbsatzEinfuegenRoh(g, p);
        eingefuegt += 1;
    } else if (auto V = VorigerBlock(P); V && IstW(V, "tbl")) {
        // Two tables in a row would become one.
        Eingefuegt(g, P.parent().insert_child_before("w:p", P));
        eingefuegt += 1;
    }
    // Widths use integer division and the dxa unit (twentieths of a point). A width of 9000 over 7
    // columns gives 1285 per column and 8995 for the table, so the table width and the grid agree.
    int32_t breite = TextBreite(P);
    int32_t spaltenBreite = breite / spalten;
    auto tbl = P.parent().insert_child_before("w:tbl", P);
    auto tblPr = tbl.append_child("w:tblPr");
    if (Stil("TableGrid")) tblPr.append_child("w:tblStyle").append_attribute("w:val") = "TableGrid";
    auto tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = spaltenBreite * spalten;
    tblW.append_attribute("w:type") = "dxa";
    auto raender = tblPr.append_child("w:tblBorders");
    // Adds single borders of size 4 (in eighths of a point) on all outer sides and between all
    // cells.
    for (const char* seite : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        auto r = raender.append_child(seite);
        r.append_attribute("w:val") = "single";
        r.append_attribute("w:sz") = "4";
        r.append_attribute("w:space") = "0";
        r.append_attribute("w:color") = "auto";
    }
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    auto look = tblPr.append_child("w:tblLook");
    look.append_attribute("w:val") = "04A0";
    auto grid = tbl.append_child("w:tblGrid");
    for (int32_t c = 0; c < spalten; ++c) grid.append_child("w:gridCol").append_attribute("w:w") = spaltenBreite;
    for (int32_t r = 0; r < zeilen; ++r) {
        auto tr = tbl.append_child("w:tr");
        for (int32_t c = 0; c < spalten; ++c) {
            auto tc = tr.append_child("w:tc");
            auto tcW = tc.append_child("w:tcPr").append_child("w:tcW");
            tcW.append_attribute("w:w") = spaltenBreite;
            tcW.append_attribute("w:type") = "dxa";
            tc.append_child("w:p");
        }
    }
    // Each row adds one position per cell paragraph plus one for the row. Two rows of 3 columns
    // give 8, plus one more if a paragraph was inserted.
    eingefuegt += zeilen * (spalten + 1);
    Eingefuegt(g, tbl);
    Veraltet(g);
    NachEinfuegen(g, p, eingefuegt);
    return tbl;
}

// Appends a row behind the table's last row by copying that row and emptying the copy. An error is
// raised for a table without rows.
void Kern::ZeileAnhaengen(const TabellenAnker& a) {
    const TabSicht t = TabelleVon(a);
    if (t.Zeilen() == 0) Fehler(fehler::ElementFehlt);
    int32_t p = t.End();
    pugi::xml_node letzte = t.Zeile(t.Zeilen() - 1).tr;
    auto neu = letzte.parent().insert_copy_after(letzte, letzte);
    // Paragraph and text ids must stay unique.
    for (const char* a : {"w14:paraId", "w14:textId"}) neu.remove_attribute(a);
    // One position for the row, plus one per cell.
    int32_t einheiten = 1;
    for (auto tc = neu.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
        ++einheiten;
        // The first paragraph keeps its properties; the first run's properties become the mark's.
        pugi::xml_node erster = tc.child("w:p");
        pugi::xml_node laufRPr;
        if (erster) {
            for (auto r = erster.child("w:r"); r; r = r.next_sibling("w:r"))
                if (auto rp = r.child("w:rPr"); rp && !IstInhaltLos(r)) {
                    laufRPr = rp;
                    break;
                }
        }
        pugi::xml_node pPrKopie;
        if (erster && erster.child("w:pPr")) pPrKopie = erster.child("w:pPr");
        pugi::xml_node neuP = tc.append_child("w:p");
        if (pPrKopie) {
            auto k = neuP.append_copy(pPrKopie);
            for (const char* nm : {"w:sectPr", "w:pPrChange"})
                if (auto c = k.child(nm)) k.remove_child(c);
        }
        // Since TextEinfuegen gives text in an empty paragraph the mark's formatting, text typed
        // into the new cell looks like the first run of the cell above.
        if (laufRPr && !neuP.child("w:pPr").child("w:rPr")) {
            auto pPr = PrSicherstellen(neuP, "w:pPr");
            auto stelle = EigenschaftSetzen(pPr, "w:rPr", PPrOrdnung);
            for (auto c = laufRPr.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element && !IstW(c, "rStyle")) stelle.append_copy(c);
        }
        // Every child of the cell except tcPr and the new paragraph is removed, so each cell holds
        // exactly one empty paragraph.
        for (auto c = tc.first_child(); c;) {
            auto nx = c.next_sibling();
            if (c != neuP && !(c.type() == pugi::node_element && IstW(c, "tcPr"))) tc.remove_child(c);
            c = nx;
        }
    }
    // Markers copied with the row would be duplicates.
    for (auto c = neu.first_child(); c;) {
        auto nx = c.next_sibling();
        if (c.type() == pugi::node_element && !IstW(c, "tc") && !IstW(c, "trPr") && !IstW(c, "tblPrEx")) neu.remove_child(c);
        c = nx;
    }
    Eingefuegt(*a.g, neu);
    Veraltet(*a.g);
    // The new row is reported at the table's old end.
    NachEinfuegen(*a.g, p, einheiten);
}

void Kern::TabelleLoeschen(const TabellenAnker& a) {
    // Removes the table and the comments and bookmarks whose marks lie within it.
    const TabSicht t = TabelleVon(a);
    auto g = a.g;
    int32_t s = t.Start(), e = t.End();
    pugi::xml_node tbl = t.tbl;
    std::vector<std::string> k, m;
    Idx(*g).MarkenIn(s, e, k, m);
    std::set<std::string> kommentareWeg(k.begin(), k.end()), markenWeg(m.begin(), m.end());
    // A table that stood between two paragraphs leaves them; between two tables, keep them apart.
    pugi::xml_node V = VorigerBlock(tbl), N = NaechsterBlock(tbl);
    bool trennen = V && N && IstW(V, "tbl") && IstW(N, "tbl");
    if (trennen) Eingefuegt(*g, tbl.parent().insert_child_before("w:p", tbl));
    VorEntfernen(*g, tbl);
    Entferne(tbl);
    Veraltet(*g);
    for (const auto& id : kommentareWeg) KommentarEntfernen(id);
    for (const auto& id : markenWeg) TextmarkeEntfernen(*g, id);
    // The paragraph inserted between two tables takes the table's first position, so only s+1 to e
    // are reported as removed.
    if (trennen) {
        NachEntfernen(*g, {{s + 1, e}});
        NachEinfuegen(*g, s, 0);
    } else {
        NachEntfernen(*g, {{s, e}});
    }
}

namespace {
// Where a closing mark for a scope ending at e goes: right after unit e-1.
Ort EndeOrt(Kern& k, Geschichte& g, int32_t e) {
    // Walks back from e-1, skipping rows and units outside paragraphs. A paragraph mark or cell
    // end puts the mark at the end of that paragraph.
    const Index& x = k.Idx(g);
    int32_t i = e - 1;
    while (i >= 0) {
        const Einheit v = x.E(i);
        if (v.art == Art::Zeile || !v.absatz) {
            --i;
            continue;
        }
        if (v.art == Art::Absatz || v.art == Art::Zelle) return Ort{v.absatz, {}};
        pugi::xml_node X = v.knoten, R = X.parent();
        k.Geaendert(g, v.absatz);
        bool mehr = false;
        // For an inline unit, the w:t is split after it when more text follows, and the run is
        // split after it when any element follows. The mark thus lands between runs right behind
        // the unit: "Hallo" ending at offset 1 gives runs "Ha" and "llo" with the place between
        // them.
        if (v.art == Art::Zeichen && static_cast<size_t>(v.offset + 1) < TextVon(X).size()) {
            TextTeilen(X, v.offset + 1);
            mehr = true;
        }
        for (auto c = X.next_sibling(); c && !mehr; c = c.next_sibling()) mehr = c.type() == pugi::node_element;
        if (mehr) {
            auto r2 = LaufHintenAbtrennen(R, X);
            return Ort{R.parent(), r2};
        }
        return Ort{R.parent(), R.next_sibling()};
    }
    KeinOrt();
}

// Inserts an element at an Ort: before vor, or at the end of eltern when vor is empty.
pugi::xml_node Einsetzen(Ort o, const char* name) {
    return o.vor ? o.eltern.insert_child_before(name, o.vor) : o.eltern.append_child(name);
}
}  // namespace

// Adds a comment over positions s to e of the main story and returns its id. The id is one above
// the highest numeric id in the comments part or the story: ids 0, 1 and 4 give "5".
std::string Kern::KommentarAnlegen(Geschichte& g, int32_t s, int32_t e, const std::string& text) {
    if (g.typ != Geschichte::Typ::Haupt)
        Fehler(flavo::fehler::UngueltigerAufruf, "Kommentare gibt es nur im Haupttext des Dokuments.");
    KommentarTeilSicherstellen();
    KommentarKnoten({});  // fills the ids of comments.xml
    long hoechste = -1;
    if (!kommentarTeilNummern.empty()) hoechste = std::max(hoechste, kommentarTeilNummern.rbegin()->first);
    if (!Idx(g).kommentarNummern.empty()) hoechste = std::max(hoechste, Idx(g).kommentarNummern.rbegin()->first);
    std::string id = std::to_string(hoechste + 1);
    bool mitStil = static_cast<bool>(Stil("CommentReference"));

    int32_t n = Idx(g).Gesamt();
    s = std::clamp(s, 0, n);
    e = std::clamp(e, s, n);
    auto referenz = [&](const Ort& o) {
        auto r = Einsetzen(o, "w:r");
        if (mitStil) r.append_child("w:rPr").append_child("w:rStyle").append_attribute("w:val") = "CommentReference";
        r.append_child("w:commentReference").append_attribute("w:id") = id.c_str();
        Geaendert(g, o.eltern);
    };
    bool ohneText = true;
    const Index& x = Idx(g);
    for (int32_t i = s; i < e && ohneText; ++i) {
        Art a = x.E(i).art;
        ohneText = !(a == Art::Zeichen || a == Art::Tab || a == Art::Umbruch);
    }
    // An empty range puts the reference alone at s.
    if (s == e) {
        referenz(EinfuegeOrt(g, s, true, nullptr));
    } else if (ohneText) {
        // Word writes no empty scope: an empty cell or paragraph gets the reference alone.
        referenz(EndeOrt(*this, g, e));
    } else {
        // The start mark goes in first, and Veraltet follows before EndeOrt reads the index for
        // the end. The reference run is then put right after the end mark.
        Ort start = EinfuegeOrt(g, s, true, nullptr);
        Einsetzen(start, "w:commentRangeStart").append_attribute("w:id") = id.c_str();
        Geaendert(g, start.eltern);
        Veraltet(g);
        Ort ende = EndeOrt(*this, g, e);
        auto marke = Einsetzen(ende, "w:commentRangeEnd");
        marke.append_attribute("w:id") = id.c_str();
        Geaendert(g, ende.eltern);
        referenz(Ort{marke.parent(), marke.next_sibling()});
    }
    Veraltet(g);

    auto wurzel = kommentarTeil->doc.document_element();
    auto k = wurzel.append_child("w:comment");
    k.append_attribute("w:id") = id.c_str();
    kommentarNach[id] = k;
    // Counts the new id, so the next comment's id lies above it.
    ++kommentarTeilNummern[hoechste + 1];
    std::string autor = Autor();
    k.append_attribute("w:author") = autor.c_str();
    k.append_attribute("w:date") = Jetzt().c_str();
    std::string kuerzel;
    bool wortAnfang = true;
    // The initials are the first character of each space-separated word, so "Ab Cd Ef" gives
    // "ACE". An author with no such character adds no w:initials.
    for (char c : autor) {
        if (c == ' ') {
            wortAnfang = true;
        } else if (wortAnfang) {
            kuerzel += c;
            wortAnfang = false;
        }
    }
    if (!kuerzel.empty()) k.append_attribute("w:initials") = kuerzel.c_str();
    // The comment body is one paragraph, styled CommentText when that style exists, that opens
    // with an annotationRef run. The given text is then inserted at position 0 of the comment's
    // own story.
    auto p = k.append_child("w:p");
    if (Stil("CommentText")) p.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") = "CommentText";
    auto r = p.append_child("w:r");
    if (mitStil) r.append_child("w:rPr").append_child("w:rStyle").append_attribute("w:val") = "CommentReference";
    r.append_child("w:annotationRef");
    kommentarTeil->geaendert = true;
    auto kg = KommentarGeschichte(id);
    if (!text.empty()) TextEinfuegen(*kg, 0, text);
    return id;
}

// Places a bookmark named name over positions s to e of the main story.
void Kern::TextmarkeSetzen(Geschichte& g, const std::string& name, int32_t s, int32_t e) {
    if (g.typ != Geschichte::Typ::Haupt)
        Fehler(flavo::fehler::UngueltigerAufruf, "Textmarken gibt es nur im Haupttext des Dokuments.");
    // An existing bookmark of that name moves.
    const Index& x = Idx(g);
    // The highest id is read before the old bookmark is removed, so the new id lies above the old
    // one too.
    long hoechste = x.markenNummern.empty() ? -1 : x.markenNummern.rbegin()->first;
    std::string altId = x.Textmarke(name).id;
    if (!altId.empty()) TextmarkeEntfernen(g, altId);
    std::string id = std::to_string(hoechste + 1);
    int32_t n = Idx(g).Gesamt();
    s = std::clamp(s, 0, n);
    e = std::clamp(e, s, n);
    Ort start = EinfuegeOrt(g, s, true, nullptr);
    auto bs = Einsetzen(start, "w:bookmarkStart");
    bs.append_attribute("w:id") = id.c_str();
    bs.append_attribute("w:name") = name.c_str();
    Geaendert(g, start.eltern);
    Veraltet(g);
    // An empty range puts the end directly behind the start; otherwise EndeOrt places the end
    // right after position e-1.
    if (s == e) {
        bs.parent().insert_child_after("w:bookmarkEnd", bs).append_attribute("w:id") = id.c_str();
    } else {
        Ort ende = EndeOrt(*this, g, e);
        Einsetzen(ende, "w:bookmarkEnd").append_attribute("w:id") = id.c_str();
        Geaendert(g, ende.eltern);
    }
    Veraltet(g);
}

// When g has a mirror node, its children are replaced by copies of the children of g.wurzel;
// without one, nothing happens.
void Kern::Gespiegelt(Geschichte& g) {
    if (!g.spiegel) return;
    pugi::xml_node spiegel = g.spiegel;
    while (auto c = spiegel.first_child()) spiegel.remove_child(c);
    for (auto c = g.wurzel.first_child(); c; c = c.next_sibling()) spiegel.append_copy(c);
}

}  // namespace flavo::word::detail

// The object model's handles: ranges, tables, cells, comments, bookmarks and the selection.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/word/Kern.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::word {

using detail::Art;
using detail::Auswahl;
using detail::Bereich;
using detail::Einheit;
using detail::Fehler;
using detail::Geschichte;
using detail::Index;
using detail::Kern;

namespace {

bool IstInline(Art a) { return a == Art::Zeichen || a == Art::Tab || a == Art::Umbruch; }

Bereich& B(const std::shared_ptr<Bereich>& b) {
    if (!b) detail::Nothing();
    if (!b->g->gueltig) Fehler(fehler::ObjektGeloescht);
    return *b;
}

Kern& K(const std::shared_ptr<Kern>& k) {
    if (!k) detail::Nothing();
    return *k;
}

int32_t Gesamt(Bereich& b) { return b.k->Idx(*b.g).Gesamt(); }

// An edge a caller sets: clamped to the story and off the middle of a character.
int32_t Kante(Bereich& b, int32_t p, bool ende) {
    // Example: in a 12-unit story, p = 15 clamps to 12 and p = -3 clamps to 0. The flag goes on to
    // Ganz, which moves the edge off the middle of a character: true for end edges and false for
    // start edges.
    const Index& x = b.k->Idx(*b.g);
    return x.Ganz(std::clamp(p, 0, x.Gesamt()), ende);
}

// Where text goes that is added at the end of [s, e): before an end-of-cell mark that ends the
// range, before the story's final paragraph mark.
int32_t PunktAmEnde(Bereich& b) {
    // Example: in a 10-unit story a range ending at 10 gets text at 9, before the final mark. A
    // range [2,6) whose unit 5 is an end-of-cell mark gets it at 5. If unit 5 is a row mark and
    // unit 4 an end-of-cell mark, it gets it at 4.
    const Index& x = b.k->Idx(*b.g);
    int32_t n = x.Gesamt();
    int32_t e = b.e;
    if (n > 0 && e >= n) return n - 1;
    if (e > b.s) {
        const Einheit& v = x.E(e - 1);
        if (v.art == Art::Zelle) return e - 1;
        if (v.art == Art::Zeile && e >= 2 && x.E(e - 2).art == Art::Zelle) return e - 2;
    }
    return e;
}

// The range keeps its start, and its end grows by the count TextEinfuegen returns. The new text
// therefore lies inside the range, even when it went in before a closing mark. Example: [4,9) with
// 3 units added becomes [4,12).
void InsertAfter_(Bereich& b, const std::string& text) {
    int32_t s = b.s, e = b.e;
    int32_t p = PunktAmEnde(b);
    int32_t n = b.k->TextEinfuegen(*b.g, p, text);
    b.s = s;
    b.e = e + n;
}

// Same as InsertAfter_ for one paragraph mark: the range keeps its start and its end grows by
// exactly 1.
void InsertParagraphAfter_(Bereich& b) {
    int32_t s = b.s, e = b.e;
    b.k->AbsatzEinfuegen(*b.g, PunktAmEnde(b));
    b.s = s;
    b.e = e + 1;
}

// The end of the part of [s, e) that may be replaced: without a final end-of-cell mark or the story's last mark.
int32_t ErsetzbaresEnde(Bereich& b) {
    // Example: in a 10-unit story, [3,10) first drops the final mark to end at 9. Any end-of-cell
    // or row marks just before 9 are then peeled off one by one, and the result never goes below
    // the range's start.
    const Index& x = b.k->Idx(*b.g);
    int32_t n = x.Gesamt();
    int32_t e = std::min(b.e, n);
    if (e == n && e > b.s) --e;
    while (e > b.s) {
        Art a = x.E(e - 1).art;
        if (a != Art::Zelle && a != Art::Zeile) break;
        --e;
    }
    return e;
}

// Only the replaceable part is deleted, so closing cell, row and story marks survive. Afterwards
// the range covers exactly the new text. Empty text leaves it collapsed at the old start without
// any insertion.
void SetText_(Bereich& b, const std::string& text) {
    int32_t s = b.s;
    int32_t e = ErsetzbaresEnde(b);
    if (e > s) b.k->Loeschen(*b.g, s, e);
    int32_t n = text.empty() ? 0 : b.k->TextEinfuegen(*b.g, s, text);
    b.s = s;
    b.e = s + n;
}

void Collapse_(Bereich& b, int32_t richtung) {
    // Collapsing to the end is pulled back to n-1, so the point never lands after the story's
    // final mark. Example: n = 10 and e = 10 give the point 9. Any other direction value collapses
    // to the start.
    if (richtung == wdCollapseEnd) {
        int32_t n = Gesamt(b);
        int32_t p = b.e;
        if (n > 0 && p >= n) p = n - 1;
        b.s = b.e = p;
    } else {
        b.e = b.s;
    }
}

// Word characters are ASCII digits, letters and underscore, code units from 0xC0 up to 0x2000
// except the two excluded values, and 0x3000 up to 0xFFF0. Everything else, including ASCII
// punctuation, starts a word of its own in WortAnfaenge.
bool Wortzeichen(char16_t z) {
    if (z >= u'0' && z <= u'9') return true;
    if ((z >= u'a' && z <= u'z') || (z >= u'A' && z <= u'Z') || z == u'_') return true;
    if (z >= 0xC0 && z != 0xD7 && z != 0xF7 && z < 0x2000) return true;
    if (z >= 0x3000 && z < 0xFFF0) return true;
    return false;
}
bool Ziffer(char16_t z) { return z >= u'0' && z <= u'9'; }
// Only the space and the no-break space count as blanks that a word absorbs after it.
bool Leer(char16_t z) { return z == u' ' || z == 0xA0; }

// The starts of the story's words from `von` (a word start) on, until f returns false: a word is
// a run of letters and digits (with "." and "," between digits, "-", "/" and "'" inside) plus its
// trailing blanks; every other character and every mark is a word of its own (with trailing
// blanks after a character).
template <class F>
void WortAnfaenge(const Index& x, int32_t von, F&& f) {
    int32_t n = x.Gesamt();
    // Positions outside the story read as 0, so the lookahead and lookbehind at the story's edges
    // fail every digit and word test. Marks read as 0x2029, which is never a word character.
    auto z = [&](int32_t i) -> char16_t {
        if (i < 0 || i >= n) return 0;
        const Einheit& u = x.E(i);
        return IstInline(u.art) ? u.z : char16_t(0x2029);
    };
    int32_t i = von;
    while (i < n) {
        if (!f(i)) return;
        char16_t c = z(i);
        if (Wortzeichen(c)) {
            ++i;
            while (i < n) {
                char16_t d = z(i);
                if (Wortzeichen(d)) {
                    ++i;
                } else if ((d == u'.' || d == u',') && Ziffer(z(i - 1)) && Ziffer(z(i + 1))) {
                    i += 1;
                } else if ((d == u'-' || d == u'/' || d == u'\'') && Wortzeichen(z(i - 1)) && Wortzeichen(z(i + 1))) {
                    i += 1;
                } else {
                    break;
                }
            }
            while (i < n && Leer(z(i))) ++i;
        } else if (c == 0x2029) {
            ++i;
        } else {
            // Any other character is a word by itself and still absorbs the blanks after it, so ";
            // " is one word.
            ++i;
            while (i < n && Leer(z(i))) ++i;
        }
    }
}

// A mark is a word of its own, so no word spans one: the words around p are found from the last
// mark before `bis` (or the story's start).
int32_t MarkeVor(const Index& x, int32_t bis) {
    // The loop stops above index 0; whether unit 0 is a mark or not, 0 is a valid word start to
    // scan from.
    for (int32_t i = std::min(bis, x.Gesamt()) - 1; i > 0; --i)
        if (!IstInline(x.E(i).art)) return i;
    return 0;
}

// Each step rescans from the nearest preceding mark, because WortAnfaenge must start at a word
// start. The out parameter counts the whole-word steps taken, and it is negative when moving back.
int32_t WortZiel(const Index& x, int32_t p, int32_t anzahl, int32_t& bewegt) {
    int32_t n = x.Gesamt();
    bewegt = 0;
    if (anzahl < 0) {
        // Backward: each step takes the last word start below p. Example: with word starts 0, 6
        // and 12, p = 8 goes to 6, and a second step goes to 0. At p = 0, or when no start lies
        // below p, the steps end early.
        for (int32_t k = 0; k < -anzahl && p > 0; ++k) {
            int32_t vorher = -1;
            WortAnfaenge(x, MarkeVor(x, p), [&](int32_t a) {
                if (a >= p) return false;
                vorher = a;
                return true;
            });
            if (vorher < 0) break;
            p = vorher;
            ++bewegt;
        }
        bewegt = -bewegt;
    } else {
        for (int32_t k = 0; k < anzahl; ++k) {
            int32_t ziel = n;
            // Forward: scanning from the mark before p+1 includes a mark sitting at p itself. The
            // first start above p becomes the target, or the story's end when none is left.
            // Example: with starts 0, 6 and 12, p = 8 goes to 12. Only when p already equals n
            // does a step move nothing and end the loop.
            WortAnfaenge(x, MarkeVor(x, p + 1), [&](int32_t a) {
                if (a <= p) return true;
                ziel = a;
                return false;
            });
            if (ziel == p) break;
            p = ziel;
            ++bewegt;
        }
    }
    return p;
}

// Moves one edge of a range by characters or words; the other edge follows when they would cross.
// Returns how far the edge moved, in the unit given.
int32_t KanteBewegen(Bereich& b, int32_t& kante, int32_t einheit, int32_t anzahl) {
    const Index& x = b.k->Idx(*b.g);
    int32_t bewegt = 0;
    if (einheit == wdCharacter) {
        // By whole characters: a character outside the BMP is one step over both its halves.
        const int32_t schritt = anzahl < 0 ? -1 : 1;
        // A count of 0 moves nothing and returns 0. At either story edge the loop stops, so the
        // return value can be smaller in size than the count asked for.
        for (int32_t i = 0; i != anzahl; i += schritt) {
            int32_t neu = kante + schritt;
            if (neu < 0 || neu > x.Gesamt()) break;
            kante = x.Ganz(neu, schritt > 0);
            bewegt += schritt;
        }
    } else if (einheit == wdWord) {
        kante = WortZiel(x, kante, anzahl, bewegt);
    } else {
        // Units other than characters and words are reported as UngueltigerAufruf.
        Fehler(flavo::fehler::UngueltigerAufruf, "Diese Einheit wird nicht unterstützt.");
    }
    return bewegt;
}

int32_t MoveStart_(Bereich& b, int32_t einheit, int32_t anzahl) {
    // If the start moves past the end, the end is pushed along, so the range collapses at the new
    // start instead of turning inside out.
    int32_t bewegt = KanteBewegen(b, b.s, einheit, anzahl);
    if (b.s > b.e) b.e = b.s;
    return bewegt;
}

int32_t MoveEnd_(Bereich& b, int32_t einheit, int32_t anzahl) {
    // Mirror of MoveStart_: an end moved below the start drags the start with it.
    int32_t bewegt = KanteBewegen(b, b.e, einheit, anzahl);
    if (b.e < b.s) b.s = b.e;
    return bewegt;
}

// Positions whose formatting a range reports: its characters, else its marks, else the point.
std::vector<int32_t> FormatStellen(Bereich& b) {
    // When the range holds no characters, the first paragraph mark in it is used. A collapsed
    // point takes the character just before it if that character is in the same paragraph;
    // otherwise it takes the unit at the point, clamped into the story. An empty story gives no
    // positions.
    const Index& x = b.k->Idx(*b.g);
    int32_t n = x.Gesamt();
    std::vector<int32_t> r, marken;
    x.Fuer(b.s, b.e, [&](int32_t i, const Einheit& u) {
        if (IstInline(u.art))
            r.push_back(i);
        else if (u.absatz)
            marken.push_back(i);
    });
    if (!r.empty()) return r;
    if (!marken.empty()) return {marken.front()};
    if (n == 0) return {};
    int32_t p = std::clamp(b.s, 0, n - 1);
    if (p > 0 && IstInline(x.E(p - 1).art) &&
        x.E(p - 1).absatz == x.E(p).absatz)
        return {p - 1};
    return {p};
}

// A present element with no w:val, or with any value other than "0", "false" or "off", reads as
// on. A missing node reads as off.
bool IstAn(pugi::xml_node n) {
    if (!n) return false;
    std::string v = n.attribute("w:val").value();
    return !(v == "0" || v == "false" || v == "off");
}

// Sets a run property on the range's characters and on the paragraph marks it holds.
template <class F>
void RunFormat(Bereich& b, const char* name, F&& setzen) {
    // The runs covering [s, e) are split off first, so that formatting stops at the range's edges.
    // The property is then also written into the rPr of each paragraph or end-of-cell mark in the
    // range. Veraltet is called on the story after the XML edits, as every XML-editing setter here
    // does.
    Kern& k = *b.k;
    auto laeufe = k.LaeufeIsolieren(*b.g, b.s, b.e);
    for (auto r : laeufe) {
        auto rPr = detail::PrSicherstellen(r, "w:rPr");
        setzen(detail::EigenschaftSetzen(rPr, name, detail::RPrOrdnung));
    }
    const Index& x = k.Idx(*b.g);
    x.Fuer(b.s, b.e, [&](int32_t, const Einheit& u) {
        if ((u.art == Art::Absatz || u.art == Art::Zelle) && u.absatz) {
            auto pPr = detail::PrSicherstellen(u.absatz, "w:pPr");
            auto rPr = detail::EigenschaftSetzen(pPr, "w:rPr", detail::PPrOrdnung);
            setzen(detail::EigenschaftSetzen(rPr, name, detail::RPrOrdnung));
        }
    });
    k.Veraltet(*b.g);
}

// A null value removes w:val and leaves only the bare element, which IstAn reads as on.
void Wert(pugi::xml_node n, const char* wert) {
    n.remove_attribute("w:val");
    if (wert) n.append_attribute("w:val") = wert;
}

// All positions must agree. Mixed bold gives wdUndefined, and a range with no positions gives
// wdFalse.
int32_t Bold_(Bereich& b) {
    auto stellen = FormatStellen(b);
    int32_t r = wdFalse;
    bool erst = true;
    for (int32_t p : stellen) {
        int32_t v = IstAn(b.k->RunEigenschaft(*b.g, p, "w:b")) ? wdTrue : wdFalse;
        if (erst) {
            r = v;
            erst = false;
        } else if (v != r) {
            return wdUndefined;
        }
    }
    return r;
}

void SetBold_(Bereich& b, bool an) {
    // On writes a bare element, off writes the value "0". The complex-script twin is set the same
    // way, so both scripts agree.
    RunFormat(b, "w:b", [&](pugi::xml_node n) { Wert(n, an ? nullptr : "0"); });
    RunFormat(b, "w:bCs", [&](pugi::xml_node n) { Wert(n, an ? nullptr : "0"); });
}

// w:sz is stored in half-points. Example: a value of 24 reads as 12 points. A missing element, or
// a missing value, reads as 10 points. Mixed sizes give wdUndefined cast to float.
float Size_(Bereich& b) {
    auto stellen = FormatStellen(b);
    float r = 10.0f;
    bool erst = true;
    for (int32_t p : stellen) {
        auto sz = b.k->RunEigenschaft(*b.g, p, "w:sz");
        float v = sz ? static_cast<float>(sz.attribute("w:val").as_double(20) / 2.0) : 10.0f;
        if (erst) {
            r = v;
            erst = false;
        } else if (v != r) {
            return static_cast<float>(wdUndefined);
        }
    }
    return r;
}

void SetSize_(Bereich& b, float pt) {
    // NaN fails both comparisons, so it is rejected along with sizes outside 1 to 1638 points.
    if (!(pt >= 1.0f && pt <= 1638.0f)) Fehler(fehler::AusserhalbBereich);
    // Example: 10.5 points becomes "21". For 10.25 points, the product 20.5 rounds half away from
    // zero to "21".
    std::string halbe = std::to_string(static_cast<long>(std::lround(pt * 2.0)));
    RunFormat(b, "w:sz", [&](pugi::xml_node n) { Wert(n, halbe.c_str()); });
    RunFormat(b, "w:szCs", [&](pugi::xml_node n) { Wert(n, halbe.c_str()); });
}

struct Unterstrich {
    int32_t wert;
    const char* xml;
};
// Pairs each underline value the API accepts with its w:u value. SetUnderline rejects any value
// not listed, and Underline maps the XML back through the same table.
constexpr Unterstrich UNTERSTRICHE[] = {{0, "none"}, {1, "single"}, {2, "words"},  {3, "double"},
                                        {4, "dotted"}, {6, "thick"}, {7, "dash"}, {11, "wave"}};

std::vector<pugi::xml_node> AbsaetzeDerAuswahl(Bereich& b, const std::shared_ptr<Auswahl>& a);

// A missing w:jc yields an empty string and so reads as left. "end" is folded into right, and
// "distribute" into justify.
int32_t Ausrichtung(const std::string& jc) {
    if (jc == "center") return wdAlignParagraphCenter;
    if (jc == "right" || jc == "end") return wdAlignParagraphRight;
    if (jc == "both" || jc == "distribute") return wdAlignParagraphJustify;
    return wdAlignParagraphLeft;
}

}  // namespace

// --- Range

int32_t Range::Start() const { return B(b_).s; }
int32_t Range::End() const { return B(b_).e; }
void Range::SetStart(int32_t p) {
    // The snapped start may pass the end; the end then follows, so the range collapses at the new
    // start.
    Bereich& b = B(b_);
    b.s = Kante(b, p, false);
    if (b.s > b.e) b.e = b.s;
}
void Range::SetEnd(int32_t p) {
    // An end set below the start pulls the start down with it.
    Bereich& b = B(b_);
    b.e = Kante(b, p, true);
    if (b.e < b.s) b.s = b.e;
}
void Range::SetRange(int32_t s, int32_t e) {
    // Arguments may come in either order. Example: SetRange(9, 4) gives [4, 9). Equal values give
    // a collapsed range at the snapped start.
    Bereich& b = B(b_);
    b.s = Kante(b, std::min(s, e), false);
    b.e = s == e ? b.s : Kante(b, std::max(s, e), true);
}
std::string Range::Text() const {
    Bereich& b = B(b_);
    return b.k->Text(*b.g, b.s, b.e);
}
void Range::SetText(const std::string& text) { SetText_(B(b_), text); }
void Range::InsertAfter(const std::string& text) { InsertAfter_(B(b_), text); }
void Range::InsertBefore(const std::string& text) {
    // The text goes in at the start, and the range grows to cover it. Example: [4,9) with 3 new
    // units becomes [4,12), and the new text occupies 4 to 6.
    Bereich& b = B(b_);
    int32_t s = b.s, e = b.e;
    int32_t n = b.k->TextEinfuegen(*b.g, s, text);
    b.s = s;
    b.e = e + n;
}
void Range::InsertParagraphBefore() {
    // The new mark lands at the start and becomes the range's first unit, so the end grows by 1.
    Bereich& b = B(b_);
    int32_t s = b.s, e = b.e;
    b.k->AbsatzEinfuegen(*b.g, s);
    b.s = s;
    b.e = e + 1;
}
void Range::InsertParagraphAfter() { InsertParagraphAfter_(B(b_)); }
void Range::Collapse(int32_t direction) { Collapse_(B(b_), direction); }
int32_t Range::MoveStart(int32_t unit, int32_t count) { return MoveStart_(B(b_), unit, count); }
int32_t Range::MoveEnd(int32_t unit, int32_t count) { return MoveEnd_(B(b_), unit, count); }
int32_t Range::Delete() {
    // A collapsed range returns 0 without touching the story. Otherwise the result is 1 if
    // Loeschen reported any removed units, and 0 if not.
    Bereich& b = B(b_);
    if (b.s == b.e) return 0;
    return b.k->Loeschen(*b.g, b.s, b.e) > 0 ? 1 : 0;
}
void Range::Select() const {
    // The application's selection gets a separate Bereich from NeuerBereich, not b_ itself. Any
    // column or table mode it was in is cleared.
    Bereich& b = B(b_);
    Auswahl* a = b.k->AuswahlDerAnwendung();
    if (!a) detail::Nothing();
    a->modus = Auswahl::Modus::Text;
    a->tabelle.reset();
    a->b = b.k->NeuerBereich(b.g, b.s, b.e);
}
word::Comments Range::Comments() const {
    // The collection keeps this range, so it lists only the main-story comments whose position
    // falls inside it.
    Bereich& b = B(b_);
    word::Comments c;
    c.k_ = b.k;
    c.b_ = b_;
    return c;
}
word::Tables Range::Tables() const {
    Bereich& b = B(b_);
    // art_ = 1 makes Tables::alle_ filter top-level tables by this range.
    word::Tables t;
    t.k_ = b.k;
    t.art_ = 1;
    t.b_ = b_;
    return t;
}
word::Bookmarks Range::Bookmarks() const {
    // Keeping b_ is what allows the one-argument Bookmarks::Add.
    Bereich& b = B(b_);
    word::Bookmarks m;
    m.k_ = b.k;
    m.b_ = b_;
    return m;
}
int32_t Range::Bold() const { return Bold_(B(b_)); }
void Range::SetBold(bool on) { SetBold_(B(b_), on); }
int32_t Range::Underline() const {
    Bereich& b = B(b_);
    // A missing w:u means none. A present element with an unlisted value reads as single. Mixed
    // values across positions give wdUndefined.
    auto stellen = FormatStellen(b);
    int32_t r = wdUnderlineNone;
    bool erst = true;
    for (int32_t p : stellen) {
        auto u = b.k->RunEigenschaft(*b.g, p, "w:u");
        int32_t v = wdUnderlineNone;
        if (u) {
            std::string val = u.attribute("w:val").value();
            v = wdUnderlineSingle;
            for (const auto& e : UNTERSTRICHE)
                if (val == e.xml) v = e.wert;
        }
        if (erst) {
            r = v;
            erst = false;
        } else if (v != r) {
            return wdUndefined;
        }
    }
    return r;
}
void Range::SetUnderline(int32_t underline) {
    // If a value appears twice in the table, the last matching entry wins. Unknown values report
    // AusserhalbBereich before any XML is touched.
    const char* xml = nullptr;
    for (const auto& e : UNTERSTRICHE)
        if (e.wert == underline) xml = e.xml;
    if (!xml) Fehler(fehler::AusserhalbBereich);
    RunFormat(B(b_), "w:u", [&](pugi::xml_node n) { Wert(n, xml); });
}
word::Font Range::Font() const {
    // The range is checked now, and the Font is built on this range's own Bereich pointer.
    B(b_);
    return word::Font(b_);
}
word::ParagraphFormat Range::ParagraphFormat() const {
    // No selection is passed, so paragraph lookups always use the range's own span, never a column
    // selection.
    B(b_);
    return word::ParagraphFormat(b_, nullptr);
}
bool Range::IsEqual(const Range& other) const {
    // Equality needs the very same story object and identical edges; equal text in different
    // stories does not count.
    Bereich& a = B(b_);
    Bereich& b = B(other.b_);
    return a.g == b.g && a.s == b.s && a.e == b.e;
}

// --- Font

float Font::Size() const { return Size_(B(b_)); }
void Font::SetSize(float points) { SetSize_(B(b_), points); }
int32_t Font::Bold() const { return Bold_(B(b_)); }
void Font::SetBold(bool on) { SetBold_(B(b_), on); }

// --- ParagraphFormat and TabStops

namespace {
std::vector<pugi::xml_node> AbsaetzeDerAuswahl(Bereich& b, const std::shared_ptr<Auswahl>& a) {
    // In column mode the paragraphs come from every cell covering the selected column, in row
    // order. The column is 1-based and spalte is 0-based. Example: column 2 matches a cell with
    // spalte 1 and spanne 1, or a cell with spalte 0 and spanne 2.
    if (a && a->modus == Auswahl::Modus::Spalte && a->tabelle) {
        const detail::TabSicht t = b.k->TabelleVon(*a->tabelle);
        std::vector<std::pair<int32_t, int32_t>> zellen;
        for (int32_t i = 0; i < t.Zeilen(); ++i)
            for (const auto& c : t.Zeile(i).zellen)
                if (c.spalte <= a->spalte - 1 && a->spalte - 1 < c.spalte + c.spanne) zellen.push_back({c.start, c.end});
        std::vector<pugi::xml_node> r;
        for (auto [s, e] : zellen)
            for (auto p : b.k->Absaetze(*a->tabelle->g, s, e)) r.push_back(p);
        return r;
    }
    return b.k->Absaetze(*b.g, b.s, b.e);
}
}  // namespace

int32_t ParagraphFormat::Alignment() const {
    // Disagreeing paragraphs give wdUndefined, and no paragraphs at all give left.
    Bereich& b = B(b_);
    int32_t r = wdAlignParagraphLeft;
    bool erst = true;
    for (auto p : AbsaetzeDerAuswahl(b, a_)) {
        int32_t v = Ausrichtung(b.k->AbsatzEigenschaft(p, "w:jc").attribute("w:val").value());
        if (erst) {
            r = v;
            erst = false;
        } else if (v != r) {
            return wdUndefined;
        }
    }
    return r;
}

void ParagraphFormat::SetAlignment(int32_t alignment) {
    Bereich& b = B(b_);
    const char* jc = nullptr;
    // Only the four basic alignments can be set. Any other value reports AusserhalbBereich.
    switch (alignment) {
        case wdAlignParagraphLeft: jc = "left"; break;
        case wdAlignParagraphCenter: jc = "center"; break;
        case wdAlignParagraphRight: jc = "right"; break;
        case wdAlignParagraphJustify: jc = "both"; break;
        default: Fehler(fehler::AusserhalbBereich);
    }
    auto absaetze = AbsaetzeDerAuswahl(b, a_);
    for (auto p : absaetze) {
        auto pPr = detail::PrSicherstellen(p, "w:pPr");
        Wert(detail::EigenschaftSetzen(pPr, "w:jc", detail::PPrOrdnung), jc);
    }
    b.k->Veraltet(*b.g);
}

word::TabStops ParagraphFormat::TabStops() const {
    B(b_);
    return word::TabStops(b_);
}

void TabStops::Add(float position, int32_t alignment, int32_t leader) {
    Bereich& b = B(b_);
    // alignment indexes ARTEN (0 to 4) and leader indexes FUELLER (0 to 5). Leader 0 writes no
    // w:leader attribute.
    static const char* const ARTEN[] = {"left", "center", "right", "decimal", "bar"};
    static const char* const FUELLER[] = {nullptr, "dot", "hyphen", "underscore", "heavy", "middleDot"};
    if (alignment < 0 || alignment > 4 || leader < 0 || leader > 5) Fehler(fehler::AusserhalbBereich);
    // Points become twentieths of a point. Example: 36 points gives 720.
    long pos = std::lround(static_cast<double>(position) * 20.0);
    for (auto p : b.k->Absaetze(*b.g, b.s, b.e)) {
        auto pPr = detail::PrSicherstellen(p, "w:pPr");
        auto tabs = detail::EigenschaftSetzen(pPr, "w:tabs", detail::PPrOrdnung);
        pugi::xml_node vor;
        // The next sibling is fetched before any removal. A tab at the same position is dropped,
        // so it gets replaced. The first tab further right is remembered, so the new one keeps the
        // list in ascending position order.
        for (auto t = tabs.child("w:tab"); t;) {
            auto n = t.next_sibling("w:tab");
            long tp = t.attribute("w:pos").as_int();
            if (tp == pos)
                tabs.remove_child(t);
            else if (tp > pos && !vor)
                vor = t;
            t = n;
        }
        auto t = vor ? tabs.insert_child_before("w:tab", vor) : tabs.append_child("w:tab");
        t.append_attribute("w:val") = ARTEN[alignment];
        if (FUELLER[leader]) t.append_attribute("w:leader") = FUELLER[leader];
        t.append_attribute("w:pos") = pos;
    }
    b.k->Veraltet(*b.g);
}

int32_t TabStops::Count() const {
    // Only the range's first paragraph is counted. Entries whose w:val is "clear" are left out.
    Bereich& b = B(b_);
    auto abs = b.k->Absaetze(*b.g, b.s, b.e);
    if (abs.empty()) return 0;
    int32_t n = 0;
    for (auto t = abs.front().child("w:pPr").child("w:tabs").child("w:tab"); t; t = t.next_sibling("w:tab"))
        if (std::strcmp(t.attribute("w:val").value(), "clear") != 0) ++n;
    return n;
}

// --- Tables, Table, Rows, Columns, Cell

namespace {
detail::TabSicht T(const std::shared_ptr<Kern>& k, const std::shared_ptr<detail::TabellenAnker>& t) {
    if (!k || !t) detail::Nothing();
    return k->TabelleVon(*t);
}
detail::ZellInfo Z(const std::shared_ptr<Kern>& k, const std::shared_ptr<detail::TabellenAnker>& t, int32_t r, int32_t c) {
    // Row and column are 1-based. The column is checked against that row's own cell count, so a
    // row with fewer cells rejects indexes that other rows accept.
    const detail::TabSicht ti = T(k, t);
    if (r < 1 || r > ti.Zeilen()) Fehler(fehler::ElementFehlt);
    const auto zeile = ti.Zeile(r - 1);
    if (c < 1 || c > static_cast<int32_t>(zeile.zellen.size())) Fehler(fehler::ElementFehlt);
    return zeile.zellen[static_cast<size_t>(c - 1)];
}
}  // namespace

const std::vector<Table>& Tables::alle_() const {
    // The cache is rebuilt on every call, so the result reflects the document as it is now.
    Kern& k = K(k_);
    cache_.clear();
    // art_ 0 lists every top-level table of the main story.
    if (art_ == 0) {
        const Index& x = k.Idx(*k.hauptG);
        for (const auto& t : x.AlleTabellen())
            if (t.ebene == 1) cache_.push_back(Kern::AlsTabelle(k_, k.AnkerFuer(k.hauptG, t.tbl)));
    } else if (art_ == 1) {
        Bereich& b = B(b_);
        const Index& x = k.Idx(*b.g);
        for (const auto& t : x.Tabellen(b.s, b.e)) {
            if (t.ebene != 1) continue;
            // A collapsed range picks the table whose span contains the point. Example: point 5 in
            // a table spanning [3,20) matches. A non-empty range picks any table it overlaps.
            bool trifft = b.s == b.e ? (t.Start() <= b.s && b.s < t.End()) : (t.Start() < b.e && t.End() > b.s);
            if (trifft) cache_.push_back(Kern::AlsTabelle(k_, k.AnkerFuer(b.g, t.tbl)));
        }
    } else {
        // art_ 2 lists tables exactly one level deeper than the cell's table and lying wholly
        // inside that cell.
        const detail::ZellInfo z = Z(k_, t_, r_, c_);
        int32_t ebene = T(k_, t_).ebene + 1;
        const Index& x = k.Idx(*t_->g);
        for (const auto& t : x.Tabellen(z.start, z.end))
            if (t.ebene == ebene && t.Start() >= z.start && t.End() <= z.end)
                cache_.push_back(Kern::AlsTabelle(k_, k.AnkerFuer(t_->g, t.tbl)));
    }
    return cache_;
}
std::vector<Table> Tables::Alle() const { return alle_(); }
std::vector<Table>::const_iterator Tables::begin() const { return alle_().begin(); }
// end() reads the cache that begin() just rebuilt, so begin() must be called first on the same
// collection.
std::vector<Table>::const_iterator Tables::end() const { return cache_.end(); }
int32_t Tables::Count() const { return static_cast<int32_t>(alle_().size()); }
Table Tables::Item(int32_t index) const {
    const auto& a = alle_();
    if (index < 1 || index > static_cast<int32_t>(a.size())) Fehler(fehler::ElementFehlt);
    return a[static_cast<size_t>(index - 1)];
}
Table Tables::Add(const Range& range, int32_t numRows, int32_t numColumns) {
    Kern& k = K(k_);
    // A range from another document is refused. A non-empty range first loses its replaceable
    // part, and the table then goes in at the range's start.
    Bereich& b = B(Kern::BereichVon(range));
    if (b.k.get() != &k) Fehler(flavo::fehler::UngueltigerAufruf, "Der Bereich gehört zu einem anderen Dokument.");
    int32_t s = b.s;
    if (b.e > b.s) {
        int32_t e = ErsetzbaresEnde(b);
        if (e > s) k.Loeschen(*b.g, s, e);
        s = b.s;
    }
    auto g = b.g;
    pugi::xml_node tbl = k.TabelleEinfuegen(*g, s, numRows, numColumns);
    return Kern::AlsTabelle(k_, k.AnkerFuer(g, tbl));
}

bool operator==(const Table& a, const Table& b) {
    // Two empty handles are equal. A table marked as deleted never compares equal, not even to
    // itself.
    if (!a.t_ || !b.t_) return !a.t_ && !b.t_;
    return a.k_ == b.k_ && a.t_->tbl == b.t_->tbl && !a.t_->geloescht && !b.t_->geloescht;
}

word::Cell Table::Cell(int32_t row, int32_t column) const {
    const detail::ZellInfo z = Z(k_, t_, row, column);
    // Cells whose ZellInfo has weiter set are refused with ElementFehlt.
    if (z.weiter) Fehler(fehler::ElementFehlt);
    return word::Cell(k_, t_, row, column);
}
word::Range Table::Range() const {
    const detail::TabSicht t = T(k_, t_);
    return Kern::AlsRange(k_->NeuerBereich(t_->g, t.Start(), t.End()));
}
word::Rows Table::Rows() const {
    T(k_, t_);
    return word::Rows(k_, t_);
}
word::Columns Table::Columns() const {
    T(k_, t_);
    return word::Columns(k_, t_);
}
void Table::Select() const { Range().Select(); }
void Table::Delete() {
    // The anchor is flagged after removal, so handles sharing it stop comparing equal.
    T(k_, t_);
    k_->TabelleLoeschen(*t_);
    t_->geloescht = true;
}
int32_t Table::NestingLevel() const { return T(k_, t_).ebene; }

int32_t Rows::Count() const { return T(k_, t_).Zeilen(); }
Row Rows::Item(int32_t index) const {
    if (index < 1 || index > Count()) Fehler(fehler::ElementFehlt);
    return Row(k_, t_, index);
}
Row Rows::Add() {
    // The new row is the last one, so its index is the fresh row count.
    T(k_, t_);
    k_->ZeileAnhaengen(*t_);
    return Row(k_, t_, Count());
}
word::Range Row::Range() const {
    // An index that is now past the last row is reported as ObjektGeloescht, not ElementFehlt.
    const detail::TabSicht t = T(k_, t_);
    if (i_ < 1 || i_ > t.Zeilen()) Fehler(fehler::ObjektGeloescht);
    const auto z = t.Zeile(i_ - 1);
    return Kern::AlsRange(k_->NeuerBereich(t_->g, z.start, z.end));
}
int32_t Row::Index() const {
    T(k_, t_);
    return i_;
}

namespace {
int32_t GitterSpalten(const detail::TabSicht& t) {
    // The larger of the grid's column count and the rightmost edge any cell reaches wins. Example:
    // a 3-column grid with a cell at spalte 2 and spanne 2 gives 4.
    int32_t n = 0;
    for (auto gc = t.tbl.child("w:tblGrid").child("w:gridCol"); gc; gc = gc.next_sibling("w:gridCol")) ++n;
    for (int32_t i = 0; i < t.Zeilen(); ++i)
        for (const auto& c : t.Zeile(i).zellen) n = std::max(n, c.spalte + c.spanne);
    return n;
}
std::vector<int32_t> GitterBreiten(const detail::TabSicht& t) {
    std::vector<int32_t> r;
    for (auto gc = t.tbl.child("w:tblGrid").child("w:gridCol"); gc; gc = gc.next_sibling("w:gridCol"))
        r.push_back(gc.attribute("w:w").as_int());
    return r;
}
int32_t ZellBreite(const detail::TabSicht& t, const detail::ZellInfo& z) {
    // A positive width of type dxa on the cell wins. Otherwise the grid widths under its span are
    // summed, skipping columns past the grid's end.
    auto w = z.tc.child("w:tcPr").child("w:tcW");
    if (std::strcmp(w.attribute("w:type").value(), "dxa") == 0 && w.attribute("w:w").as_int() > 0) return w.attribute("w:w").as_int();
    auto g = GitterBreiten(t);
    int32_t s = 0;
    for (int32_t i = z.spalte; i < z.spalte + z.spanne && i < static_cast<int32_t>(g.size()); ++i) s += g[static_cast<size_t>(i)];
    return s;
}
void ZellBreiteSetzen(pugi::xml_node tc, long twips) {
    // Both attributes are removed and re-added, so any other width type becomes an explicit dxa
    // width.
    auto tcPr = detail::PrSicherstellen(tc, "w:tcPr");
    auto w = detail::EigenschaftSetzen(tcPr, "w:tcW", detail::TcPrOrdnung);
    w.remove_attribute("w:w");
    w.remove_attribute("w:type");
    w.append_attribute("w:w") = twips;
    w.append_attribute("w:type") = "dxa";
}
long Twips(float punkte) {
    // Accepts 0 to 1584 points, and NaN fails the test. Example: 72 points gives 1440 twips.
    if (!(punkte >= 0.0f && punkte <= 1584.0f)) Fehler(fehler::AusserhalbBereich);
    return std::lround(static_cast<double>(punkte) * 20.0);
}
}  // namespace

int32_t Columns::Count() const { return GitterSpalten(T(k_, t_)); }
Column Columns::Item(int32_t index) const {
    if (index < 1 || index > Count()) Fehler(fehler::ElementFehlt);
    return Column(k_, t_, index);
}
int32_t Column::Index() const {
    T(k_, t_);
    return i_;
}
void Column::Select() const {
    // The selected span runs from the start of the first matching cell to the end of the last one.
    // The column mode it records makes paragraph and border operations target only that column's
    // cells.
    const detail::TabSicht t = T(k_, t_);
    int32_t s = -1, e = -1;
    for (int32_t i = 0; i < t.Zeilen(); ++i)
        for (const auto& c : t.Zeile(i).zellen)
            if (c.spalte <= i_ - 1 && i_ - 1 < c.spalte + c.spanne) {
                if (s < 0) s = c.start;
                e = c.end;
            }
    if (s < 0) Fehler(fehler::ElementFehlt);
    Auswahl* a = k_->AuswahlDerAnwendung();
    if (!a) detail::Nothing();
    a->modus = Auswahl::Modus::Spalte;
    a->tabelle = t_;
    a->spalte = i_;
    a->b = k_->NeuerBereich(t_->g, s, e);
}
void Column::SetWidth(float points, int32_t rulerStyle) {
    (void)rulerStyle;
    long neu = Twips(points);
    const detail::TabSicht t = T(k_, t_);
    auto g = GitterBreiten(t);
    // A column past the grid's end counts as having an old width of 0.
    long alt = i_ - 1 < static_cast<int32_t>(g.size()) ? g[static_cast<size_t>(i_ - 1)] : 0;
    for (int32_t i = 0; i < t.Zeilen(); ++i)
        for (const auto& c : t.Zeile(i).zellen)
            if (c.spalte <= i_ - 1 && i_ - 1 < c.spalte + c.spanne) {
                // Single-column cells take the new width. A spanning cell changes by the
                // difference instead, and never drops below 1. Example: old column width 2000,
                // spanning cell 5000, new 3000 gives 6000.
                long w = c.spanne == 1 ? neu : std::max(1L, ZellBreite(t, c) + neu - alt);
                ZellBreiteSetzen(c.tc, w);
            }
    pugi::xml_node tbl = t.tbl;
    // The grid is rebuilt from the new cell widths before the table and story are flagged as
    // changed.
    k_->GitterNeu(tbl);
    k_->Geaendert(*t_->g, tbl);
    k_->Veraltet(*t_->g);
}
float Column::Width() const {
    const detail::TabSicht t = T(k_, t_);
    auto g = GitterBreiten(t);
    if (i_ - 1 >= static_cast<int32_t>(g.size())) return 0;
    // Grid widths are in twips, so dividing by 20 gives points. A column past the grid reads as 0.
    return static_cast<float>(g[static_cast<size_t>(i_ - 1)] / 20.0);
}

word::Range Cell::Range() const {
    const detail::ZellInfo z = Z(k_, t_, r_, c_);
    return Kern::AlsRange(k_->NeuerBereich(t_->g, z.start, z.end));
}
void Cell::Select() const { Range().Select(); }
void Cell::SetWidth(float points, int32_t rulerStyle) {
    (void)rulerStyle;
    long neu = Twips(points);
    const detail::ZellInfo z = Z(k_, t_, r_, c_);
    pugi::xml_node tbl = T(k_, t_).tbl;
    // Only this cell's width is written; the grid is then rebuilt from all cells.
    ZellBreiteSetzen(z.tc, neu);
    k_->GitterNeu(tbl);
    k_->Geaendert(*t_->g, tbl);
    k_->Veraltet(*t_->g);
}
float Cell::Width() const {
    const detail::ZellInfo z = Z(k_, t_, r_, c_);
    return static_cast<float>(ZellBreite(T(k_, t_), z) / 20.0);
}
int32_t Cell::RowIndex() const {
    Z(k_, t_, r_, c_);
    return r_;
}
int32_t Cell::ColumnIndex() const {
    Z(k_, t_, r_, c_);
    return c_;
}
word::Tables Cell::Tables() const {
    Z(k_, t_, r_, c_);
    word::Tables t;
    t.k_ = k_;
    // art_ 2 with the cell's row and column makes alle_ list the tables nested in this cell.
    t.art_ = 2;
    t.t_ = t_;
    t.r_ = r_;
    t.c_ = c_;
    return t;
}

// --- Comments

namespace {
struct KommentarStelle {
    // start is the comment's sort position, ref is its reference mark, and nummer is the id read
    // as a number.
    int32_t start, ref;
    long nummer;
    std::string id;
};
std::vector<KommentarStelle> KommentarListe(Kern& k) {
    const Index& x = k.Idx(*k.hauptG);
    std::vector<KommentarStelle> r;
    for (const auto& id : x.KommentarIds()) {
        detail::KommentarMarken m = x.Kommentar(id);
        // A comment is listed only if the main story has its reference mark and its comment node
        // exists.
        if (m.ref < 0 || !k.KommentarKnoten(id)) continue;
        // A comment with no start mark is placed at its reference. An id without leading digits
        // gets the number 0.
        r.push_back({m.start >= 0 ? m.start : m.ref, m.ref, std::strtol(id.c_str(), nullptr, 10), id});
    }
    // Order is by position, then reference, then numeric id, and finally the id string. This keeps
    // ids like "2" and "10" in numeric order.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.ref != b.ref) return a.ref < b.ref;
        if (a.nummer != b.nummer) return a.nummer < b.nummer;
        return a.id < b.id;
    });
    return r;
}
detail::KommentarMarken Marken(Kern& k, const std::string& id) {
    // Comments missing their reference mark or node are reported as deleted.
    detail::KommentarMarken m = k.Idx(*k.hauptG).Kommentar(id);
    if (m.ref < 0 || !k.KommentarKnoten(id)) Fehler(fehler::ObjektGeloescht);
    return m;
}
}  // namespace

const std::vector<Comment>& Comments::alle_() const {
    Kern& k = K(k_);
    cache_.clear();
    int32_t s = 0, e = 0;
    bool gefiltert = false;
    if (b_) {
        Bereich& b = B(b_);
        // A range in any story but the main one yields no comments.
        if (b.g != k.hauptG) return cache_;
        s = b.s;
        e = b.e;
        gefiltert = true;
    }
    for (const auto& st : KommentarListe(k)) {
        // A comment counts if its position is in [s, e). A collapsed range therefore matches none.
        if (gefiltert && !(st.start >= s && st.start < e)) continue;
        cache_.push_back(Comment(k_, st.id));
    }
    return cache_;
}
std::vector<Comment> Comments::Alle() const { return alle_(); }
std::vector<Comment>::const_iterator Comments::begin() const { return alle_().begin(); }
std::vector<Comment>::const_iterator Comments::end() const { return cache_.end(); }
int32_t Comments::Count() const { return static_cast<int32_t>(alle_().size()); }
Comment Comments::Item(int32_t index) const {
    const auto& a = alle_();
    if (index < 1 || index > static_cast<int32_t>(a.size())) Fehler(fehler::ElementFehlt);
    return a[static_cast<size_t>(index - 1)];
}
Comment Comments::Add(const Range& range, const std::string& text) {
    Kern& k = K(k_);
    Bereich& b = B(Kern::BereichVon(range));
    if (b.k.get() != &k) Fehler(flavo::fehler::UngueltigerAufruf, "Der Bereich gehört zu einem anderen Dokument.");
    // A range from another document is refused. The comment spans [s, e) in the range's own story.
    std::string id = k.KommentarAnlegen(*b.g, b.s, b.e, text);
    return Comment(k_, id);
}

word::Range Comment::Range() const {
    Kern& k = K(k_);
    Marken(k, id_);
    auto g = k.KommentarGeschichte(id_);
    int32_t n = k.Idx(*g).Gesamt();
    // The result covers the comment's own story without its last unit. An empty story gives [0,0).
    return Kern::AlsRange(k.NeuerBereich(g, 0, std::max(0, n - 1)));
}
word::Range Comment::Reference() const {
    Kern& k = K(k_);
    int32_t ref = Marken(k, id_).ref;
    // The reference is returned as a collapsed point in the main story.
    return Kern::AlsRange(k.NeuerBereich(k.hauptG, ref, ref));
}
word::Range Comment::Scope() const {
    Kern& k = K(k_);
    const auto m = Marken(k, id_);
    // Missing start or end marks fall back to the reference. The max guards against an end that
    // lies before the start.
    int32_t s = m.start >= 0 ? m.start : m.ref;
    int32_t e = m.ende >= 0 ? m.ende : m.ref;
    return Kern::AlsRange(k.NeuerBereich(k.hauptG, s, std::max(s, e)));
}
std::string Comment::Author() const {
    Kern& k = K(k_);
    Marken(k, id_);
    return k.KommentarKnoten(id_).attribute("w:author").value();
}

// --- Bookmarks

namespace {
bool GueltigerName(const std::string& name) {
    // The name must be 1 to 40 UTF-16 units long and start with a letter, either an ASCII letter
    // or a code unit from 0xC0 up other than the two excluded ones. Digits and underscore are
    // allowed only after the first unit.
    std::u16string n = detail::U16(name.c_str());
    if (n.empty() || n.size() > 40) return false;
    auto buchstabe = [](char16_t z) { return (z >= u'a' && z <= u'z') || (z >= u'A' && z <= u'Z') || (z >= 0xC0 && z != 0xD7 && z != 0xF7); };
    if (!buchstabe(n[0])) return false;
    for (char16_t z : n)
        if (!(buchstabe(z) || (z >= u'0' && z <= u'9') || z == u'_')) return false;
    return true;
}
}  // namespace

Bookmark Bookmarks::Add(const std::string& name) {
    // Only a collection made by Range::Bookmarks has a range to mark.
    if (!b_) Fehler(flavo::fehler::UngueltigerAufruf, "Ohne Bereich kann keine Textmarke gesetzt werden.");
    return Add(name, Kern::AlsRange(b_));
}
Bookmark Bookmarks::Add(const std::string& name, const word::Range& range) {
    Kern& k = K(k_);
    Bereich& b = B(Kern::BereichVon(range));
    // The bookmark goes into the range's own story, but Exists, Count and Bookmark::Range look
    // only in the main story.
    if (!GueltigerName(name)) Fehler(fehler::Textmarkenname);
    k.TextmarkeSetzen(*b.g, name, b.s, b.e);
    return Bookmark(k_, name);
}
bool Bookmarks::Exists(const std::string& name) const {
    Kern& k = K(k_);
    detail::MarkenPaar m = k.Idx(*k.hauptG).Textmarke(name);
    // Both the start and the end mark must be present for a bookmark to exist.
    return m.start >= 0 && m.ende >= 0;
}
int32_t Bookmarks::Count() const {
    Kern& k = K(k_);
    int32_t n = 0;
    const Index& x = k.Idx(*k.hauptG);
    for (const auto& name : x.TextmarkenNamen()) {
        detail::MarkenPaar m = x.Textmarke(name);
        if (m.start >= 0 && m.ende >= 0) ++n;
    }
    return n;
}
Bookmark Bookmarks::Item(const std::string& name) const {
    if (!Exists(name)) Fehler(fehler::ElementFehlt);
    return Bookmark(k_, name);
}
word::Range Bookmark::Range() const {
    Kern& k = K(k_);
    detail::MarkenPaar m = k.Idx(*k.hauptG).Textmarke(name_);
    if (m.start < 0 || m.ende < 0) Fehler(fehler::ObjektGeloescht);
    // The max keeps the range from turning inside out if the marks are reversed.
    return Kern::AlsRange(k.NeuerBereich(k.hauptG, m.start, std::max(m.start, m.ende)));
}

// --- Selection

namespace {
Auswahl& A(const std::shared_ptr<Auswahl>& a) {
    // Both the selection and its range must be present, and the range's story must still be valid.
    if (!a || !a->b) detail::Nothing();
    B(a->b);
    return *a;
}
void Textmodus(Auswahl& a) {
    // Any edit or move through the selection leaves column mode and forgets the selected table.
    a.modus = Auswahl::Modus::Text;
    a.tabelle.reset();
}
}  // namespace

word::Range Selection::Range() const {
    Bereich& b = *A(a_).b;
    return Kern::AlsRange(b.k->NeuerBereich(b.g, b.s, b.e));
}
int32_t Selection::Start() const { return A(a_).b->s; }
int32_t Selection::End() const { return A(a_).b->e; }
void Selection::SetRange(int32_t start, int32_t end) {
    // Only a_->b is needed here for its Kern, so this skips A. It works even when the current
    // story is no longer valid, and it always moves the selection into the main story.
    if (!a_ || !a_->b) detail::Nothing();
    auto k = a_->b->k;
    Textmodus(*a_);
    a_->b = k->NeuerBereich(k->hauptG, start, end);
}
word::Tables Selection::Tables() const {
    Auswahl& a = A(a_);
    word::Tables t;
    t.k_ = a.b->k;
    t.art_ = 1;
    t.b_ = a.b;
    return t;
}
std::string Selection::Text() const {
    Bereich& b = *A(a_).b;
    // A collapsed selection reports the one unit at its point.
    if (b.s == b.e) return b.k->Text(*b.g, b.s, b.s + 1);
    return b.k->Text(*b.g, b.s, b.e);
}
void Selection::SetText(const std::string& text) {
    Auswahl& a = A(a_);
    Textmodus(a);
    SetText_(*a.b, text);
}
void Selection::TypeText(const std::string& text) {
    Auswahl& a = A(a_);
    Textmodus(a);
    SetText_(*a.b, text);
    // After replacing the text, the selection collapses to its end, just after the typed text.
    a.b->s = a.b->e;
}
int32_t Selection::MoveEnd(int32_t unit, int32_t count) {
    Auswahl& a = A(a_);
    Textmodus(a);
    return MoveEnd_(*a.b, unit, count);
}
void Selection::Collapse(int32_t direction) {
    Auswahl& a = A(a_);
    Textmodus(a);
    Collapse_(*a.b, direction);
}
void Selection::InsertAfter(const std::string& text) {
    Auswahl& a = A(a_);
    Textmodus(a);
    InsertAfter_(*a.b, text);
}
void Selection::InsertParagraphAfter() {
    Auswahl& a = A(a_);
    Textmodus(a);
    InsertParagraphAfter_(*a.b);
}
word::Font Selection::Font() const { return word::Font(A(a_).b); }
word::Borders Selection::Borders() const {
    A(a_);
    return word::Borders(a_);
}
word::ParagraphFormat Selection::ParagraphFormat() const { return word::ParagraphFormat(A(a_).b, a_); }
word::ShapeRange Selection::ShapeRange() const {
    Auswahl& a = A(a_);
    word::ShapeRange r;
    // Shape mode returns the recorded shape. A selection inside a text box story returns that
    // box's shape. Any other selection gives an empty ShapeRange.
    if (a.modus == Auswahl::Modus::Form && a.formKern) {
        r.s_.push_back(Shape(a.formKern, a.formId));
    } else if (a.b->g->typ == Geschichte::Typ::Textfeld) {
        r.s_.push_back(Shape(a.b->k, a.b->g->formId));
    }
    return r;
}

// --- Borders

Border Borders::Item(int32_t index) const {
    if (!a_) detail::Nothing();
    // Valid indexes are the contiguous span from wdBorderVertical to wdBorderTop.
    if (index < wdBorderVertical || index > wdBorderTop) Fehler(fehler::ElementFehlt);
    return Border(a_, index);
}

namespace {
const char* Seite(int32_t i) {
    // Any index other than the five named cases maps to the inside vertical border.
    switch (i) {
        case wdBorderTop: return "w:top";
        case wdBorderLeft: return "w:left";
        case wdBorderBottom: return "w:bottom";
        case wdBorderRight: return "w:right";
        case wdBorderHorizontal: return "w:insideH";
        default: return "w:insideV";
    }
}
void Linie(pugi::xml_node rand, const char* seite, int32_t stil) {
    // Old attributes are cleared first. wdLineStyleNone then writes only "nil". Styles 2, 3 and 7
    // get their own values, every other style is written as single, and all lines get size 4, no
    // spacing and automatic color.
    auto l = detail::EigenschaftSetzen(rand, seite, detail::RandOrdnung);
    for (const char* a : {"w:val", "w:sz", "w:space", "w:color"}) l.remove_attribute(a);
    if (stil == wdLineStyleNone) {
        l.append_attribute("w:val") = "nil";
        return;
    }
    const char* val = "single";
    if (stil == 2) val = "dotted";
    if (stil == 3) val = "dashSmallGap";
    if (stil == 7) val = "double";
    l.append_attribute("w:val") = val;
    l.append_attribute("w:sz") = "4";
    l.append_attribute("w:space") = "0";
    l.append_attribute("w:color") = "auto";
}
int32_t LinieLesen(pugi::xml_node l) {
    std::string v = l.attribute("w:val").value();
    // A missing line, an empty value, "nil" or "none" reads as none. Every other value reads as
    // single.
    if (!l || v.empty() || v == "nil" || v == "none") return wdLineStyleNone;
    return wdLineStyleSingle;
}

struct RandZiel {
    // Exactly one list is filled, chosen by Ziele: whole tables, cells with their 0-based row and
    // grid column, or paragraphs.
    std::vector<detail::TabSicht> tabellen;
    std::vector<std::pair<detail::ZellInfo, std::pair<int32_t, int32_t>>> zellen;  // cell, (row, column)
    std::vector<pugi::xml_node> absaetze;
};

RandZiel Ziele(Auswahl& a) {
    // Column mode targets that column's cells. Otherwise, tables wholly inside the range take
    // precedence. Next come non-empty cells wholly inside it from tables it touches, and last its
    // paragraphs.
    RandZiel z;
    Bereich& b = *a.b;
    Kern& k = *b.k;
    if (a.modus == Auswahl::Modus::Spalte && a.tabelle) {
        const detail::TabSicht t = k.TabelleVon(*a.tabelle);
        for (int32_t r = 0; r < t.Zeilen(); ++r)
            for (const auto& c : t.Zeile(r).zellen)
                if (c.spalte <= a.spalte - 1 && a.spalte - 1 < c.spalte + c.spanne) z.zellen.push_back({c, {r, c.spalte}});
        return z;
    }
    const Index& x = k.Idx(*b.g);
    auto tabellen = x.Tabellen(b.s, b.e);
    for (const auto& t : tabellen)
        if (t.Start() >= b.s && t.End() <= b.e) {
            bool innen = false;
            for (const auto& o : z.tabellen) innen = innen || (t.Start() >= o.Start() && t.End() <= o.End());
            if (!innen) z.tabellen.push_back(t);
        }
    if (!z.tabellen.empty()) return z;
    for (const auto& t : tabellen)
        for (int32_t r = 0; r < t.Zeilen(); ++r)
            for (const auto& c : t.Zeile(r).zellen)
                if (c.start >= b.s && c.end <= b.e && c.end > c.start) z.zellen.push_back({c, {r, c.spalte}});
    if (!z.zellen.empty()) return z;
    z.absaetze = k.Absaetze(*b.g, b.s, b.e);
    return z;
}
}  // namespace

int32_t Border::LineStyle() const {
    // The first target decides the reported style. Inside borders are refused for plain
    // paragraphs, and an empty paragraph list reads as none.
    if (!a_) detail::Nothing();
    Auswahl& a = A(a_);
    RandZiel z = Ziele(a);
    const char* seite = Seite(i_);
    if (!z.tabellen.empty()) return LinieLesen(z.tabellen.front().tbl.child("w:tblPr").child("w:tblBorders").child(seite));
    if (!z.zellen.empty()) {
        auto l = z.zellen.front().first.tc.child("w:tcPr").child("w:tcBorders").child(seite);
        return LinieLesen(l);
    }
    if (i_ == wdBorderVertical || i_ == wdBorderHorizontal) Fehler(fehler::ElementFehlt);
    if (z.absaetze.empty()) return wdLineStyleNone;
    return LinieLesen(z.absaetze.front().child("w:pPr").child("w:pBdr").child(seite));
}

void Border::SetLineStyle(int32_t style) {
    if (!a_) detail::Nothing();
    Auswahl& a = A(a_);
    // Styles outside 0 to 24 report AusserhalbBereich before anything is changed.
    if (style < 0 || style > 24) Fehler(fehler::AusserhalbBereich);
    RandZiel z = Ziele(a);
    Kern& k = *a.b->k;
    const char* seite = Seite(i_);
    if (!z.tabellen.empty()) {
        for (const auto& t : z.tabellen) {
            auto tblPr = detail::PrSicherstellen(t.tbl, "w:tblPr");
            Linie(detail::EigenschaftSetzen(tblPr, "w:tblBorders", detail::TblPrOrdnung), seite, style);
            // The table's border holds for every cell.
            for (int32_t i = 0; i < t.Zeilen(); ++i)
                for (const auto& c : t.Zeile(i).zellen)
                    if (auto l = c.tc.child("w:tcPr").child("w:tcBorders").child(seite)) l.parent().remove_child(l);
        }
    } else if (!z.zellen.empty()) {
        // These are the bounding rows and grid columns of the chosen cells. Outer sides are drawn
        // only on cells at that edge, and inside sides only between cells.
        int32_t r1 = INT32_MAX, r2 = -1, c1 = INT32_MAX, c2 = -1;
        for (auto& [c, rc] : z.zellen) {
            r1 = std::min(r1, rc.first);
            r2 = std::max(r2, rc.first);
            c1 = std::min(c1, rc.second);
            c2 = std::max(c2, rc.second + c.spanne - 1);
        }
        for (auto& [c, rc] : z.zellen) {
            auto tcPr = detail::PrSicherstellen(c.tc, "w:tcPr");
            auto rand = [&]() { return detail::EigenschaftSetzen(tcPr, "w:tcBorders", detail::TcPrOrdnung); };
            int32_t r = rc.first, sp = rc.second, spEnde = rc.second + c.spanne - 1;
            switch (i_) {
                case wdBorderTop: if (r == r1) Linie(rand(), "w:top", style); break;
                case wdBorderBottom: if (r == r2) Linie(rand(), "w:bottom", style); break;
                case wdBorderLeft: if (sp == c1) Linie(rand(), "w:left", style); break;
                case wdBorderRight: if (spEnde == c2) Linie(rand(), "w:right", style); break;
                // Example: for a 2x2 block, the horizontal border writes bottom on row 0 cells and
                // top on row 1 cells. The outer top and bottom are left untouched.
                case wdBorderHorizontal:
                    if (r != r1) Linie(rand(), "w:top", style);
                    if (r != r2) Linie(rand(), "w:bottom", style);
                    break;
                default:
                    if (sp != c1) Linie(rand(), "w:left", style);
                    if (spEnde != c2) Linie(rand(), "w:right", style);
                    break;
            }
        }
    } else {
        // Paragraphs have no inside borders. Each paragraph in the range gets the side in its
        // pBdr.
        if (i_ == wdBorderVertical || i_ == wdBorderHorizontal) Fehler(fehler::ElementFehlt);
        for (auto p : z.absaetze) {
            auto pPr = detail::PrSicherstellen(p, "w:pPr");
            Linie(detail::EigenschaftSetzen(pPr, "w:pBdr", detail::PPrOrdnung), seite, style);
        }
    }
    k.Veraltet(*a.b->g);
}

// --- Document's collections

word::Tables Document::Tables() {
    word::Tables t;
    t.k_ = k_;
    t.art_ = 0;
    return t;
}
word::Comments Document::Comments() {
    word::Comments c;
    c.k_ = k_;
    return c;
}
word::Range Document::Content() {
    // The range spans the whole main story, including its final mark, unlike the replaceable end
    // used by SetText_.
    int32_t n = k_->Idx(*k_->hauptG).Gesamt();
    return Kern::AlsRange(k_->NeuerBereich(k_->hauptG, 0, n));
}
word::Bookmarks Document::Bookmarks() {
    word::Bookmarks b;
    b.k_ = k_;
    return b;
}
word::Range Document::Range(int32_t start, int32_t end) {
    // Negative edges report AusserhalbBereich. The range is always created in the main story.
    if (start < 0 || end < 0) Fehler(fehler::AusserhalbBereich);
    return Kern::AlsRange(k_->NeuerBereich(k_->hauptG, start, end));
}

}  // namespace flavo::word

// The position index kept across edits against one built from scratch on the same XML: a long
// random sequence of the edits the component makes, on documents with tables (nested ones, one
// with a bookmark between its rows), content controls, hyperlinks, comments, bookmarks and text boxes. After
// every step the units, paragraphs, tables, comments, bookmarks and shapes of both indexes agree,
// and the live ranges read the same text through both. FLAVO_INDEX_SEED=n replays one seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dokumente.h"
#include "platform/word/Kern.h"
#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "summenplatz.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;
namespace fs = std::filesystem;
using detail::Geschichte;
using detail::Index;
using detail::Kern;

namespace {

// A hand-written body covering what the index must follow. It holds a comment whose scope ends in
// an empty run, a hyperlink, a bookmark between a paragraph and a table, and a table with a
// bookmark in a cell and a nested table. It also holds a bookmark over another table's rows, a
// content control with two paragraphs and a second comment, with ids 0 and 1 matching MitKoerper's
// comments.
const char* KOERPER =
    R"(<w:p><w:r><w:t xml:space="preserve">Netto: </w:t></w:r><w:commentRangeStart w:id="0"/><w:r><w:t>Betrag</w:t></w:r>)"
    R"(<w:r><w:rPr/></w:r><w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r>)"
    R"(<w:r><w:t xml:space="preserve">  und </w:t></w:r><w:hyperlink w:anchor="ziel"><w:r><w:t>Auslagen</w:t></w:r></w:hyperlink></w:p>)"
    R"(<w:bookmarkStart w:id="7" w:name="Zwischen"/><w:bookmarkEnd w:id="7"/>)"
    R"(<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>)"
    R"(<w:tr><w:tc><w:p><w:r><w:t>a1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:bookmarkStart w:id="8" w:name="Zelle"/>)"
    R"(<w:r><w:t>b1</w:t></w:r><w:bookmarkEnd w:id="8"/></w:p></w:tc></w:tr>)"
    R"(<w:tr><w:tc><w:p><w:r><w:t>a2</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>innen</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>)"
    R"(<w:p><w:r><w:t>Mitte</w:t></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr><w:bookmarkStart w:id="9" w:name="Reihen"/>)"
    R"(<w:tr><w:tc><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr><w:bookmarkEnd w:id="9"/></w:tbl>)"
    R"(<w:sdt><w:sdtContent><w:p><w:r><w:t>Feld eins</w:t></w:r></w:p><w:p><w:r><w:t>Feld zwei</w:t></w:r></w:p></w:sdtContent></w:sdt>)"
    R"(<w:p><w:r><w:t xml:space="preserve">Brutto: </w:t></w:r><w:commentRangeStart w:id="1"/><w:r><w:t>Summe</w:t></w:r>)"
    R"(<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r></w:p><w:p/>)";

// What an index says about its story, for comparing two of them.
std::string Beschreibung(const Index& x) {
    // Writes every unit, marking each paragraph's start at its first unit, then tables with rows
    // and cells, comments sorted by id, bookmarks and shapes. Nodes are written by
    // internal_object, so two descriptions agree only when both indexes point at the same XML
    // nodes. Comment ids are sorted, while bookmark names and shapes are written in the order the
    // index gives them.
    std::ostringstream o;
    o << "Gesamt " << x.Gesamt() << "\n";
    pugi::xml_node absatz;
    for (int32_t p = 0; p < x.Gesamt(); ++p) {
        const detail::Einheit& u = x.E(p);
        o << p << ":" << static_cast<int>(u.art) << "/" << static_cast<int>(u.z) << "/" << u.offset << "/"
          << u.knoten.internal_object() << "/" << u.absatz.internal_object() << " ";
        if (u.absatz && u.absatz != absatz) {
            absatz = u.absatz;
            o << "[Absatz " << x.AbsatzStart(absatz) << "] ";
        }
    }
    o << "\n";
    for (const auto& t : x.AlleTabellen()) {
        o << "Tabelle " << t.tbl.internal_object() << " " << t.Start() << "-" << t.End() << " Ebene " << t.ebene << ":";
        for (int32_t i = 0; i < t.Zeilen(); ++i) {
            auto z = t.Zeile(i);
            o << " [" << z.tr.internal_object() << " " << z.start << "-" << z.end;
            for (const auto& c : z.zellen)
                o << " (" << c.tc.internal_object() << " " << c.start << "-" << c.end << " " << c.spalte << "/" << c.spanne
                  << (c.weiter ? "w" : "") << ")";
            o << "]";
        }
        o << "\n";
    }
    auto ids = x.KommentarIds();
    std::sort(ids.begin(), ids.end());
    for (const auto& id : ids) {
        auto m = x.Kommentar(id);
        o << "Kommentar " << id << " " << m.start << "/" << m.ende << "/" << m.ref << "\n";
    }
    for (const auto& name : x.TextmarkenNamen()) {
        auto m = x.Textmarke(name);
        o << "Textmarke " << name << " " << m.id << " " << m.start << "/" << m.ende << "\n";
    }
    for (const auto& f : x.Formen()) o << "Form " << f.id << " " << f.pos << "\n";
    return o.str();
}

// The story's index against one built from scratch on the same XML.
void Vergleichen(Kern& k, Geschichte& g, const std::vector<Range>& bereiche, const std::string& schritt) {
    // The fresh story shares only type and root with g, so its index comes from the XML as it
    // stands now rather than from the edits.
    Geschichte frisch;
    frisch.typ = g.typ;
    frisch.wurzel = g.wurzel;
    std::string gehalten = Beschreibung(k.Idx(g));
    std::string neu = Beschreibung(k.Idx(frisch));
    ASSERT_EQ(gehalten, neu) << schritt;
    // Each live range, read by its current start and end through the fresh index, must give the
    // same text; Nothing ranges are skipped.
    for (const Range& r : bereiche) {
        if (r.IstNothing()) continue;
        ASSERT_EQ(r.Text(), k.Text(frisch, r.Start(), r.End())) << schritt << " bei " << r.Start() << "-" << r.End();
    }
}

// One to four pieces, mixing words, amounts, tabs, "\v", "\r", "\r\n" and non-ASCII text, so
// insertions also split paragraphs.
std::string Zufallstext(std::mt19937& z) {
    static const char* const TEILE[] = {"a", "Wort ", "12,50", " €", "\t", "\v", "\r", "ä", "  ", "x-y", "\r\n"};
    std::string t;
    int n = std::uniform_int_distribution<int>(1, 4)(z);
    for (int i = 0; i < n; ++i) t += TEILE[std::uniform_int_distribution<size_t>(0, std::size(TEILE) - 1)(z)];
    return t;
}

// Each step picks a, from 0 to n - 1, and b, at most 12 beyond a and capped at n, then one of 24
// edits; 23 only reads a range. Six live ranges, all starting collapsed at 0, stay alive through
// every step, so the check sees them after each edit.
void Lauf(uint32_t seed, int schritte) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto ordner = test::Scratch();
    auto d = Document::Open(test::MitKoerper(ordner, KOERPER));
    auto k = Kern::Von(*d);
    std::mt19937 z(seed);
    // The max keeps an empty interval usable: zahl(0, -1) returns 0.
    auto zahl = [&](int a, int b) { return std::uniform_int_distribution<int>(a, std::max(a, b))(z); };
    std::vector<Range> bereiche;
    for (int i = 0; i < 6; ++i) bereiche.push_back(d->Range(0, 0));
    int marken = 0;
    for (int schritt = 0; schritt < schritte; ++schritt) {
        int32_t n = d->Content().End();
        // With n = 40, a = 35 and a drawn 9, b = min(40, 44) = 40.
        int32_t a = zahl(0, n - 1), b = std::min(n, a + zahl(0, 12));
        // r refers into bereiche, so cases 2 and 15 to 18 change a live range itself.
        Range& r = bereiche[static_cast<size_t>(zahl(0, static_cast<int>(bereiche.size()) - 1))];
        int was = zahl(0, 23);
        std::string beschreibung = std::to_string(schritt) + ": " + std::to_string(was) + " " + std::to_string(a) + "-" +
                                   std::to_string(b);
        try {
            switch (was) {
                case 0: d->Range(a, a).InsertAfter(Zufallstext(z)); break;
                case 1: d->Range(a, b).InsertBefore(Zufallstext(z)); break;
                case 2: r.InsertAfter(Zufallstext(z)); break;
                case 3: d->Range(a, b).InsertParagraphAfter(); break;
                case 4: d->Range(a, a).InsertParagraphBefore(); break;
                case 5: d->Range(a, b).Delete(); break;
                case 6: d->Range(a, b).SetText(Zufallstext(z)); break;
                case 7: d->Tables().Add(d->Range(a, zahl(0, 1) ? a : b), zahl(1, 3), zahl(1, 3)); break;
                case 8:
                case 9: {
                    auto tabellen = d->Tables().Alle();
                    if (tabellen.empty()) break;
                    Table t = tabellen[static_cast<size_t>(zahl(0, static_cast<int>(tabellen.size()) - 1))];
                    int32_t zeile = zahl(1, t.Rows().Count());
                    // Case 8 first adds a row and writes into its first cell; case 9 writes into
                    // the first cell of an existing row.
                    if (was == 8) {
                        t.Rows().Add();
                        zeile = t.Rows().Count();
                    }
                    t.Cell(zeile, 1).Range().InsertAfter(Zufallstext(z));
                    break;
                }
                case 10: {
                    auto tabellen = d->Tables().Alle();
                    // Only one draw in four deletes, so tables remain for the other edits.
                    if (!tabellen.empty() && zahl(0, 3) == 0) tabellen[static_cast<size_t>(zahl(0, static_cast<int>(tabellen.size()) - 1))].Delete();
                    break;
                }
                case 11: d->Range(a, b).SetBold(zahl(0, 1) == 1); break;
                case 12: d->Range(a, b).SetUnderline(zahl(0, 1)); break;
                case 13: d->Comments().Add(d->Range(a, b), "K" + std::to_string(schritt)); break;
                // The names cycle through Marke0 to Marke3, so later calls reuse names already
                // present.
                case 14: d->Bookmarks().Add("Marke" + std::to_string(marken++ % 4), d->Range(a, b)); break;
                case 15: r.SetRange(a, b); break;
                case 16: r.Collapse(zahl(0, 1)); break;
                case 17: r.MoveStart(zahl(1, 2), zahl(-3, 3)); break;
                case 18: r.MoveEnd(zahl(1, 2), zahl(-3, 3)); break;
                case 19: {
                    auto kommentare = d->Comments().Alle();
                    if (kommentare.empty()) break;
                    test::SummeEinsetzen(*d, kommentare[static_cast<size_t>(zahl(0, static_cast<int>(kommentare.size()) - 1))],
                                         "  " + std::to_string(schritt) + ",00");
                    break;
                }
                case 20: {
                    auto tabellen = d->Tables().Alle();
                    if (tabellen.empty()) break;
                    Table t = tabellen[static_cast<size_t>(zahl(0, static_cast<int>(tabellen.size()) - 1))];
                    if (zahl(0, 1))
                        t.Columns().Item(1).SetWidth(static_cast<float>(zahl(20, 200)));
                    else
                        t.Cell(1, 1).SetWidth(static_cast<float>(zahl(20, 200)));
                    break;
                }
                case 21: {
                    Shape k = d->Shapes().AddTextbox(msoTextOrientationHorizontal, 50, 50, 100, 40, d->Range(a, a));
                    k.TextFrame().TextRange().InsertAfter(Zufallstext(z));
                    break;
                }
                case 22:
                    if (d->Shapes().Count() > 0) d->Shapes().Item(zahl(1, d->Shapes().Count())).Delete();
                    break;
                default: (void)r.Text(); break;
            }
        } catch (const Laufzeitfehler&) {
            // Edits the model refuses (an insertion at an end-of-row mark, a merged cell) change nothing.
        }
        // The main story is compared after every step, including refused ones, and then each valid
        // comment story without ranges. Stopping at the first fatal failure leaves the step's
        // description in the message.
        Vergleichen(*k, *k->hauptG, bereiche, beschreibung);
        if (::testing::Test::HasFatalFailure()) return;
        for (auto& [id, kg] : k->kommentarG) {
            if (!kg->gueltig) continue;
            Vergleichen(*k, *kg, {}, beschreibung + " Kommentar " + id);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // What a reader sees: the document read back from its file has the same text.
    auto p = ordner / "danach.docx";
    d->SaveAs(p);
    EXPECT_EQ(Document::Open(p)->Content().Text(), d->Content().Text());
}

}  // namespace

TEST(Index, BleibtBeiZufaelligenBearbeitungenGleichDemNeuAufgebauten) {
    // FLAVO_INDEX_SEED replays one seed for 600 steps; text strtoul cannot read gives seed 0.
    // Without it, seeds 1 to 6 run 300 steps each, stopping after the first fatal failure.
    if (const char* s = std::getenv("FLAVO_INDEX_SEED")) {
        Lauf(static_cast<uint32_t>(std::strtoul(s, nullptr, 10)), 600);
        return;
    }
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Lauf(seed, 300);
        if (HasFatalFailure()) return;
    }
}

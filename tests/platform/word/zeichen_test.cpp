// Characters outside the BMP (a parcel's pin, a musical sign) are two UTF-16 units but one
// character: no position of the layer falls between their halves, no text it hands out holds half
// of one, and no part it saves is anything but UTF-8 that another program's XML parser reads.
// The saved parts are checked with libxml2, the texts with iconv: neither shares code with the layer.
#include <gtest/gtest.h>
#include <iconv.h>
#include <libxml/parser.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dokumente.h"
#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;
namespace fs = std::filesystem;

namespace {

const std::string PIN = "\xF0\x9F\x93\x8D";   // U+1F4CD
const std::string NOTE = "\xF0\x9D\x84\x9E";  // U+1D11E

// Whether iconv takes the text as UTF-8 (a lone surrogate, as half a character is, it does not).
bool IstUtf8(const std::string& s) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::string ein = s;
    std::string aus(s.size() * 4 + 4, '\0');
    char* e = ein.data();
    char* a = aus.data();
    size_t el = ein.size(), al = aus.size();
    size_t r = iconv(cd, &e, &el, &a, &al);
    iconv_close(cd);
    return r != static_cast<size_t>(-1) && el == 0;
}

// Every XML part of the saved file is well-formed XML in UTF-8 for libxml2; the first failure.
std::string XmlFehler(const fs::path& datei) {
    for (const auto& [name, daten] : test::ZipLesen(datei)) {
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
        xmlDocPtr doc = xmlReadMemory(daten.data(), static_cast<int>(daten.size()), name.c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc) {
            const xmlError* f = xmlGetLastError();
            return name + ": " + (f && f->message ? f->message : "nicht lesbar");
        }
        xmlFreeDoc(doc);
    }
    return {};
}

// "Flurstück 📍": the pin's halves are positions 10 and 11, the final paragraph mark is 12.
ComPtr<Document> Flurstueck() {
    auto d = Document::Neu();
    d->Content().InsertAfter("Flurstück " + PIN);
    return d;
}

}  // namespace

TEST(Zeichen, EinePositionZwischenDenHaelftenGehtAnDenRandDesZeichens) {
    auto ordner = test::Scratch();
    struct Fall {
        const char* was;
        std::function<void(Document&)> tun;
        std::string inhalt;  // Content.Text afterwards
    };
    const std::vector<Fall> faelle = {
        {"MoveStart(wdCharacter, -1) am Ende",
         [](Document& d) {
             Range r = d.Range(12, 12);
             EXPECT_EQ(r.MoveStart(wdCharacter, -1), -1);
             EXPECT_EQ(r.Start(), 10);
             EXPECT_EQ(r.Text(), PIN);
             r.SetText("X");
         },
         "Flurstück X\r"},
        {"MoveEnd(wdCharacter, 1) über das Zeichen",
         [](Document& d) {
             Range r = d.Range(10, 10);
             EXPECT_EQ(r.MoveEnd(wdCharacter, 1), 1);
             EXPECT_EQ(r.End(), 12);
         },
         "Flurstück " + PIN + "\r"},
        {"Range(0, 11) endet hinter dem Zeichen",
         [](Document& d) {
             EXPECT_EQ(d.Range(0, 11).Text(), "Flurstück " + PIN);
             EXPECT_EQ(d.Range(11, 12).Start(), 10);
         },
         "Flurstück " + PIN + "\r"},
        {"Delete", [](Document& d) { EXPECT_EQ(d.Range(11, 12).Delete(), 1); }, "Flurstück \r"},
        {"InsertAfter an der Einfügemarke", [](Document& d) { d.Range(11, 11).InsertAfter("X"); },
         "Flurstück X" + PIN + "\r"},
        {"InsertBefore", [](Document& d) { d.Range(11, 12).InsertBefore("X"); }, "Flurstück X" + PIN + "\r"},
        {"SetText", [](Document& d) { d.Range(9, 11).SetText("Y"); }, "FlurstückY\r"},
        {"SetStart und SetEnd",
         [](Document& d) {
             Range r = d.Range(0, 0);
             r.SetEnd(11);
             r.SetStart(11);
             EXPECT_EQ(r.Start(), 10);
             EXPECT_EQ(r.End(), 12);
         },
         "Flurstück " + PIN + "\r"},
        {"Tables.Add", [](Document& d) { d.Tables().Add(d.Range(11, 11), 1, 1); },
         "Flurstück \r\r\a\r\a" + PIN + "\r"},
        {"Selection.Text einer Einfügemarke",
         [](Document& d) {
             d.Range(11, 11).Select();
             EXPECT_EQ(d.Application()->Selection().Text(), PIN);
             d.Application()->Selection().TypeText("Z");
         },
         "Flurstück Z" + PIN + "\r"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        auto d = Flurstueck();
        f.tun(*d);
        EXPECT_EQ(d->Content().Text(), f.inhalt);
        fs::path p = ordner / "fall.docx";
        d->SaveAs(p);
        EXPECT_EQ(XmlFehler(p), "");
        EXPECT_EQ(Document::Open(p)->Content().Text(), f.inhalt);
    }
}

TEST(Zeichen, HalbeZeichenDesAufrufersWerdenZuErsatzzeichen) {
    // A string cut by the runtime's Left$ holds half a character; inserting it stores U+FFFD.
    auto d = Document::Neu();
    d->Content().InsertAfter(Left(PIN, 1) + "a" + Chr(0xDC00));
    EXPECT_EQ(d->Content().Text(), "\xEF\xBF\xBD" "a\xEF\xBF\xBD\r");
    // Two halves that belong together are the whole character.
    d->Content().InsertAfter(Chr(0xD83D) + Chr(0xDCCD));
    EXPECT_EQ(d->Content().Text(), "\xEF\xBF\xBD" "a\xEF\xBF\xBD" + PIN + "\r");
}

TEST(Zeichen, EinTeilOhneGueltigesUtf8WirdNichtGeschrieben) {
    // A foreign part read in with bytes that are no UTF-8: the save fails, the target is untouched.
    auto ordner = test::Scratch();
    fs::path vorlage = test::MitKoerper(ordner, "<w:p><w:r><w:t>a\xED\xA0\x80</w:t></w:r></w:p>");
    auto d = Document::Open(vorlage);
    d->Content().InsertBefore("x");
    fs::path ziel = ordner / "ziel.docx";
    std::string nachricht;
    try {
        d->SaveAs(ziel);
    } catch (const Laufzeitfehler& e) {
        nachricht = e.Beschreibung();
    }
    EXPECT_NE(nachricht.find("word/document.xml"), std::string::npos) << nachricht;
    EXPECT_FALSE(fs::exists(ziel));
}

// Random edits through every editing call at random positions, on a text full of characters
// outside the BMP: every text read is UTF-8, every saved part is well-formed UTF-8 XML.
TEST(Zeichen, ZufaelligeBearbeitungenSchreibenNurGanzeZeichen) {
    auto ordner = test::Scratch();
    static const std::string TEILE[] = {PIN, NOTE, "ä", "a", " ", "12,50", "\r", "\t", PIN + NOTE, "€", Chr(0xD83D)};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 z(seed);
        auto zahl = [&](int a, int b) { return std::uniform_int_distribution<int>(a, std::max(a, b))(z); };
        auto text = [&] {
            std::string t;
            for (int i = zahl(1, 5); i > 0; --i) t += TEILE[static_cast<size_t>(zahl(0, static_cast<int>(std::size(TEILE)) - 1))];
            return t;
        };
        auto d = Document::Neu();
        d->Content().InsertAfter(NOTE + "Flurstück " + PIN + "\r" + PIN + NOTE + PIN + " 12,50 €");
        Shape feld = d->Shapes().AddTextbox(msoTextOrientationHorizontal, 50, 50, 100, 40, d->Range(0, 0));
        feld.TextFrame().TextRange().InsertAfter(PIN + "Ziel" + NOTE);
        std::vector<Range> bereiche;
        for (int i = 0; i < 4; ++i) bereiche.push_back(d->Range(0, 0));
        for (int schritt = 0; schritt < 200; ++schritt) {
            int32_t n = d->Content().End();
            int32_t a = zahl(0, n), b = std::min(n, a + zahl(0, 6));
            Range& r = bereiche[static_cast<size_t>(zahl(0, 3))];
            Selection sel = d->Application()->Selection();
            int was = zahl(0, 21);
            SCOPED_TRACE("Schritt " + std::to_string(schritt) + ": " + std::to_string(was) + " " + std::to_string(a) + "-" +
                         std::to_string(b));
            try {
                switch (was) {
                    case 0: d->Range(a, b).InsertAfter(text()); break;
                    case 1: d->Range(a, b).InsertBefore(text()); break;
                    case 2: r.InsertAfter(text()); break;
                    case 3: d->Range(a, b).InsertParagraphAfter(); break;
                    case 4: d->Range(a, a).InsertParagraphBefore(); break;
                    case 5: d->Range(a, b).Delete(); break;
                    case 6: d->Range(a, b).SetText(text()); break;
                    case 7: d->Tables().Add(d->Range(a, zahl(0, 1) ? a : b), zahl(1, 2), zahl(1, 2)); break;
                    case 8: r.SetRange(a, b); break;
                    case 9: r.SetStart(a); break;
                    case 10: r.SetEnd(b); break;
                    case 11: r.MoveStart(zahl(1, 2), zahl(-3, 3)); break;
                    case 12: r.MoveEnd(zahl(1, 2), zahl(-3, 3)); break;
                    case 13: r.Collapse(zahl(0, 1)); break;
                    case 14: d->Comments().Add(d->Range(a, b), text()); break;
                    case 15: d->Bookmarks().Add("Marke" + std::to_string(schritt % 3), d->Range(a, b)); break;
                    case 16: d->Range(a, b).SetBold(zahl(0, 1) == 1); break;
                    case 17:
                        d->Range(a, b).Select();
                        sel.MoveEnd(wdCharacter, zahl(-2, 2));
                        if (zahl(0, 1)) sel.SetText(text()); else sel.InsertAfter(text());
                        break;
                    case 18: {
                        Range t = feld.TextFrame().TextRange();
                        int32_t m = t.End();
                        t.SetRange(zahl(0, m), zahl(0, m));
                        if (zahl(0, 1)) t.InsertAfter(text()); else t.Delete();
                        break;
                    }
                    case 19: {
                        auto tabellen = d->Tables().Alle();
                        if (!tabellen.empty()) tabellen.front().Cell(1, 1).Range().InsertAfter(text());
                        break;
                    }
                    default: break;
                }
            } catch (const Laufzeitfehler&) {
                // Edits the model refuses (an insertion at an end-of-row mark) change nothing.
            }
            for (const Range& x : bereiche) ASSERT_TRUE(IstUtf8(x.Text())) << x.Start() << "-" << x.End();
            ASSERT_TRUE(IstUtf8(d->Range(a, b).Text()));
            ASSERT_TRUE(IstUtf8(sel.Text()));
            ASSERT_TRUE(IstUtf8(feld.TextFrame().TextRange().Text()));
            if (schritt % 20 == 19) {
                fs::path p = ordner / ("s" + std::to_string(seed) + ".docx");
                d->SaveAs(p);
                ASSERT_EQ(XmlFehler(p), "");
                ASSERT_EQ(Document::Open(p)->Content().Text(), d->Content().Text());
            }
        }
    }
}

// Semantics of the object model: positions, texts, collapse and move, insertions inside and
// outside cells, live ranges, tables, comments, the selection, text boxes.
#include <gtest/gtest.h>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"
#include "summenplatz.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;

namespace {

// "Hi", a 1x2 table holding "a" and "", then the final paragraph mark.
struct Beispiel {
    ComPtr<Document> doc = Document::Neu();
    Table tab;
    Beispiel() {
        doc->Content().InsertAfter("Hi");
        Range r = doc->Content();
        // Collapsing the content to its end stops before the final paragraph mark, at 2, so
        // Tables().Add splits there: "Hi" keeps its own mark at 2 and the table starts at 3, with
        // the final mark after it.
        r.Collapse(wdCollapseEnd);
        tab = doc->Tables().Add(r, 1, 2);
        // InsertAfter on a cell range puts "a" before the end-of-cell mark, so cell 1,1 spans
        // 3..5.
        tab.Cell(1, 1).Range().InsertAfter("a");
    }
};

// Nummer runs the given callable and yields the error number it raised, which the tests compare
// against the fehler constants.
constexpr auto Nummer = &test::Fehlernummer;

// Reloads a document through a file.
ComPtr<Document> Neu(ComPtr<Document> d, const std::filesystem::path& ordner) {
    auto p = ordner / "neu.docx";
    d->SaveAs(p);
    return Document::Open(p);
}

}  // namespace

TEST(Positionen, ZellenZeilenTabelleUndInhalt) {
    Beispiel b;
    // Each end-of-cell and end-of-row mark reads as "\r\a" in Text() but takes one position. "Hi"
    // is 0-1, its mark 2, "a" 3, the cell marks 4 and 5, the row mark 6 and the final mark 7, so
    // the content ends at 8.
    struct Fall {
        const char* was;
        Range r;
        int32_t start, end;
        std::string text;
    } faelle[] = {
        {"Zelle 1,1", b.tab.Cell(1, 1).Range(), 3, 5, "a\r\a"},
        {"Zelle 1,2", b.tab.Cell(1, 2).Range(), 5, 6, "\r\a"},
        {"Zeile 1", b.tab.Rows().Item(1).Range(), 3, 7, "a\r\a\r\a\r\a"},
        {"Tabelle", b.tab.Range(), 3, 7, "a\r\a\r\a\r\a"},
        {"Inhalt", b.doc->Content(), 0, 8, "Hi\ra\r\a\r\a\r\a\r"},
        {"Bereich", b.doc->Range(1, 4), 1, 4, "i\ra"},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.was);
        EXPECT_EQ(f.r.Start(), f.start);
        EXPECT_EQ(f.r.End(), f.end);
        EXPECT_EQ(f.r.Text(), f.text);
    }
    EXPECT_EQ(b.doc->Tables().Count(), 1);
    // == checks that the collection's handle and the one Add returned refer to the same table.
    EXPECT_TRUE(b.doc->Tables().Item(1) == b.tab);
}

TEST(Positionen, SonderzeichenUndZeilenumbruchImText) {
    auto d = Document::Neu();
    // Tab and vertical tab each take one position like a letter, so seven characters plus the
    // final mark give End 8; the reload checks that they survive the file.
    d->Content().InsertAfter("a\tb\vc\rd");
    EXPECT_EQ(d->Content().Text(), "a\tb\vc\rd\r");
    EXPECT_EQ(d->Content().End(), 8);
    auto neu = Neu(d, test::Scratch());
    EXPECT_EQ(neu->Content().Text(), "a\tb\vc\rd\r");
}

TEST(Zusammenfassen, EndeVorDerLetztenMarkeUndNachDerZellmarke) {
    Beispiel b;
    Range c = b.doc->Content();
    // Collapsing the whole content to its end stops before the final paragraph mark, at 7, not
    // after it.
    c.Collapse(wdCollapseEnd);
    EXPECT_EQ(c.Start(), 7);
    Range z = b.tab.Cell(1, 1).Range();
    // A cell range collapsed to its end lands after its end-of-cell mark, at 5, outside the cell's
    // text.
    z.Collapse(wdCollapseEnd);
    EXPECT_EQ(z.Start(), 5);
    // The range is collapsed, so pulling its end back one character drags the start along; the
    // call returns the count actually moved, -1.
    EXPECT_EQ(z.MoveEnd(wdCharacter, -1), -1);
    EXPECT_EQ(z.Start(), 4);  // before the end-of-cell mark: at the end of the cell's text
    z.InsertAfter("b");
    EXPECT_EQ(b.tab.Cell(1, 1).Range().Text(), "ab\r\a");
    Range s = b.tab.Cell(1, 2).Range();
    s.Collapse(wdCollapseStart);
    EXPECT_EQ(s.Start(), 6);
}

TEST(Einfuegen, InZellenVorDieZellmarkeUndDerBereichWaechst) {
    // Every case starts on cell 1,1, "a" plus its mark, length 2. Text goes in before the
    // end-of-cell mark and InsertAfter grows the range over it: "xy" gives 2+2=4. SetText leaves
    // the range on the new text only (3 for "neu"), and Delete leaves just the mark, length 1.
    struct Fall {
        const char* was;
        std::function<void(Range&)> tun;
        std::string zelle;
        int32_t laenge;  // of the range afterwards
    } faelle[] = {
        {"InsertAfter", [](Range& r) { r.InsertAfter("xy"); }, "axy\r\a", 4},
        {"zweimal", [](Range& r) { r.InsertAfter("x"); r.InsertAfter("y"); }, "axy\r\a", 4},
        {"Absatz danach", [](Range& r) { r.InsertParagraphAfter(); }, "a\r\r\a", 3},
        {"Absatz danach, dann Text", [](Range& r) { r.InsertParagraphAfter(); r.InsertAfter("b"); }, "a\rb\r\a", 4},
        {"Absatz davor", [](Range& r) { r.InsertParagraphBefore(); }, "\ra\r\a", 3},
        {"mit Umbruch", [](Range& r) { r.InsertAfter("\v2"); }, "a\v2\r\a", 4},
        {"Text ersetzen", [](Range& r) { r.SetText("neu"); }, "neu\r\a", 3},
        {"Löschen", [](Range& r) { r.Delete(); }, "\r\a", 1},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.was);
        Beispiel b;
        Range r = b.tab.Cell(1, 1).Range();
        f.tun(r);
        EXPECT_EQ(b.tab.Cell(1, 1).Range().Text(), f.zelle);
        EXPECT_EQ(r.End() - r.Start(), f.laenge);
        // The neighbour cell and the paragraph before the table must stay untouched by any edit
        // inside cell 1,1.
        EXPECT_EQ(b.tab.Cell(1, 2).Range().Text(), "\r\a");
        EXPECT_EQ(b.doc->Content().Text().substr(0, 3), "Hi\r");
    }
}

TEST(Einfuegen, AusserhalbVonZellen) {
    // The starting text "abc\rdef" has a0 b1 c2, mark 3, d4 e5 f6 and the final mark 7. Range(0,4)
    // ends after the first mark, so its InsertAfter starts the second paragraph; "\r\n" in
    // inserted text becomes one mark; deleting 2..5 removes "c\rd" and joins the paragraphs;
    // deleting the whole content leaves the final mark.
    struct Fall {
        const char* was;
        std::function<void(Document&)> tun;
        std::string inhalt;
    } faelle[] = {
        {"Inhalt: vor die letzte Marke", [](Document& d) { d.Content().InsertAfter("x"); }, "abc\rdefx\r"},
        {"Absatz am Ende", [](Document& d) { d.Content().InsertParagraphAfter(); }, "abc\rdef\r\r"},
        {"nach einem ganzen Absatz", [](Document& d) { d.Range(0, 4).InsertAfter("x"); }, "abc\rxdef\r"},
        {"vor einen Bereich", [](Document& d) { d.Range(1, 2).InsertBefore("x"); }, "axbc\rdef\r"},
        {"Absatz mitten im Text", [](Document& d) { d.Range(5, 5).InsertParagraphBefore(); }, "abc\rd\ref\r"},
        {"Text mit Absätzen", [](Document& d) { d.Range(2, 2).InsertAfter("1\r\n2\r3"); }, "ab1\r2\r3c\rdef\r"},
        {"über eine Absatzmarke löschen", [](Document& d) { d.Range(2, 5).Delete(); }, "abef\r"},
        {"ersetzen", [](Document& d) { d.Range(1, 3).SetText("Z"); }, "aZ\rdef\r"},
        {"letzte Marke bleibt", [](Document& d) { d.Content().Delete(); }, "\r"},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.was);
        auto d = Document::Neu();
        // A fresh document per case, so no case sees another's edits.
        d->Content().InsertAfter("abc\rdef");
        f.tun(*d);
        EXPECT_EQ(d->Content().Text(), f.inhalt);
    }
}

TEST(LebendeBereiche, VerschiebenSichBeiEinfuegenUndLoeschen) {
    auto d = Document::Neu();
    d->Content().InsertAfter("0123456789");
    // Live ranges are adjusted by each edit. Inserting "ab" at 4 into "0123456789" shifts what
    // lies at or after 4 by two: mitte becomes 6..8 and hinten 10..11, while vorn and endetDort
    // end at or before 4 and keep their places.
    Range vorn = d->Range(0, 2), mitte = d->Range(4, 6), hinten = d->Range(8, 9), punkt = d->Range(4, 4),
          endetDort = d->Range(2, 4);
    d->Range(4, 4).InsertAfter("ab");  // at 4
    EXPECT_EQ(vorn.Start(), 0);
    EXPECT_EQ(vorn.End(), 2);
    EXPECT_EQ(mitte.Start(), 6);
    EXPECT_EQ(mitte.Text(), "45");
    EXPECT_EQ(punkt.Start(), 6);      // an insertion point at the place moves behind the text
    EXPECT_EQ(endetDort.End(), 4);    // a range ending there does not grow
    EXPECT_EQ(hinten.Text(), "8");
    d->Range(5, 9).Delete();          // "b45" and "6" go: mitte is swallowed
    // After the insertion the text is "0123ab456789", so 5..9 is "b456"; mitte (6..8) lies inside
    // it and collapses to 5, and hinten moves from 10 to 6.
    EXPECT_EQ(mitte.Start(), 5);
    EXPECT_EQ(mitte.End(), 5);
    EXPECT_EQ(hinten.Text(), "8");
    EXPECT_EQ(hinten.Start(), 6);
    EXPECT_EQ(d->Content().Text(), "0123a789\r");
    // The selection is such a range too.
    d->Range(7, 7).Select();
    // The selection at 7 moves to 9 once two characters go in at 0.
    d->Range(0, 0).InsertAfter("xx");
    EXPECT_EQ(d->Application()->Selection().Start(), 9);
}

TEST(Woerter, MoveStartUmEinWortZurueck) {
    // Positions:      0         1         2
    //                 0123456789012345678901234567
    std::string text = "Betrag 1.234,56 INV-001 x.";
    // Positions: blank at 6, "1.234,56" 7-14, blank 15, "INV-001" 16-22, blank 23, "x" 24, "." 25,
    // the paragraph mark 26 and 27 after it. bewegt is the number of words moved; MoveStart
    // returns it negated.
    struct Fall {
        int32_t von, nach, bewegt;
    } faelle[] = {
        {0, 0, 0},    // story start
        {3, 0, 1},    // inside a word: its start
        {7, 0, 1},    // at a word start: the word before (with its blank)
        {10, 7, 1},   // "1.234,56" is one word
        {16, 7, 1},
        {19, 16, 1},  // "INV-001" is one word
        {24, 16, 1},
        {25, 24, 1},  // "." is a word of its own
        {26, 25, 1},
        {27, 26, 1},  // from after the paragraph mark: the mark
    };
    auto d = Document::Neu();
    d->Content().InsertAfter(text);
    for (auto& f : faelle) {
        SCOPED_TRACE(f.von);
        // The range is collapsed at von, so only the start moves and End stays at von.
        Range r = d->Range(f.von, f.von);
        EXPECT_EQ(r.MoveStart(wdWord, -1), -f.bewegt);
        EXPECT_EQ(r.Start(), f.nach);
        EXPECT_EQ(r.End(), f.von);
    }
}

TEST(Tabellen, AddAmAbsatzanfangImTextUndAmEnde) {
    // At a paragraph start the table goes in before that paragraph. In the middle of a paragraph
    // (at 2) the paragraph is split: "ab\r" ends at 2 and the table starts at 3. At 9, before the
    // final mark, "efgh" keeps its mark and the table starts at 10, with a new final mark after
    // it. Each 2x2 table adds four cell marks and two row marks.
    struct Fall {
        const char* was;
        int32_t stelle;  // in "abcd\refgh\r"
        std::string inhalt;
        int32_t tabellenStart;
    } faelle[] = {
        {"Dokumentanfang", 0, "\r\a\r\a\r\a\r\a\r\a\r\aabcd\refgh\r", 0},
        {"Absatzanfang", 5, "abcd\r\r\a\r\a\r\a\r\a\r\a\r\aefgh\r", 5},
        {"im Text", 2, "ab\r\r\a\r\a\r\a\r\a\r\a\r\acd\refgh\r", 3},
        {"Dokumentende", 9, "abcd\refgh\r\r\a\r\a\r\a\r\a\r\a\r\a\r", 10},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.was);
        auto d = Document::Neu();
        d->Content().InsertAfter("abcd\refgh");
        Table t = d->Tables().Add(d->Range(f.stelle, f.stelle), 2, 2);
        EXPECT_EQ(d->Content().Text(), f.inhalt);
        EXPECT_EQ(t.Range().Start(), f.tabellenStart);
        EXPECT_EQ(t.Rows().Count(), 2);
        EXPECT_EQ(t.Columns().Count(), 2);
        // Equal widths filling the text width (A4, 2 cm margins here: 9638 twips).
        EXPECT_NEAR(t.Columns().Item(1).Width(), 9638 / 2 / 20.0, 0.05);
    }
    // A range with text is replaced.
    auto d = Document::Neu();
    d->Content().InsertAfter("abcd");
    // The range "bc" at 1..3 is replaced: "a" gets a paragraph mark, the 1x1 table follows, and
    // "d" stays as the paragraph after it.
    d->Tables().Add(d->Range(1, 3), 1, 1);
    EXPECT_EQ(d->Content().Text(), "a\r\r\a\r\ad\r");
}

// Two tables never touch: they would read as one.
TEST(Tabellen, ZweiTabellenBleibenGetrennt) {
    auto d = Document::Neu();
    Table a = d->Tables().Add(d->Content(), 1, 1);
    // danach is collapsed at the table's end, right behind its row mark.
    Range danach = d->Range(a.Range().End(), a.Range().End());
    Table b = d->Tables().Add(danach, 1, 1);
    // Adding b there puts an empty paragraph between the two tables: one "\r" between a's marks
    // and b's.
    EXPECT_EQ(d->Content().Text(), "\r\a\r\a\r\r\a\r\a\r");
    EXPECT_EQ(d->Tables().Count(), 2);
    Table c = d->Tables().Add(d->Range(b.Range().End(), b.Range().End()), 1, 1);
    b.Delete();  // the paragraphs around it stay
    EXPECT_EQ(d->Tables().Count(), 2);
    // After b goes, the separator before it and the one before c both stay, so two empty
    // paragraphs lie between a and c.
    EXPECT_EQ(d->Content().Text(), "\r\a\r\a\r\r\r\a\r\a\r");
    auto neu = Neu(d, test::Scratch());
    // Reloading must still find two tables, not one merged one.
    EXPECT_EQ(neu->Tables().Count(), 2);
}

TEST(Tabellen, RowsAddUebernimmtZellenBreitenUndFormat) {
    auto d = Document::Neu();
    Range r = d->Content();
    Table t = d->Tables().Add(r, 1, 3);
    // Only column 2 gets width 100; the new row must repeat each cell's width, the bold run of
    // cell 1,1 and the right alignment of cell 1,3.
    t.Columns().Item(2).SetWidth(100, 0);
    t.Cell(1, 1).Range().InsertAfter("fett");
    t.Cell(1, 1).Range().SetBold(true);
    t.Cell(1, 3).Range().ParagraphFormat().SetAlignment(wdAlignParagraphRight);
    // Rows().Add without arguments appends after the last row; Index counts from 1.
    Row neu = t.Rows().Add();
    EXPECT_EQ(neu.Index(), 2);
    EXPECT_EQ(t.Rows().Count(), 2);
    EXPECT_EQ(t.Rows().Item(2).Range().Text(), "\r\a\r\a\r\a\r\a");
    EXPECT_FLOAT_EQ(t.Cell(2, 2).Width(), 100);
    Range z = t.Cell(2, 1).Range();
    z.InsertAfter("x");
    EXPECT_EQ(z.Bold(), wdTrue);  // the row brings the last row's run formatting
    EXPECT_EQ(t.Cell(2, 3).Range().ParagraphFormat().Alignment(), wdAlignParagraphRight);
    EXPECT_EQ(t.Cell(2, 2).Range().Bold(), wdFalse);
    // Row 3 does not exist, so asking for its cell raises ElementFehlt.
    EXPECT_EQ(Nummer([&] { t.Cell(3, 1); }), word::fehler::ElementFehlt);
}

TEST(Tabellen, FehlendeZellenUndNichts) {
    auto d = Document::Neu();
    Table t = d->Tables().Add(d->Content(), 2, 5);
    struct Fall {
        // Indexes outside the collections raise ElementFehlt; a default-constructed Range or Table
        // holds no object and raises ObjektNichtFestgelegt; ShapeRange on a selection holding no
        // shape raises KeineAuswahl; the bookmark name "1 x" raises Textmarkenname.
        const char* was;
        std::function<void()> tun;
        int32_t nummer;
    } faelle[] = {
        {"Cell(2,6)", [&] { t.Cell(2, 6); }, word::fehler::ElementFehlt},
        {"Cell(0,1)", [&] { t.Cell(0, 1); }, word::fehler::ElementFehlt},
        {"Cell(3,1)", [&] { t.Cell(3, 1); }, word::fehler::ElementFehlt},
        {"Tables(2)", [&] { d->Tables().Item(2); }, word::fehler::ElementFehlt},
        {"Columns(6)", [&] { t.Columns().Item(6); }, word::fehler::ElementFehlt},
        {"Comments(1)", [&] { d->Comments().Item(1); }, word::fehler::ElementFehlt},
        {"Border(-7)", [&] { d->Application()->Selection().Borders().Item(-7); }, word::fehler::ElementFehlt},
        {"leere Range", [&] { Range().Text(); }, flavo::fehler::ObjektNichtFestgelegt},
        {"leere Tabelle", [&] { Table().Rows(); }, flavo::fehler::ObjektNichtFestgelegt},
        {"ShapeRange ohne Form", [&] { d->Application()->Selection().ShapeRange().Name(); }, word::fehler::KeineAuswahl},
        {"Textmarkenname", [&] { d->Content().Bookmarks().Add("1 x"); }, word::fehler::Textmarkenname},
    };
    for (auto& f : faelle) {
        SCOPED_TRACE(f.was);
        EXPECT_EQ(Nummer(f.tun), f.nummer);
    }
    // weg is a second handle to the same table, taken from the collection.
    Table weg = d->Tables().Item(1);
    weg.Delete();
    // Deleting through weg makes t report ObjektGeloescht too, so handles to one table share its
    // deleted state.
    EXPECT_EQ(Nummer([&] { t.Cell(1, 1); }), word::fehler::ObjektGeloescht);
    EXPECT_EQ(d->Tables().Count(), 0);
}

TEST(Tabellen, DeleteNimmtKommentareUndTextmarkenMitUndLaesstDenAbsatzDanach) {
    auto d = Document::Neu();
    d->Content().InsertAfter("vor\rnach");
    // Range(4,4) is the start of "nach", so the table goes in before that paragraph and "vor\r"
    // stays ahead of it.
    Table t = d->Tables().Add(d->Range(4, 4), 2, 2);
    d->Comments().Add(t.Cell(1, 2).Range(), "Marke");
    d->Comments().Add(d->Range(0, 3), "bleibt");
    t.Cell(2, 2).Range().Bookmarks().Add("Tab");
    EXPECT_EQ(d->Comments().Count(), 2);
    EXPECT_TRUE(d->Bookmarks().Exists("Tab"));
    // nachher spans the four letters of "nach" directly after the table; it must still read "nach"
    // once the table's positions are gone.
    Range nachher = d->Range(t.Range().End(), t.Range().End() + 4);
    t.Delete();
    EXPECT_EQ(d->Content().Text(), "vor\rnach\r");
    EXPECT_EQ(nachher.Text(), "nach");
    // Only the comment anchored in cell 1,2 goes with the table; the one on "vor" stays.
    ASSERT_EQ(d->Comments().Count(), 1);
    EXPECT_EQ(d->Comments().Item(1).Range().Text(), "bleibt");
    EXPECT_FALSE(d->Bookmarks().Exists("Tab"));
    auto neu = Neu(d, test::Scratch());
    EXPECT_EQ(neu->Comments().Count(), 1);
}

TEST(Kommentare, UeberEineGanzeZelleNachSpeichernWiederGefunden) {
    auto ordner = test::Scratch();
    ComPtr<Document> d = Document::Neu();
    // SetUserName sets the author that comments added afterwards get, checked after the reload.
    d->Application()->SetUserName("Anna Berg");
    d->Content().InsertAfter("Kopf");
    Range ende = d->Content();
    ende.Collapse(wdCollapseEnd);
    Table t = d->Tables().Add(ende, 2, 5);
    t.Cell(1, 5).Range().InsertAfter("Betrag");
    t.Cell(2, 5).Range().InsertAfter("19,00");
    d->Comments().Add(t.Cell(1, 5).Range(), "Flavo_HX_02_1");
    d->Comments().Add(t.Cell(2, 5).Range(), "7");
    d->Comments().Add(d->Range(0, 4), "Kopf");

    auto neu = Neu(d, ordner);
    ASSERT_EQ(neu->Tables().Count(), 1);
    Table n = neu->Tables().Item(1);
    EXPECT_EQ(n.Cell(1, 5).Range().Text(), "Betrag\r\a");
    struct Fall {
        int32_t zeile, spalte;
        std::vector<std::string> texte;
    } faelle[] = {{1, 5, {"Flavo_HX_02_1"}}, {2, 5, {"7"}}, {1, 4, {}}, {2, 1, {}}};
    for (auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.zeile) + "," + std::to_string(f.spalte));
        // Comments() on a cell range returns only the comments anchored in that cell; cells 1,4
        // and 2,1 have none.
        Comments c = n.Cell(f.zeile, f.spalte).Range().Comments();
        ASSERT_EQ(c.Count(), static_cast<int32_t>(f.texte.size()));
        for (size_t i = 0; i < f.texte.size(); ++i) EXPECT_EQ(c.Item(static_cast<int32_t>(i + 1)).Range().Text(), f.texte[i]);
    }
    // Document order of the scope starts, not of the ids.
    std::vector<std::string> reihe;
    // "Kopf" was added last, but its scope starts at 0, so it comes first.
    for (const Comment& c : neu->Comments()) reihe.push_back(c.Range().Text());
    EXPECT_EQ(reihe, (std::vector<std::string>{"Kopf", "Flavo_HX_02_1", "7"}));
    EXPECT_EQ(neu->Comments().Item(1).Author(), "Anna Berg");
    // The whole table holds the table's comments; its first one is the marker.
    EXPECT_EQ(n.Range().Comments().Item(1).Range().Text(), "Flavo_HX_02_1");
    Comment kopf = neu->Comments().Item(1);
    EXPECT_EQ(kopf.Scope().Text(), "Kopf");
    // The reference sits collapsed at 4, right where the scope "Kopf" ends.
    EXPECT_EQ(kopf.Reference().Start(), 4);
    EXPECT_EQ(kopf.Reference().End(), 4);
}

TEST(Kommentare, AufEinerLeerenZelleOhneLeerenBereichUndNachTextEinfuegen) {
    auto d = Document::Neu();
    Table t = d->Tables().Add(d->Content(), 1, 2);
    // The comment is added on the selection of an empty cell; the text is put into the cell only
    // afterwards.
    t.Cell(1, 1).Select();
    d->Comments().Add(d->Application()->Selection().Range(), "RE_Summe");
    t.Cell(1, 1).Range().InsertAfter("Summe netto");
    t.Cell(1, 2).Range().InsertAfter("Summe");
    auto neu = Neu(d, test::Scratch());
    Table n = neu->Tables().Item(1);
    EXPECT_EQ(n.Cell(1, 1).Range().Text(), "Summe netto\r\a");
    // After the text goes in and the file is reloaded, the comment must stay in cell 1,1 and not
    // spread into cell 1,2.
    ASSERT_EQ(n.Cell(1, 1).Range().Comments().Count(), 1);
    EXPECT_EQ(n.Cell(1, 2).Range().Comments().Count(), 0);
    Comment c = n.Range().Comments().Item(1);
    EXPECT_EQ(c.Range().Text(), "RE_Summe");
    EXPECT_EQ(c.Scope().Start(), c.Scope().End());  // the reference alone, no empty scope
}

// The total places: the amount after a comment's reference is replaced on every run, not added again.
TEST(Kommentare, PlatzhalterAnDerReferenzZweimalGefuellt) {
    auto d = Document::Neu();
    d->Content().InsertAfter("Netto: Summe");
    // Range 7..12 is "Summe", the comment's scope, which must still read "Summe" after both fills.
    d->Comments().Add(d->Range(7, 12), "wynNetto");
    auto fuellen = [&](const std::string& betrag) { test::SummeEinsetzen(*d, d->Comments().Item(1), betrag); };
    // The amount lands after "Summe", followed by " € " before the paragraph mark.
    fuellen("   12,50");
    EXPECT_EQ(d->Content().Text(), "Netto: Summe   12,50 € \r");
    fuellen("  100,00");
    EXPECT_EQ(d->Content().Text(), "Netto: Summe  100,00 € \r");
    EXPECT_EQ(d->Comments().Item(1).Scope().Text(), "Summe");
}

TEST(Auswahl, TextTypeTextMoveEndUndInsertAfter) {
    auto d = Document::Neu();
    Selection s = d->Application()->Selection();
    EXPECT_EQ(s.Start(), 0);  // a new document's selection stands at its start
    d->Content().InsertAfter("abcdef");
    s.SetRange(0, 0);
    EXPECT_EQ(s.Text(), "a");  // with nothing selected: the character after the point
    s.SetRange(1, 3);
    // SetText replaces "bc" with "XYZ" and leaves the selection over the new text, 1..4.
    s.SetText("XYZ");
    EXPECT_EQ(s.Start(), 1);
    EXPECT_EQ(s.End(), 4);
    // TypeText replaces the selected "XYZ" with "Q" and leaves an insertion point after it, at 2.
    s.TypeText("Q");
    EXPECT_EQ(s.Start(), 2);
    EXPECT_EQ(s.End(), 2);
    EXPECT_EQ(d->Content().Text(), "aQdef\r");
    EXPECT_EQ(s.MoveEnd(wdCharacter, 100), 4);  // never past the end of the story
    // From 2 the end can move four characters, to 6, which is after the final mark at 5.
    EXPECT_EQ(s.End(), 6);
    s.Collapse(wdCollapseEnd);
    // Collapsing a selection that ends after the final mark puts it before that mark, at 5.
    EXPECT_EQ(s.Start(), 5);
    s.InsertAfter("1");
    // Each InsertAfter extends the selection over the new text, so it covers both characters.
    s.InsertAfter("2");
    EXPECT_EQ(s.Text(), "12");
    EXPECT_EQ(d->Content().Text(), "aQdef12\r");
    s.Font().SetSize(8);
    EXPECT_FLOAT_EQ(s.Font().Size(), 8);
    EXPECT_FLOAT_EQ(d->Range(0, 1).Font().Size(), 11);
    // The content mixes 8 and 11 point text, so Size() gives wdUndefined instead of one size.
    EXPECT_EQ(d->Content().Font().Size(), static_cast<float>(wdUndefined));
}

TEST(Auswahl, SpaltenUndTabellenRaender) {
    auto d = Document::Neu();
    Table t = d->Tables().Add(d->Content(), 2, 3);
    t.Select();
    Selection s = d->Application()->Selection();
    // Border indexes -1 to -6 are set one by one on the selected table.
    for (int32_t i = -1; i >= -6; --i) s.Borders().Item(i).SetLineStyle(wdLineStyleNone);
    EXPECT_EQ(s.Borders().Item(wdBorderTop).LineStyle(), wdLineStyleNone);
    t.Columns().Item(3).Select();
    // With column 3 selected, the alignment and the left border go to that column's cells only;
    // cell 2,2 keeps left alignment.
    s.ParagraphFormat().SetAlignment(wdAlignParagraphRight);
    s.Borders().Item(wdBorderLeft).SetLineStyle(wdLineStyleSingle);
    EXPECT_EQ(t.Cell(1, 3).Range().ParagraphFormat().Alignment(), wdAlignParagraphRight);
    EXPECT_EQ(t.Cell(2, 3).Range().ParagraphFormat().Alignment(), wdAlignParagraphRight);
    EXPECT_EQ(t.Cell(2, 2).Range().ParagraphFormat().Alignment(), wdAlignParagraphLeft);
    t.Cell(1, 3).Select();
    // Selecting cell 1,3 shows the left border that was set through the column selection.
    EXPECT_EQ(s.Borders().Item(wdBorderLeft).LineStyle(), wdLineStyleSingle);
    EXPECT_EQ(s.Tables().Count(), 1);
    EXPECT_TRUE(s.Tables().Item(1) == t);
}

TEST(Breiten, SpaltenUndEinzelneZellen) {
    auto d = Document::Neu();
    auto app = d->Application();
    Table t = d->Tables().Add(d->Content(), 2, 4);
    const float breiten[] = {9.5f, 2.0f, 3.0f, 3.0f};
    // CentimetersToPoints uses 28.3465 points per cm, so column 1 gets 9.5 cm = 269.3 points.
    for (int32_t k = 1; k <= 4; ++k) t.Columns().Item(k).SetWidth(app->CentimetersToPoints(breiten[k - 1]), 0);
    t.Cell(2, 1).SetWidth(app->CentimetersToPoints(9.0f), 0);
    // Setting single cells of row 2 changes only those cells: cell 2,1 becomes 9 cm = 255.1 points
    // while cell 1,1 keeps 269.3, and cell 2,4 keeps its column's 3 cm, about 85.04.
    t.Cell(2, 2).SetWidth(app->CentimetersToPoints(2.5f), 0);
    EXPECT_NEAR(app->CentimetersToPoints(1.0f), 28.3465f, 1e-4);
    EXPECT_NEAR(t.Cell(1, 1).Width(), 269.3, 0.05);
    EXPECT_NEAR(t.Cell(2, 1).Width(), 255.1, 0.05);
    EXPECT_NEAR(t.Cell(2, 2).Width(), 70.85, 0.05);
    EXPECT_NEAR(t.Cell(2, 4).Width(), 85.05, 0.05);
    // Row 2 still holds four cells plus its row mark.
    EXPECT_EQ(t.Rows().Item(2).Range().Text(), "\r\a\r\a\r\a\r\a\r\a");
}

TEST(Formatierung, FettUnterstrichenAusrichtungTabstoppsTextmarke) {
    auto d = Document::Neu();
    d->Content().InsertAfter("eins zwei");
    Range zwei = d->Range(5, 9);
    zwei.SetBold(true);
    zwei.SetUnderline(wdUnderlineSingle);
    EXPECT_EQ(zwei.Bold(), wdTrue);
    EXPECT_EQ(d->Range(0, 4).Bold(), wdFalse);
    // Range 3..6 covers "s z", plain and bold text together, so Bold() is wdUndefined.
    EXPECT_EQ(d->Range(3, 6).Bold(), wdUndefined);
    EXPECT_EQ(zwei.Underline(), wdUnderlineSingle);
    d->Content().ParagraphFormat().SetAlignment(wdAlignParagraphCenter);
    d->Content().ParagraphFormat().TabStops().Add(100, wdAlignTabDecimal);
    d->Content().ParagraphFormat().TabStops().Add(50);
    // The range passed to Add decides what the bookmark covers: it spans "zwei", not the insertion
    // point at 2.
    d->Range(2, 2).Bookmarks().Add("Marke_1", zwei);
    auto neu = Neu(d, test::Scratch());
    EXPECT_EQ(neu->Content().Text(), "eins zwei\r");
    EXPECT_EQ(neu->Range(5, 9).Bold(), wdTrue);
    EXPECT_EQ(neu->Range(5, 9).Underline(), wdUnderlineSingle);
    EXPECT_EQ(neu->Range(0, 4).Underline(), wdUnderlineNone);
    EXPECT_EQ(neu->Content().ParagraphFormat().Alignment(), wdAlignParagraphCenter);
    EXPECT_EQ(neu->Content().ParagraphFormat().TabStops().Count(), 2);
    ASSERT_TRUE(neu->Bookmarks().Exists("Marke_1"));
    EXPECT_EQ(neu->Bookmarks().Item("Marke_1").Range().Text(), "zwei");
}

TEST(Textfelder, HinzufuegenBenennenUndNachNamenLoeschen) {
    auto ordner = test::Scratch();
    auto d = Document::Neu();
    d->Content().InsertAfter("Rechnung");
    Selection sel = d->Application()->Selection();
    d->Content().Select();
    sel.Collapse(wdCollapseEnd);
    // AddTextbox takes the orientation, then left, top, width and height in points.
    Shape s = d->Shapes().AddTextbox(msoTextOrientationHorizontal, 70.5f, 766.5f, 450.75f, 54.0f);
    s.Select();
    // With the shape selected, the selection's ShapeRange names it.
    sel.ShapeRange().SetName("Zahlungsziel");
    s.TextFrame().TextRange().Select();
    sel.Collapse(wdCollapseStart);
    // The selection sits collapsed in the box's text, yet its ShapeRange still holds that one box,
    // which gets the fill, line and position settings below.
    ShapeRange sr = sel.ShapeRange();
    ASSERT_EQ(sr.Count(), 1);
    sr.Select();
    sr.Fill().SetVisible(msoFalse);
    sr.Fill().SetTransparency(1.0f);
    sr.Line().SetVisible(msoFalse);
    sr.SetRelativeVerticalPosition(wdRelativeVerticalPositionPage);
    // 27 cm is 27 × 28.3465 = 765.36 points, the Top checked after the reload.
    sr.SetTop(d->Application()->CentimetersToPoints(27.0f));
    s.TextFrame().TextRange().Select();
    sel.Collapse(wdCollapseStart);
    sel.ParagraphFormat().SetAlignment(wdAlignParagraphRight);
    // Text typed at the collapsed selection goes into the box, since the selection was placed in
    // its text frame.
    sel.TypeText("Zahlbar bis 01.02.2027");
    EXPECT_EQ(d->Content().Text(), "Rechnung\r");  // a text box takes no position of the main text

    auto neu = Neu(d, ordner);
    ASSERT_EQ(neu->Shapes().Count(), 1);
    Shape n = neu->Shapes().Item(1);
    EXPECT_EQ(n.Name(), "Zahlungsziel");
    EXPECT_EQ(n.TextFrame().TextRange().Text(), "Zahlbar bis 01.02.2027\r");
    EXPECT_EQ(n.Fill().Visible(), msoFalse);
    EXPECT_FLOAT_EQ(n.Fill().Transparency(), 1.0f);
    EXPECT_EQ(n.Line().Visible(), msoFalse);
    EXPECT_EQ(n.RelativeVerticalPosition(), wdRelativeVerticalPositionPage);
    EXPECT_NEAR(n.Top(), 765.36, 0.01);
    EXPECT_NEAR(n.Width(), 450.75, 0.01);
    // Delete every shape of that name; the text stays.
    for (Shape f : neu->Shapes())
        if (f.Name() == "Zahlungsziel") f.Delete();
    // After removing every box named "Zahlungsziel", the collection is empty.
    EXPECT_EQ(neu->Shapes().Count(), 0);
    EXPECT_EQ(neu->Content().Text(), "Rechnung\r");
    // A second save and reload checks that the deletion reaches the file.
    auto wieder = Neu(neu, ordner);
    EXPECT_EQ(wieder->Shapes().Count(), 0);
    EXPECT_EQ(wieder->Content().Text(), "Rechnung\r");
}

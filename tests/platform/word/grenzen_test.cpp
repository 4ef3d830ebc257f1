// Insertions at the boundary of a scope: whatever zero-width markup another word processor left at
// the end (or the start) of a comment's scope, text inserted there stays outside it, and outside
// the bookmarks, hyperlinks and fields that end there. The total places of the sum pass depend on it.
#include <gtest/gtest.h>

#include <string>

#include "platform/word/Word.h"
#include "summenplatz.h"
#include "testsupport.h"
#include "zipeintraege.h"

using namespace flavo;
using namespace flavo::word;
namespace fs = std::filesystem;

namespace {

// The word that fills every scope: one plain run, around which each case places its markup.
const std::string WORT = "<w:r><w:t>Betrag</w:t></w:r>";

// One kind of markup that another word processor may leave at a comment's boundary, with the
// element, if any, whose content the XML check searches for the total.
struct Fall {
    const char* was;
    std::string umfang;    // the scope's content, holding the word "Betrag"
    std::string danach;    // markup between the reference run and the following text
    const char* huelle;    // an element around the word that must not take the total in
};

// The cases put zero-width markup inside the end of the scope, around the word, or in danach
// between the reference and the following text. "Feld" lets the tests also check a bookmark that
// ends with the scope, and the last two cases combine several kinds.
const Fall FAELLE[] = {
    {"Textlauf", WORT, "", nullptr},
    {"leerer Lauf", WORT + "<w:r><w:rPr/></w:r>", "", nullptr},
    {"leeres w:t", WORT + "<w:r><w:t/></w:r>", "", nullptr},
    {"Textmarke _GoBack", WORT + R"(<w:bookmarkStart w:id="90" w:name="_GoBack"/><w:bookmarkEnd w:id="90"/>)", "",
     nullptr},
    {"proofErr", R"(<w:proofErr w:type="spellStart"/>)" + WORT + R"(<w:proofErr w:type="spellEnd"/>)", "", nullptr},
    {"permStart/permEnd", WORT + R"(<w:permStart w:id="91" w:edGrp="everyone"/><w:permEnd w:id="91"/>)", "", nullptr},
    {"lastRenderedPageBreak", WORT + "<w:r><w:lastRenderedPageBreak/></w:r>", "", nullptr},
    {"Hyperlink", R"(<w:hyperlink w:anchor="ziel">)" + WORT + "</w:hyperlink>", "", "w:hyperlink"},
    {"leerer Hyperlink", WORT + R"(<w:hyperlink w:anchor="ziel"><w:r><w:rPr/></w:r></w:hyperlink>)", "", nullptr},
    {"smartTag", R"(<w:smartTag w:uri="urn:schemas-microsoft-com:office:smarttags" w:element="PersonName">)" + WORT +
                     "</w:smartTag>",
     "", "w:smartTag"},
    {"Feldende",
     R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> DOCPROPERTY Betrag </w:instrText></w:r>)"
     R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)" +
         WORT + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)",
     "", nullptr},
    {"Textmarke über dem Wort", R"(<w:bookmarkStart w:id="92" w:name="Feld"/>)" + WORT + R"(<w:bookmarkEnd w:id="92"/>)",
     "", nullptr},
    {"alles hinter der Referenz", WORT,
     R"(<w:r><w:rPr/></w:r><w:r><w:t/></w:r><w:bookmarkStart w:id="93" w:name="_GoBack"/><w:bookmarkEnd w:id="93"/>)"
     R"(<w:proofErr w:type="gramEnd"/><w:r><w:lastRenderedPageBreak/></w:r>)",
     nullptr},
    {"alles zusammen",
     R"(<w:proofErr w:type="gramStart"/>)" + WORT +
         R"(<w:r><w:rPr/></w:r><w:r><w:t/></w:r><w:bookmarkStart w:id="94" w:name="_GoBack"/><w:bookmarkEnd w:id="94"/>)"
         R"(<w:proofErr w:type="gramEnd"/><w:permStart w:id="95" w:edGrp="everyone"/><w:permEnd w:id="95"/>)",
     R"(<w:r><w:rPr/></w:r>)", nullptr},
};

// "<vorn>Betrag  und Auslagen" with a comment over "Betrag".
std::string Absatz(const Fall& f, const std::string& id, const std::string& vorn) {
    // For id "0" and vorn "Netto: " this reads "Netto: Betrag  und Auslagen". The comment range 0
    // holds umfang, and the reference run and danach follow it.
    return R"(<w:p><w:r><w:t xml:space="preserve">)" + vorn + R"(</w:t></w:r><w:commentRangeStart w:id=")" + id + R"("/>)" +
           f.umfang + R"(<w:commentRangeEnd w:id=")" + id + R"("/><w:r><w:commentReference w:id=")" + id + R"("/></w:r>)" +
           f.danach + R"(<w:r><w:t xml:space="preserve">  und Auslagen</w:t></w:r></w:p>)";
}

// A document with the case's markup once in a paragraph ("wynNetto") and once in a table cell ("wynBrutto").
fs::path Vorlage(const Fall& f, const fs::path& ordner) {
    // A saved document supplies comments 0 and 1, so the hand-written ranges and references find
    // existing comments.
    fs::path basis = ordner / "basis.docx";
    {
        auto d = Document::Neu();
        d->Content().InsertAfter("x y");
        d->Comments().Add(d->Range(0, 1), "wynNetto");
        d->Comments().Add(d->Range(2, 3), "wynBrutto");
        d->SaveAs(basis);
    }
    auto eintraege = test::ZipLesen(basis);
    for (auto& [name, daten] : eintraege) {
        if (name != "word/document.xml") continue;
        // Adding 8 steps past "<w:body>", which is eight characters long. Everything up to the
        // section properties is replaced.
        auto a = daten.find("<w:body>") + 8;
        auto e = daten.find("<w:sectPr");
        // The same case once in a paragraph and once in a one-cell table, so boundaries inside a
        // cell are covered as well.
        daten = daten.substr(0, a) + Absatz(f, "0", "Netto: ") + "<w:tbl><w:tr><w:tc>" + Absatz(f, "1", "Brutto: ") +
                "</w:tc></w:tr></w:tbl><w:p/>" + daten.substr(e);
    }
    fs::path p = ordner / "vorlage.docx";
    test::ZipSchreiben(p, eintraege);
    return p;
}

// Saves the document and returns the main part's XML, or an empty string if the package has none.
std::string HauptXml(Document& d, const fs::path& ordner) {
    fs::path p = ordner / "xml.docx";
    d.SaveAs(p);
    for (const auto& [name, daten] : test::ZipLesen(p))
        if (name == "word/document.xml") return daten;
    return {};
}

// The text of every `name` element in the XML.
std::vector<std::string> Inhalte(const std::string& xml, const std::string& name) {
    std::vector<std::string> r;
    // Only tags followed by a space are found, so the element needs an attribute, as w:hyperlink
    // and w:smartTag have here. The content runs to the next closing tag of that name.
    for (size_t a = xml.find("<" + name + " "); a != std::string::npos; a = xml.find("<" + name + " ", a + 1))
        r.push_back(xml.substr(a, xml.find("</" + name + ">", a) - a));
    return r;
}

}  // namespace

// Three amounts are set in turn into both comments, and each replaces the one before, so the text
// holds only the last, followed by " € ". The scope stays "Betrag" after each one. The document
// goes through a file between amounts, so each insertion works on markup as read back.
TEST(Grenzen, EineSummeHinterDemKommentarErsetztDieVorigeWasAuchAmEndeSteht) {
    const char* betraege[] = {"   12,50", "  100,00", " 1.234,00"};
    for (const Fall& f : FAELLE) {
        SCOPED_TRACE(f.was);
        auto ordner = test::Scratch();
        auto d = Document::Open(Vorlage(f, ordner));
        ASSERT_EQ(d->Comments().Count(), 2);
        for (const char* betrag : betraege) {
            SCOPED_TRACE(betrag);
            for (const Comment& k : d->Comments()) test::SummeEinsetzen(*d, k, betrag);
            // For "   12,50" the text reads "Netto: Betrag   12,50 €   und Auslagen".
            std::string summe = std::string(betrag) + " € ";
            EXPECT_EQ(d->Content().Text(), "Netto: Betrag" + summe + "  und Auslagen\rBrutto: Betrag" + summe +
                                               "  und Auslagen\r\a\r\a\r");
            for (const Comment& k : d->Comments()) EXPECT_EQ(k.Scope().Text(), "Betrag");
            if (d->Bookmarks().Exists("Feld")) {
                EXPECT_EQ(d->Bookmarks().Item("Feld").Range().Text(), "Betrag");
            }
            // Through a file, as the next OK sees it.
            auto p = ordner / "zwischen.docx";
            d->SaveAs(p);
            d = Document::Open(p);
        }
        std::string xml = HauptXml(*d, ordner);
        if (f.huelle) {
            // No hyperlink or smart tag content holds "€", so the total was placed outside the
            // element around the word.
            for (const auto& inhalt : Inhalte(xml, f.huelle)) EXPECT_EQ(inhalt.find("€"), std::string::npos) << inhalt;
        }
        // The field's result is still the word alone.
        auto feld = xml.find(R"(w:fldCharType="separate")");
        if (feld != std::string::npos) {
            // The text between the field's separate and end marks holds no "€".
            EXPECT_EQ(xml.substr(feld, xml.find(R"(w:fldCharType="end")") - feld).find("€"), std::string::npos);
        }
    }
}

// Text inserted at the collapsed start of each scope must land before the comment range. The scope
// stays "Betrag", the text reads "Netto: ZBetrag", and no bookmark or surrounding element takes
// the "Z" in.
TEST(Grenzen, TextAmAnfangEinesUmfangsBleibtDavor) {
    for (const Fall& f : FAELLE) {
        SCOPED_TRACE(f.was);
        auto ordner = test::Scratch();
        auto d = Document::Open(Vorlage(f, ordner));
        for (const Comment& k : d->Comments()) {
            Range anfang = k.Scope();
            anfang.Collapse(wdCollapseStart);
            anfang.InsertAfter("Z");
            EXPECT_EQ(k.Scope().Text(), "Betrag");
        }
        EXPECT_EQ(d->Content().Text(), "Netto: ZBetrag  und Auslagen\rBrutto: ZBetrag  und Auslagen\r\a\r\a\r");
        if (d->Bookmarks().Exists("Feld")) {
            EXPECT_EQ(d->Bookmarks().Item("Feld").Range().Text(), "Betrag");
        }
        if (f.huelle) {
            for (const auto& inhalt : Inhalte(HauptXml(*d, ordner), f.huelle)) EXPECT_EQ(inhalt.find('Z'), std::string::npos);
        }
    }
}

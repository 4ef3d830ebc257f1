// Totals after comments whose scope other writers end with markup of no width: three runs of
// the sum pass leave one total after each place, and the comment's scope as it was.
#include <gtest/gtest.h>

#include "document/G_modSumme.h"
#include "summe_hilfen.h"
#include "testpaket.h"

namespace summe_test {
namespace {

// The total places, the text before each one's comment and what a fee table of 100,00 € at 16 %
// gives it.
struct Platzwert {
    const char* name;
    const char* beschriftung;
    const char* betrag;
};
const Platzwert Plätze[] = {{"wynGesamt", "Gesamt:", "116,00"},
                            {"wynNetto", "Netto:", "100,00"},
                            {"wynMwSt", "MwSt:", "16,00"},
                            {"wynBrutto", "Brutto:", "116,00"},
                            {"wynAuslagen", "Auslagen:", "0,00"}};

// What ends the scope of a place's comment, as other writers leave it: the runs of the scope
// ("#" stands for the place's number, for ids and names that must differ).
struct Scopeende {
    const char* name;
    const char* xml;
};
const Scopeende AlleScopeenden[] = {
    {"Textlauf", "<w:r><w:t>Betrag</w:t></w:r>"},
    {"LeererLauf", "<w:r><w:t>Betrag</w:t></w:r><w:r><w:rPr/></w:r>"},
    {"LeeresWt", "<w:r><w:t>Betrag</w:t></w:r><w:r><w:t/></w:r>"},
    {"Textmarke", "<w:r><w:t>Betrag</w:t></w:r><w:bookmarkStart w:id=\"2#\" w:name=\"_GoBack#\"/><w:bookmarkEnd w:id=\"2#\"/>"},
    {"Rechtschreibung", "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>Betrag</w:t></w:r><w:proofErr w:type=\"spellEnd\"/>"},
    {"Hyperlink", "<w:hyperlink w:anchor=\"Ziel\"><w:r><w:t>Betrag</w:t></w:r></w:hyperlink>"},
    {"Feldende",
     "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> QUOTE Betrag "
     "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>Betrag</w:t></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"},
};
void PrintTo(const Scopeende& s, std::ostream* os) { *os << s.name; }

const char* const W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string Ersetzt(std::string text, const std::string& was, const std::string& wodurch) {
    for (size_t p = text.find(was); p != std::string::npos; p = text.find(was, p + wodurch.size()))
        text.replace(p, was.size(), wodurch);
    return text;
}

// A job document written as XML by hand: one paragraph per total place ("Netto: " and the scope
// of its comment, then " und mehr"), then a fee table of 100,00 €.
void HandgeschriebenesDokument(const std::filesystem::path& datei, const Scopeende& ende) {
    std::string absätze = "<w:p><w:bookmarkStart w:id=\"90\" w:name=\"Ziel\"/><w:r><w:t>Rechnung</w:t></w:r>"
                          "<w:bookmarkEnd w:id=\"90\"/></w:p>";
    std::string kommentare;
    for (size_t i = 0; i < std::size(Plätze); ++i) {
        const std::string id = std::to_string(i);
        absätze += "<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(Plätze[i].beschriftung) +
                   " </w:t></w:r><w:commentRangeStart w:id=\"" + id + "\"/>" + Ersetzt(ende.xml, "#", id) +
                   "<w:commentRangeEnd w:id=\"" + id + "\"/><w:r><w:commentReference w:id=\"" + id +
                   "\"/></w:r><w:r><w:t xml:space=\"preserve\"> und mehr</w:t></w:r></w:p>";
        kommentare += "<w:comment w:id=\"" + id + "\" w:author=\"Vorlage\"><w:p><w:r><w:t>" + Plätze[i].name +
                      "</w:t></w:r></w:p></w:comment>";
    }
    std::string zeile = "<w:tr>", kopf = "<w:tr>";
    for (int c = 1; c <= 5; ++c) {
        kopf += "<w:tc><w:p/></w:tc>";
        zeile += c < 5 ? "<w:tc><w:p/></w:tc>" : "<w:tc><w:p><w:r><w:t xml:space=\"preserve\">    100,00 €</w:t></w:r></w:p></w:tc>";
    }
    const std::string tabelle = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
                                "<w:gridCol w:w=\"1900\"/><w:gridCol w:w=\"1900\"/><w:gridCol w:w=\"1900\"/>"
                                "<w:gridCol w:w=\"1900\"/><w:gridCol w:w=\"1900\"/></w:tblGrid>" +
                                kopf + "</w:tr>" + zeile + "</w:tr></w:tbl><w:p/>";
    const std::string kopfzeile = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    ASSERT_TRUE(test::PaketSchreiben(
        datei,
        {{"[Content_Types].xml",
          kopfzeile +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "<Override PartName=\"/word/comments.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/></Types>"},
         {"_rels/.rels",
          kopfzeile +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/></Relationships>"},
         {"word/_rels/document.xml.rels",
          kopfzeile +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
              "Target=\"comments.xml\"/></Relationships>"},
         {"word/document.xml", kopfzeile + "<w:document " + W + "><w:body>" + absätze + tabelle + "</w:body></w:document>"},
         {"word/comments.xml", kopfzeile + "<w:comments " + W + ">" + kommentare + "</w:comments>"}}));
}

// The scope text of the comment named `name`.
std::string Scopetext(word::Document& doc, const std::string& name) {
    for (const word::Comment& k : doc.Comments().Alle())
        if (k.Range().Text() == name) return k.Scope().Text();
    return "(kein Kommentar " + name + ")";
}

class Scopeenden : public Rechnungstest, public ::testing::WithParamInterface<Scopeende> {};

// Three runs: after each, one total right after every place's scope, the scope as it was.
TEST_P(Scopeenden, DreiLäufeLassenJeEineSumme) {
    const auto datei = ordner / "rechnung.docx";
    HandgeschriebenesDokument(datei, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Übergeben(word::Document::Open(datei, word::Application::Neu()));
    std::vector<std::string> vorher, scopes;
    for (const Platzwert& p : Plätze) {
        vorher.push_back(Absatztext(*Sitzung().Doc, p.beschriftung));
        scopes.push_back(Scopetext(*Sitzung().Doc, p.name));
    }
    for (int lauf = 1; lauf <= 3; ++lauf) {
        SummeBilden(false);
        Übergeben(Gespeichert());
        for (size_t i = 0; i < std::size(Plätze); ++i) {
            const Platzwert& p = Plätze[i];
            // The total goes between the scope and the text after the comment.
            std::string erwartet = vorher[i];
            erwartet.insert(std::string(p.beschriftung).size() + 1 + scopes[i].size(), B(p.betrag) + " ");
            EXPECT_EQ(Absatztext(*Sitzung().Doc, p.beschriftung), erwartet) << p.name << ", Lauf " << lauf;
            EXPECT_EQ(Scopetext(*Sitzung().Doc, p.name), scopes[i]) << p.name << ", Lauf " << lauf;
        }
        EXPECT_EQ(Summentabellen(*Sitzung().Doc).size(), 1u) << "Lauf " << lauf;
    }
    EXPECT_EQ(Protokoll(), "");
}

INSTANTIATE_TEST_SUITE_P(Fälle, Scopeenden, ::testing::ValuesIn(AlleScopeenden),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace summe_test

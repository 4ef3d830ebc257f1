// The checkpoint of a document: going back restores the text, the tables and the comments, and
// the handles callers hold: those taken before the checkpoint stand where they stood, a table
// made after it counts as deleted, a range made after it stays inside the text.
#include <gtest/gtest.h>

#include <functional>

#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "testpaket.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;

namespace {

using test::Fehlernummer;

TEST(Sicherungspunkt, GehtZurückMitDenGriffenDerAufrufer) {
    const auto ordner = test::Scratch();
    auto doc = Document::Neu();
    doc->Content().InsertAfter("Rechnung\rLeistungen\rEnde");
    Range ende = doc->Content();
    ende.Collapse(wdCollapseEnd);
    Table alt = doc->Tables().Add(ende, 2, 2);
    alt.Cell(1, 1).Range().InsertAfter("alt");
    doc->Comments().Add(doc->Range(0, 8), "wynStart");
    // One round unsaved, one saved: the checkpoint keeps the changed parts, or reads them back.
    for (bool gespeichert : {false, true}) {
        SCOPED_TRACE(gespeichert ? "saved" : "unsaved");
        if (gespeichert) doc->SaveAs(ordner / "d.docx");
        const std::string text = doc->Content().Text();
        Range leistungen = doc->Range(9, 19);
        ASSERT_EQ(leistungen.Text(), "Leistungen");
        const int32_t kommentare = doc->Comments().Count();

        doc->SicherungspunktSetzen();
        doc->Range(0, 0).InsertAfter("Vorne ");
        alt.Delete();
        Range platz = doc->Content();
        platz.Collapse(wdCollapseEnd);
        Table neu = doc->Tables().Add(platz, 3, 3);
        doc->Comments().Add(neu.Cell(1, 1).Range(), "RE_Summe");
        Range spät = doc->Content();
        doc->Shapes().AddTextbox(msoTextOrientationHorizontal, 70.5f, 766.5f, 450.75f, 54.0f);
        doc->ZumSicherungspunkt();

        EXPECT_FALSE(doc->HatSicherungspunkt());
        EXPECT_EQ(doc->Content().Text(), text);
        EXPECT_EQ(doc->Comments().Count(), kommentare);
        EXPECT_EQ(doc->Shapes().Count(), 0);
        EXPECT_EQ(leistungen.Text(), "Leistungen");
        EXPECT_EQ(alt.Cell(1, 1).Range().Text(), "alt\r\a");
        EXPECT_EQ(Fehlernummer([&] { neu.Rows().Count(); }), word::fehler::ObjektGeloescht);
        EXPECT_LE(spät.End(), doc->Content().End());
        // The document goes on as before: editing it and saving.
        alt.Cell(2, 2).Range().InsertAfter("x");
        EXPECT_EQ(alt.Cell(2, 2).Range().Text(), "x\r\a");
        alt.Cell(2, 2).Range().Delete();
    }
    doc->Save();
    EXPECT_FALSE(test::PaketTeile(ordner / "d.docx")["word/document.xml"].empty());
    // Without a checkpoint, or after a save dropped it, there is nothing to go back to.
    doc->SicherungspunktSetzen();
    doc->Save();
    EXPECT_EQ(Fehlernummer([&] { doc->ZumSicherungspunkt(); }), flavo::fehler::UngueltigerAufruf);
}

// A text box stored in VML only (as older word processors write it) has no id in the XML: going
// back keeps its handle and the range of its text, and the collection hands out the same shape.
TEST(Sicherungspunkt, BehaeltDieGriffeVonVmlTextfeldern) {
    const auto ordner = test::Scratch();
    {
        auto d = Document::Neu();
        d->Content().InsertAfter("Rechnung");
        for (int i = 0; i < 2; ++i) {
            Shape s = d->Shapes().AddTextbox(msoTextOrientationHorizontal, 70, 100.0f + 60.0f * i, 200, 40, d->Range(0, 0));
            s.TextFrame().TextRange().InsertAfter("Kasten " + std::to_string(i + 1));
        }
        d->SaveAs(ordner / "d.docx");
    }
    // Only the fallback of each box stays.
    auto teile = test::PaketEintraege(ordner / "d.docx");
    for (auto& [name, xml] : teile)
        if (name == "word/document.xml")
            for (size_t a; (a = xml.find("<mc:AlternateContent>")) != std::string::npos;) {
                const size_t pict = xml.find("<w:pict>", a), ende = xml.find("</mc:AlternateContent>", a);
                xml = xml.substr(0, a) + xml.substr(pict, xml.find("</w:pict>", pict) + 9 - pict) + xml.substr(ende + 22);
            }
    ASSERT_TRUE(test::PaketEintraegeSchreiben(ordner / "vml.docx", teile));

    auto doc = Document::Open(ordner / "vml.docx");
    ASSERT_EQ(doc->Shapes().Count(), 2);
    Shape zweiter = doc->Shapes().Item(2);
    Range text = zweiter.TextFrame().TextRange();
    const std::string name = zweiter.Name(), inhalt = text.Text();
    ASSERT_EQ(inhalt.rfind("Kasten ", 0), 0u);
    doc->SicherungspunktSetzen();
    doc->Content().InsertAfter(" mit Nachtrag");
    doc->Shapes().Item(1).Delete();
    doc->ZumSicherungspunkt();
    EXPECT_EQ(doc->Content().Text(), "Rechnung\r");
    ASSERT_EQ(doc->Shapes().Count(), 2);
    EXPECT_TRUE(doc->Shapes().Item(2) == zweiter);
    EXPECT_EQ(zweiter.Name(), name);
    EXPECT_EQ(text.Text(), inhalt);
    text.InsertAfter(" neu");
    EXPECT_EQ(doc->Shapes().Item(2).TextFrame().TextRange().Text(), inhalt.substr(0, inhalt.size() - 1) + " neu\r");
}

}  // namespace

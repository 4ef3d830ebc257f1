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

}  // namespace

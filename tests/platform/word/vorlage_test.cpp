// The example template: its markers, and a fee table placed by the insertion rule before "wynStart".
#include <gtest/gtest.h>

#include "platform/word/Word.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::word;

TEST(Vorlage, MarkenUndEinfuegestelle) {
    auto pfad = test::BuildDir() / "examples" / "Rechnung.docx";
    ASSERT_TRUE(std::filesystem::exists(pfad)) << pfad;
    auto d = Document::Open(pfad);
    std::vector<std::string> marken;
    for (const Comment& c : d->Comments()) marken.push_back(c.Range().Text());
    EXPECT_EQ(marken, (std::vector<std::string>{"wynStart", "wynNetto", "wynMwSt", "wynBrutto", "wynAuslagen", "wynGesamt"}));
    EXPECT_EQ(d->Tables().Count(), 0);

    // The place of a new table: one word before the anchor of "wynStart", in a paragraph of its own.
    Range r = d->Comments().Item(1).Reference();
    r.Collapse(wdCollapseStart);
    EXPECT_EQ(r.MoveStart(wdWord, -1), -1);
    r.InsertParagraphBefore();
    r.Collapse(wdCollapseStart);
    Table t = d->Tables().Add(r, 2, 5);
    t.Cell(2, 5).Range().InsertAfter("     12,50 €");
    // The table stands after the introduction, with the empty paragraph and the totals after it.
    Range nach = d->Range(t.Range().End(), t.Range().End() + 18);
    EXPECT_EQ(nach.Text(), "\rZusammenstellung\r");
    EXPECT_EQ(d->Range(t.Range().Start() - 3, t.Range().Start()).Text(), ":\r\r");
    EXPECT_EQ(d->Comments().Item(1).Scope().Text(), "Zusammenstellung");
    EXPECT_EQ(t.Range().Comments().Count(), 0);
}

/*
 * Checks the string functions, which take and return UTF-8 but count and index text in UTF-16 code
 * units, and the error 5 they raise for invalid arguments.
 */
#include <gtest/gtest.h>

#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

using namespace flavo;

TEST(Zeichenketten, CountUtf16UnitsNotBytes) {
    // ü and € are one unit each although they take several bytes.
    EXPECT_EQ(Len("Die Gebühr ist nach "), 20);
    EXPECT_EQ(Len("€"), 1);
    EXPECT_EQ(Len("\xF0\x9D\x84\x9E"), 2);  // a character beyond the basic plane: two units
    EXPECT_EQ(Len(""), 0);
    EXPECT_EQ(Left("Gebühr", 4), "Gebü");
    EXPECT_EQ(Left("ab", 5), "ab");
    EXPECT_EQ(Right("Gebühr", 3), "ühr");
    EXPECT_EQ(Right("ab", 5), "ab");
    EXPECT_EQ(Mid("Gebühr", 4, 2), "üh");
    EXPECT_EQ(Mid("Gebühr", 4), "ühr");
    // A start past the end or a length of zero gives empty text rather than an error.
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(Mid("abc", 2, 0), "");
    const std::string text = "Größe: 5 m²";
    EXPECT_EQ(Utf8(Utf16(text)), text);
    EXPECT_EQ(Utf8(Utf16("\xF0\x9D\x84\x9E")), "\xF0\x9D\x84\x9E");
}

TEST(Zeichenketten, InStrIsOneBasedAndExact) {
    struct Fall {
        int32_t start;
        const char *s, *suche;
        int32_t pos;
    };
    // Positions are 1-based and matching is case-sensitive. An empty search string returns the
    // start, even one past the end as 4 in abc, but 0 beyond that or in empty text.
    const Fall faelle[] = {
        {1, "Gebühr", "ühr", 4}, {5, "abcabc", "b", 5}, {6, "abcabc", "b", 0}, {1, "ABC", "b", 0},
        {1, "abc", "", 1},       {4, "abc", "", 4},     {5, "abc", "", 0},     {1, "", "", 0},
        {1, "", "a", 0},         {1, "Flavo_HX_02_1_Ein", "Flavo_HX_02_1", 1},
    };
    for (const auto& c : faelle) EXPECT_EQ(InStr(c.start, c.s, c.suche), c.pos) << c.s << " " << c.suche << " " << c.start;
    EXPECT_EQ(InStr("Größe", "ß"), 4);
    // InStrRev gives the position of the last match.
    EXPECT_EQ(InStrRev("a.b.c", "."), 4);
    EXPECT_EQ(InStrRev("abc", "x"), 0);
}

TEST(Zeichenketten, InvalidArgumentsRaiseFive) {
    auto nummer = [](auto f) {
        try {
            f();
        } catch (const Laufzeitfehler& e) {
            return e.Nummer();
        }
        return 0;
    };
    EXPECT_EQ(nummer([] { Left("a", -1); }), 5);
    EXPECT_EQ(nummer([] { Right("a", -1); }), 5);
    EXPECT_EQ(nummer([] { Mid("a", 0); }), 5);
    EXPECT_EQ(nummer([] { Mid("a", 1, -2); }), 5);
    EXPECT_EQ(nummer([] { InStr(0, "a", "a"); }), 5);
    EXPECT_EQ(nummer([] { Space(-1); }), 5);
    EXPECT_EQ(nummer([] { AscW(""); }), 5);
    // 0x10000 is beyond one UTF-16 unit and is refused.
    EXPECT_EQ(nummer([] { Chr(0x10000); }), 5);
}

TEST(Zeichenketten, TrimSpaceChrAndReplace) {
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // only blanks are trimmed
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(Chr(11), vbZeile);
    EXPECT_EQ(Chr(7), vbZelle);
    EXPECT_EQ(Chr(252), "ü");
    EXPECT_EQ(Chr(8364), "€");
    EXPECT_EQ(AscW("über"), 252);
    EXPECT_EQ(Replace("a.b.c", ".", ""), "abc");
    // Replacement goes left to right without rescanning, so aaa gives aa; an empty search string
    // changes nothing.
    EXPECT_EQ(Replace("aaa", "aa", "a"), "aa");
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    EXPECT_EQ(Replace("Maß", "ß", "ss"), "Mass");
}

// The payment-term text box: text with its due date, alignment, position, and removal of old boxes.
#include <gtest/gtest.h>

#include "document/G_modSumme.h"
#include "runtime/Datum.h"
#include "summe_hilfen.h"

namespace summe_test {
namespace {

// Collects every shape named "Zahlungsziel", in the order the shape list gives them. The tests
// count these to check that the stale boxes are gone and that exactly one new box remains.
std::vector<word::Shape> Zahlungsziele(word::Document& doc) {
    std::vector<word::Shape> r;
    for (auto& s : doc.Shapes().Alle())
        if (s.Name() == "Zahlungsziel") r.push_back(s);
    return r;
}

// Strips trailing carriage returns, so the comparison ignores the paragraph marks that close the
// frame's text. A text made only of '\r' comes back as "".
std::string Boxtext(word::Shape& s) {
    std::string t = s.TextFrame().TextRange().Text();
    while (!t.empty() && t.back() == '\r') t.pop_back();
    return t;
}

// Pins the clock, fills an invoice database with invoices 20 and 21 plus two Termin rows for
// invoice 20, and hands it to the session as its query source.
class Zahlungsziel : public Rechnungstest {
protected:
    void SetUp() override {
        Rechnungstest::SetUp();
        // A fixed "now" keeps the due dates that are computed from today reproducible. TearDown
        // passes an empty function so that later tests get the normal clock back.
        SetzeUhr([] { return DatumAus(2026, 12, 10, 9, 30); });
        db.emplace(ordner / "rechnung.sqlite");
        db->Rechnung(20, 9, 520, 1);
        db->Rechnung(21, 9, 521, 1);
        db->Termin(3, 20, "2026-02-01");
        db->Termin(8, 20, "2026-03-01");
        Sitzung().NeueAbfrage = db->db;
    }
    void TearDown() override {
        SetzeUhr({});
        Rechnungstest::TearDown();
    }
    // Emplaced only after the base SetUp, because its file lies under `ordner`.
    std::optional<Rechnungsdatenbank> db;
};

struct Zielfall {
    const char* name;
    std::string vorlage;
    int32_t rechnung;  // 20 has an invoice date (1 March), 21 none, 0: no invoice row
    int16_t bund;
    std::string text;
    // Compared with the paragraph alignment of the box's text once that text is selected.
    int32_t ausrichtung;
};
// Gives gtest the case name instead of a byte dump of the struct.
void PrintTo(const Zielfall& fall, std::ostream* os) { *os << fall.name; }


class Zahlungszielfall : public Zahlungsziel, public ::testing::WithParamInterface<Zielfall> {};

TEST_P(Zahlungszielfall, TextUndForm) {
    const Zielfall& fall = GetParam();
    // The Version row carries the box's top (25.5 cm), the text template and the bund value. The
    // cases pair bund 0, 1 and 5 with expected alignments 0, 1 and 2.
    db->Version(25.5f, fall.vorlage, fall.bund);
    Vorlage v;
    // Two stale "Zahlungsziel" boxes and one foreign "Logo" box: afterwards only one box of that
    // name may exist, and a total of 2 shapes shows the logo survived.
    v.Absatz("Rechnung").Textfeld("Zahlungsziel").Textfeld("Zahlungsziel").Textfeld("Logo");
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    // Case 0 leaves the session without any invoice row.
    if (fall.rechnung) Sitzung().Rechnung = db->Zeile(fall.rechnung);

    ZahlungsZiel(Sitzung().Doc, true);

    auto doc = Gespeichert();
    auto boxen = Zahlungsziele(*doc);
    ASSERT_EQ(boxen.size(), 1u);
    auto& box = boxen[0];
    EXPECT_EQ(Boxtext(box), fall.text);
    box.TextFrame().TextRange().Select();
    EXPECT_EQ(doc->Application()->Selection().ParagraphFormat().Alignment(), fall.ausrichtung);
    // 25.5 cm in points: 25.5 × 72 / 2.54 ≈ 722.83.
    EXPECT_NEAR(box.Top(), 25.5 * 72 / 2.54, 0.01);
    EXPECT_EQ(box.RelativeVerticalPosition(), word::wdRelativeVerticalPositionPage);
    EXPECT_NEAR(box.Left(), 70.5, 0.01);
    EXPECT_NEAR(box.Width(), 450.75, 0.01);
    EXPECT_NEAR(box.Height(), 54, 0.01);
    EXPECT_EQ(box.Fill().Visible(), word::msoFalse);
    EXPECT_FLOAT_EQ(box.Fill().Transparency(), 1.0f);
    EXPECT_EQ(box.Line().Visible(), word::msoFalse);
    EXPECT_EQ(doc->Shapes().Count(), 2);  // the new box and the foreign one
    EXPECT_EQ(Protokoll(), "");
}

// In the expected texts the <n> placeholder becomes a date with two blanks on each side. Without
// '<' the template stays unchanged. Without '>' the date is followed by one blank and the whole
// template again.
INSTANTIATE_TEST_SUITE_P(
    Fälle, Zahlungszielfall,
    ::testing::Values(
        Zielfall{"Rechnungsdatum", "Zahlbar bis <14> ohne Abzug.", 20, 0, "Zahlbar bis  15.03.2026  ohne Abzug.", 0},
        Zielfall{"OhneTermin", "Zahlbar bis <14> ohne Abzug.", 21, 1, "Zahlbar bis  24.12.2026  ohne Abzug.", 1},
        Zielfall{"OhneRechnung", "Zahlbar bis <14> ohne Abzug.", 0, 5, "Zahlbar bis  24.12.2026  ohne Abzug.", 2},
        Zielfall{"DreiZiffern", "Zahlbar bis <1000> netto", 20, 0, "Zahlbar bis  09.06.2026  netto", 0},
        Zielfall{"Buchstabe", "Zahlbar bis <x> netto", 20, 0, "Zahlbar bis  01.03.2026  netto", 0},
        Zielfall{"OhneSchluss", "Zahlbar <7 Tage", 20, 0, "Zahlbar  08.03.2026 Zahlbar <7 Tage", 0},
        Zielfall{"OhneKlammer", "Zahlbar sofort.", 20, 1, "Zahlbar sofort.", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Zahlungsziel, OhneZahlungszielNurEntfernt) {
    db->Version(25.5f, "Zahlbar bis <14>", 0);
    Vorlage v;
    v.Absatz("Rechnung").Textfeld("Zahlungsziel").Textfeld("Zahlungsziel").Textfeld("Logo");
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));

    // false: old boxes are removed and no new one is added.
    ZahlungsZiel(Sitzung().Doc, false);

    auto doc = Gespeichert();
    EXPECT_TRUE(Zahlungsziele(*doc).empty());
    ASSERT_EQ(doc->Shapes().Count(), 1);
    EXPECT_EQ(doc->Shapes().Item(1).Name(), "Logo");
    EXPECT_EQ(Protokoll(), "");
}

// Without the invoice database the settings cannot be read: logged, the box is still added.
TEST_F(Zahlungsziel, OhneDatenbank) {
    Vorlage v;
    v.Absatz("Rechnung");
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    // Reset after the document is handed over, so only the settings read fails and the box is
    // still inserted.
    Sitzung().NeueAbfrage.reset();

    ZahlungsZiel(Sitzung().Doc, true);

    auto doc = Gespeichert();
    ASSERT_EQ(Zahlungsziele(*doc).size(), 1u);
    EXPECT_EQ(Boxtext(Zahlungsziele(*doc)[0]), "");
    EXPECT_NE(Protokoll().find("Error 91"), std::string::npos) << Protokoll();
    EXPECT_NE(Protokoll().find("Ort  : GebührenTabelle.ZahlungsZiel"), std::string::npos);
}

}  // namespace
}  // namespace summe_test

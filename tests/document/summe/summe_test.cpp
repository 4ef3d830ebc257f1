// The sum table, the total places, the final-invoice block and the invoice row, on real .docx
// documents and a real SQLite invoice database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "document/G_modSumme.h"
#include "runtime/Datum.h"
#include "runtime/Format.h"
#include "summe_hilfen.h"

namespace summe_test {
namespace {

// One case of the parameterised sum-table test. It holds the fee tables to build and the
// instalment percent and absolute amount written into Vorgaben before SummeBilden runs. It also
// holds the four-column text expected for each row of the single RE_Summe table.
struct Summenfall {
    const char* name;
    std::vector<Gebührentabelle> tabellen;
    int16_t prozent;
    // Copied into Vorgaben.AbschlagAbsolut. The cases that set 500 expect an instalment row that
    // shows 500,00 and carries no percent in its label.
    double absolut;
    Tabellentext erwartet;
    const char* protokoll;  // a text the log must hold; nullptr: nothing is logged
};
// gtest prints a failing parameter through this overload, so a failure names the case instead of
// dumping its vectors.
void PrintTo(const Summenfall& fall, std::ostream* os) { *os << fall.name; }


// A sum-table row whose four cells are all empty; each expected table has one before the
// Rechnungsbetrag row.
const std::array<std::string, 4> leer{"", "", "", ""};

// Worked case "16 % vor 7 %": 100,00 and 10,00 carry no rate comment and fall into the default 16
// % group, giving 110,00 × 16 % = 17,60. The 50,00 marked "7" gives 3,50. The total is 160,00 +
// 17,60 + 3,50 = 181,10, and the 16 % row comes first.
std::vector<Summenfall> Summenfälle() {
    // More worked cases. With a 20,00 marked "0", the Summe is 120,00 but only 100,00 is taxed,
    // and no 0 % row appears. A 30 % instalment on 1.000,00 taxes 300,00 for 48,00 VAT and 348,00
    // in all. A 500 instalment on a sum of 0 logs a division by zero, and that expected table has
    // no VAT row.
    return {
        {"zwei Tabellen zu 16 %",
         {{{{"    100,00 €"}}}, {{{"     50,00 €"}}}},
         100,
         0,
         {{"", "Summe", "", B("150,00")},
          {"", "Mehrwertsteuer 16 %", B("150,00"), B("24,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("174,00")}},
         nullptr},
        {"keine Beträge",
         {{{{""}, {""}}}},
         100,
         0,
         {{"", "Summe", "", B("0,00")}, leer, {"", "Rechnungsbetrag", "", B("0,00")}},
         nullptr},
        {"eine Zeile ohne Mehrwertsteuer",
         {{{{"    100,00 €"}, {"     20,00 €", "0"}}}},
         100,
         0,
         {{"", "Summe", "", B("120,00")},
          {"", "Mehrwertsteuer 16 %", B("100,00"), B("16,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("136,00")}},
         nullptr},
        {"16 % vor 7 %",
         {{{{"    100,00 €"}}}, {{{"     50,00 €", "7"}, {"     10,00 €"}}}},
         100,
         0,
         {{"", "Summe", "", B("160,00")},
          {"", "Mehrwertsteuer 16 %", B("110,00"), B("17,60")},
          {"", "Mehrwertsteuer 7 %", B("50,00"), B("3,50")},
          leer,
          {"", "Rechnungsbetrag", "", B("181,10")}},
         nullptr},
        {"Kommentar 16 in der Gruppe des Regelsatzes",
         {{{{"    100,00 €"}, {"     50,00 €", "16"}}}},
         100,
         0,
         {{"", "Summe", "", B("150,00")},
          {"", "Mehrwertsteuer 16 %", B("150,00"), B("24,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("174,00")}},
         nullptr},
        {"halber Prozentsatz",
         {{{{"    100,00 €", "16,5"}}}},
         100,
         0,
         {{"", "Summe", "", B("100,00")},
          {"", "Mehrwertsteuer 16,5 %", B("100,00"), B("16,50")},
          leer,
          {"", "Rechnungsbetrag", "", B("116,50")}},
         nullptr},
        {"Betragszelle mit leerem Absatz",
         {{{{"", std::nullopt, true}}}},
         100,
         0,
         {{"", "Summe", "", B("0,00")},
          {"", "Mehrwertsteuer 16 %", B("0,00"), B("0,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("0,00")}},
         nullptr},
        {"Kopfzeile ohne Tabellenmarke",
         {{{{"      1,00 €", "7"}}, false}},
         100,
         0,
         {{"", "Summe", "", B("1,00")},
          {"", "Mehrwertsteuer 16 %", B("0,00"), B("0,00")},
          {"", "Mehrwertsteuer 7 %", B("1,00"), B("0,07")},
          leer,
          {"", "Rechnungsbetrag", "", B("1,07")}},
         nullptr},
        {"Abschlag 30 %",
         {{{{"  1.000,00 €"}}}},
         30,
         0,
         {{"", "Summe", "", B("1.000,00")},
          {"", "\rAbschlagszahlung von 30%", "", "\r" + B("300,00")},
          {"", "Mehrwertsteuer 16 %", B("300,00"), B("48,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("348,00")}},
         nullptr},
        {"Abschlag 120 %: absoluter Fall mit Faktor 0",
         {{{{"  1.000,00 €"}}}},
         120,
         0,
         {{"", "Summe", "", B("1.000,00")},
          {"", "\rAbschlagszahlung von 120%", "", "\r" + B("0,00")},
          {"", "Mehrwertsteuer 16 %", B("0,00"), B("0,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("0,00")}},
         nullptr},
        {"Abschlag 0 %",
         {{{{"  1.000,00 €"}}}},
         0,
         0,
         {{"", "Summe", "", B("1.000,00")},
          {"", "\rAbschlagszahlung von 0%", "", "\r" + B("0,00")},
          {"", "Mehrwertsteuer 16 %", B("0,00"), B("0,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("0,00")}},
         nullptr},
        {"Abschlag 500 von 2000",
         {{{{"  2.000,00 €"}}}},
         100,
         500,
         {{"", "Summe", "", B("2.000,00")},
          {"", "\rAbschlagszahlung von ", "", "\r" + B("500,00")},
          {"", "Mehrwertsteuer 16 %", B("500,00"), B("80,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("580,00")}},
         nullptr},
        {"Abschlag 500 bei einer Summe von 0",
         {{{{""}}}},
         100,
         500,
         {{"", "Summe", "", B("0,00")},
          {"", "\rAbschlagszahlung von ", "", "\r" + B("500,00")},
          leer,
          {"", "Rechnungsbetrag", "", B("500,00")}},
         "Error 11: \r\nDivision durch Null"},
    };
}

// Combines Rechnungstest's cleared session, German locale and private log with one Summenfall
// parameter.
class Summentabelle : public Rechnungstest, public ::testing::WithParamInterface<Summenfall> {};

TEST_P(Summentabelle, ZeilenUndBeträge) {
    const Summenfall& fall = GetParam();
    Vorlage v;
    v.Absatz("Rechnung");
    for (const auto& t : fall.tabellen) v.Tabelle(t);
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    // Set after Übergeben; each case overrides both the 100 % from SetUp and the default absolute
    // amount.
    Sitzung().Vorgaben.AbschlagProzent = fall.prozent;
    Sitzung().Vorgaben.AbschlagAbsolut = fall.absolut;

    SummeBilden(false);

    // Gespeichert saves and reopens the file in a fresh application, so the checks read what
    // reached disk rather than the live document.
    auto doc = Gespeichert();
    auto tabellen = Summentabellen(*doc);
    // ASSERT ends the test when the count is wrong, so tabellen[0] is never read out of range.
    ASSERT_EQ(tabellen.size(), 1u);
    EXPECT_EQ(Inhalt(tabellen[0]), fall.erwartet);
    // When a log text is expected, the log must hold both that text and the procedure's place
    // line. Otherwise the log must be empty or absent, since Protokoll returns "" for a missing
    // file.
    if (fall.protokoll) {
        EXPECT_NE(Protokoll().find(fall.protokoll), std::string::npos) << Protokoll();
        EXPECT_NE(Protokoll().find("Ort  : GebührenTabelle.SummeBilden"), std::string::npos);
    } else {
        EXPECT_EQ(Protokoll(), "");
    }
}

// gtest test names allow only letters, digits and '_'. Every byte isalnum rejects, including
// spaces, percent signs and the bytes of umlauts, becomes '_'. The index suffix keeps two names
// apart when they map to the same text.
INSTANTIATE_TEST_SUITE_P(Fälle, Summentabelle, ::testing::ValuesIn(Summenfälle()),
                         [](const auto& info) {
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n + "_" + std::to_string(info.index);
                         });

// The sum table of the last run is replaced, wherever it stands and however many there are;
// a table that only looks like one is left alone and never summed.
TEST_F(Rechnungstest, AlteSummentabellenGehenAuchNebeneinander) {
    // A fee table and two old sum tables marked RE_Summe, one in cell (1,1) and one in cell (2,3)
    // with different text. Last comes a five-column look-alike holding "Summe" but no mark.
    Vorlage v;
    v.Tabelle({{{"    100,00 €"}}})
        .FreieTabelle({{"", "Summe", "", "alt"}}, "RE_Summe", 1, 1)
        .FreieTabelle({{"", "x", "", "alt"}, {"", "", "", ""}}, "RE_Summe", 2, 3)
        .FreieTabelle({{"", "Summe", "", "", "Kopf"}, {"", "", "", "", "    999,00 €"}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));

    // The second run has to find the table the first run wrote and replace it, leaving still
    // exactly one sum table.
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SummeBilden(false);
        auto doc = Gespeichert();
        auto tabellen = Summentabellen(*doc);
        ASSERT_EQ(tabellen.size(), 1u) << "Lauf " << lauf;
        EXPECT_EQ(Inhalt(tabellen[0])[0], (std::array<std::string, 4>{"", "Summe", "", B("100,00")}));
        EXPECT_EQ(doc->Tables().Count(), 3);  // fee table, look-alike, new sum table
        // Table 2 is the look-alike; its 999,00 in column 5 survives, and the expected Summe of
        // 100,00 shows it was not added.
        EXPECT_EQ(Zelltext(doc->Tables().Item(2), 2, 5), "    999,00 €");
    }
    EXPECT_EQ(Protokoll(), "");
}

// The sum table goes one word before the first "wynStart", in a paragraph of its own.
TEST_F(Rechnungstest, SummentabelleVorDemErstenStart) {
    // Two wynStart places with the fee table between them, so "first" is decided by position in
    // the text.
    Vorlage v;
    v.Absatz("Kopf").Platz("Oben", "wynStart").Tabelle({{{"     10,00 €"}}}).Platz("Unten", "wynStart");
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));

    SummeBilden(false);

    auto doc = Gespeichert();
    auto tabellen = Summentabellen(*doc);
    ASSERT_EQ(tabellen.size(), 1u);
    // The first wynStart comment found goes to oben and any later one to unten; the final check
    // confirms that oben really is the earlier place.
    int32_t oben = -1, unten = -1;
    for (auto& k : doc->Comments().Alle()) {
        if (k.Range().Text() != "wynStart") continue;
        (oben < 0 ? oben : unten) = k.Reference().Start();
    }
    // The sum table ends before the first start place and is the document's first table, ahead of
    // the fee table. The "Oben" paragraph staying whole shows nothing was joined onto it.
    EXPECT_LT(tabellen[0].Range().End(), oben);
    EXPECT_EQ(doc->Tables().Item(1), tabellen[0]);
    EXPECT_EQ(Absatztext(*doc, "Oben"), "Oben");
    EXPECT_GT(unten, oben);
}

// At 50 % the table has five rows: Summe, instalment, VAT, empty, Rechnungsbetrag. Rows 2 and 5
// hold the bold labels, and row 5 also has a bold amount.
TEST_F(Rechnungstest, FettUndFormat) {
    Vorlage v;
    v.Tabelle({{{"    100,00 €"}}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    Sitzung().Vorgaben.AbschlagProzent = 50;

    SummeBilden(false);

    auto doc = Gespeichert();
    auto t = Summentabellen(*doc).at(0);
    // Row, column and the Bold() value expected for that cell.
    struct Fett {
        int32_t r, c, wert;
    };
    for (auto [r, c, wert] : {Fett{1, 2, word::wdFalse}, Fett{1, 4, word::wdFalse}, Fett{2, 2, word::wdTrue},
                              Fett{2, 4, word::wdFalse}, Fett{3, 2, word::wdFalse}, Fett{3, 3, word::wdFalse},
                              Fett{3, 4, word::wdFalse}, Fett{5, 2, word::wdTrue}, Fett{5, 4, word::wdTrue}})
        EXPECT_EQ(t.Cell(r, c).Range().Bold(), wert) << r << "," << c;
    auto app = doc->Application();
    // Expected column widths in centimetres, converted to points by the application and compared
    // within 0.05 point.
    const float breiten[] = {4.0f, 8.0f, 3.0f, 2.5f};
    for (int32_t c = 1; c <= 4; ++c)
        EXPECT_NEAR(t.Columns().Item(c).Width(), app->CentimetersToPoints(breiten[c - 1]), 0.05) << c;
    EXPECT_EQ(t.Cell(1, 2).Range().ParagraphFormat().Alignment(), word::wdAlignParagraphRight);
    EXPECT_EQ(t.Cell(5, 2).Range().ParagraphFormat().Alignment(), word::wdAlignParagraphRight);
    // Borders are read through a selection of the whole table. The loop counts down because the
    // border constants decrease from top to vertical, so it covers every type between them.
    t.Select();
    for (int32_t rand = word::wdBorderTop; rand >= word::wdBorderVertical; --rand)
        EXPECT_EQ(app->Selection().Borders().Item(rand).LineStyle(), word::wdLineStyleNone) << rand;
}

// The total places: every place of a name, the old total replaced, ordinary text kept.
TEST_F(Rechnungstest, Platzhalter) {
    // The 100,00 is taxed and the 20,00 is marked "0". Netto is 120,00, MwSt 16,00, and Brutto and
    // Gesamt 136,00; Auslagen shows the 20,00 outside VAT. Netto's old "12,50 €" is replaced,
    // Netto2 keeps "Text danach", and the comment "wynNetto " with its trailing space is never
    // matched.
    Vorlage v;
    v.Platz("Gesamt:", "wynGesamt")
        .Platz("Netto:", "wynNetto", "      12,50 € ")
        .Platz("Netto2:", "wynNetto", "Text danach")
        .Platz("MwSt:", "wynMwSt")
        .Platz("Brutto:", "wynBrutto")
        .Platz("Auslagen:", "wynAuslagen")
        .Platz("Fremd:", "wynNetto ")
        .Tabelle({{{"    100,00 €"}, {"     20,00 €", "0"}}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));

    const std::vector<std::pair<std::string, std::string>> erwartet{
        {"Gesamt:", "Gesamt:" + B("136,00") + " "},
        {"Netto:", "Netto:" + B("120,00") + " "},
        {"Netto2:", "Netto2:" + B("120,00") + " Text danach"},
        {"MwSt:", "MwSt:" + B("16,00") + " "},
        {"Brutto:", "Brutto:" + B("136,00") + " "},
        {"Auslagen:", "Auslagen:" + B("20,00") + " "},
        {"Fremd:", "Fremd:"},
    };
    // In the second run each place must recognise the total it wrote, the amount and a space, and
    // replace it instead of adding another.
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SummeBilden(false);
        auto doc = Gespeichert();
        for (const auto& [anfang, text] : erwartet) EXPECT_EQ(Absatztext(*doc, anfang), text) << "Lauf " << lauf;
    }
    EXPECT_EQ(Protokoll(), "");
}

// A total of 14 characters leaves its " €" outside the window and is not found again.
TEST_F(Rechnungstest, HundertMillionenWerdenNichtWiedergefunden) {
    Vorlage v;
    v.Platz("Netto:", "wynNetto").Tabelle({{{"100.000.000,00 €", "0"}}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));

    // The first check reads the live document. After the second run the saved file holds two
    // totals, because the first one was not found again.
    SummeBilden(false);
    EXPECT_EQ(Absatztext(*Sitzung().Doc, "Netto:"), "Netto:100.000.000,00 € ");
    SummeBilden(false);
    EXPECT_EQ(Absatztext(*Gespeichert(), "Netto:"), "Netto:100.000.000,00 € 100.000.000,00 € ");
}

// ---- invoice row and final invoice ----

TEST_F(Rechnungszeile, SchlussrechnungMitEinerAbschlagsrechnung) {
    // Invoice 10 is the kind-4 invoice of job 7. Invoice 11, kind 5, is deducted and dated by its
    // kind-8 term, 01.03.2026, not the kind-3 one. Invoice 12, of kind 7, and invoice 13, of job
    // 8, do not appear.
    Dokument({{{"    300,00 €"}}});
    Sitzung().Rechnung = db->Zeile(10);

    SummeBilden(false);

    // The cursor ends at the start of the document.
    EXPECT_EQ(Sitzung().WordApp->Selection().Start(), 0);
    EXPECT_EQ(Sitzung().WordApp->Selection().End(), 0);
    auto doc = Gespeichert();
    auto tabellen = Summentabellen(*doc);
    ASSERT_EQ(tabellen.size(), 1u);
    auto& t = tabellen[0];
    // The only comment in cell (1,1) is the RE_Summe mark by which later runs find the table.
    ASSERT_EQ(t.Cell(1, 1).Range().Comments().Count(), 1);
    EXPECT_EQ(t.Cell(1, 1).Range().Comments().Item(1).Range().Text(), "RE_Summe");
    // Invoice 11's 10000 and 11600 appear as 100,00 and 116,00, so the deduction line shows 16,00
    // VAT. The remainder is 300 − 100 = 200,00, 48 − 16 = 32,00 and 348 − 116 = 232,00.
    EXPECT_EQ(Inhalt(t), (Tabellentext{{"", "Summe", "", B("300,00")},
                                       {"", "Mehrwertsteuer 16 %", B("300,00"), B("48,00")},
                                       leer,
                                       {"", "Zwischensumme", "", B("348,00")},
                                       leer,
                                       leer,
                                       {"", "Entgeld", "Umsatzsteuer", "Summe"},
                                       {"", B("300,00"), B("48,00"), B("348,00")},
                                       {"abzgl. Anzahlungen", "", "", ""},
                                       {"Rechnung Nr. 511 vom 01.03.2026", B("100,00"), B("16,00"), B("116,00")},
                                       {"verbl. Restbetrag", B("200,00"), B("32,00"), B("232,00")}}));
    for (const auto& [anfang, betrag] : std::vector<std::pair<std::string, std::string>>{
             {"Gesamt:", "348,00"}, {"Netto:", "300,00"}, {"MwSt:", "48,00"}, {"Brutto:", "348,00"}, {"Auslagen:", "0,00"}})
        EXPECT_EQ(Absatztext(*doc, anfang), anfang + B(betrag) + " ");
    // All of the "verbl. Restbetrag" row is bold, as is the "Zwischensumme" label.
    for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(t.Cell(11, c).Range().Bold(), word::wdTrue) << c;
    EXPECT_EQ(t.Cell(4, 2).Range().Bold(), word::wdTrue);
    auto app = doc->Application();
    // The deduction row is split 9 cm + 3 cm, while the remainder row starts with a 4 cm cell.
    EXPECT_NEAR(t.Cell(10, 1).Width(), app->CentimetersToPoints(9.0f), 0.05);
    EXPECT_NEAR(t.Cell(10, 2).Width(), app->CentimetersToPoints(3.0f), 0.05);
    EXPECT_NEAR(t.Cell(11, 1).Width(), app->CentimetersToPoints(4.0f), 0.05);

    // The row stores the remainder in cents: 200,00 becomes 20000 and 232,00 becomes 23200. The 16
    // % rate is stored as 160.
    EXPECT_DOUBLE_EQ(CDbl(db->Feld(10, "NettoRechnung")), 20000.0);
    EXPECT_DOUBLE_EQ(CDbl(db->Feld(10, "Brutto")), 23200.0);
    EXPECT_NEAR(CDbl(db->Feld(10, "MehrwertsteuerFreierbetrag")), 0.0, 1e-6);
    EXPECT_EQ(CLng(db->Feld(10, "Mehrwertsteuersatz")), 160);
    EXPECT_EQ(Protokoll(), "");
}

// One invoice-row case: the row to hand over, the instalment percent, the amounts expected in the
// row in cents, and the sum table's row count.
struct Zeilenfall {
    const char* name;
    int32_t rechnung;  // 0: no invoice row
    int16_t prozent;
    double netto, brutto, frei;
    int32_t zeilen;  // rows of the sum table
};
void PrintTo(const Zeilenfall& fall, std::ostream* os) { *os << fall.name; }


class Rechnungszeilenfall : public Rechnungszeile, public ::testing::WithParamInterface<Zeilenfall> {};

TEST_P(Rechnungszeilenfall, Beträge) {
    const Zeilenfall& fall = GetParam();
    // 100,00 taxed plus 20,00 at 0 %. The row should get 100,00 net, 136,00 gross and 20,00 free
    // of VAT, as 10000, 13600 and 2000.
    Dokument({{{"    100,00 €"}, {"     20,00 €", "0"}}});
    // With 0 the Rechnung slot stays as SetUp reset it.
    if (fall.rechnung) Sitzung().Rechnung = db->Zeile(fall.rechnung);
    Sitzung().Vorgaben.AbschlagProzent = fall.prozent;

    SummeBilden(false);

    auto doc = Gespeichert();
    EXPECT_EQ(Summentabellen(*doc).at(0).Rows().Count(), fall.zeilen);
    if (fall.rechnung) {
        EXPECT_NEAR(CDbl(db->Feld(fall.rechnung, "NettoRechnung")), fall.netto, 1e-6);
        EXPECT_NEAR(CDbl(db->Feld(fall.rechnung, "Brutto")), fall.brutto, 1e-6);
        EXPECT_NEAR(CDbl(db->Feld(fall.rechnung, "MehrwertsteuerFreierbetrag")), fall.frei, 1e-6);
        EXPECT_EQ(CLng(db->Feld(fall.rechnung, "Mehrwertsteuersatz")), 160);
    }
    EXPECT_EQ(Protokoll(), "");
}

// "Art7negativ" expects the kind-7 invoice stored with negated amounts. At 30 % the stored values
// are 30,00 net, 6,00 free and 30 + 6 + 4,80 = 40,80 gross, with one extra instalment row. Job 9
// has no kind-5 invoice, so invoice 22 gets no final-invoice block.
INSTANTIATE_TEST_SUITE_P(Fälle, Rechnungszeilenfall,
                         ::testing::Values(Zeilenfall{"Vollrechnung", 20, 100, 10000, 13600, 2000, 4},
                                           Zeilenfall{"Art7negativ", 21, 100, -10000, -13600, -2000, 4},
                                           Zeilenfall{"Art4ohneAbschlagsrechnung", 22, 100, 10000, 13600, 2000, 4},
                                           Zeilenfall{"Abschlag30", 20, 30, 3000, 4080, 600, 5},
                                           Zeilenfall{"OhneRechnungszeile", 0, 100, 0, 0, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The row holds whole cents, as the sum table shows them: sums of amounts carry binary noise
// (0.10 + 0.20), and an instalment share of an amount has more than two decimals.
TEST_F(Rechnungszeile, BeträgeInGanzenCent) {
    // Percent and the expected net and gross in cents. 0,10 + 0,20 + 100,01 = 100,31, plus 16 % =
    // 16,0496, gives 10031 and 11636. At 30 % the net of 30,093 is stored as 3009.
    struct Fall {
        int16_t prozent;
        double netto, brutto;
    } const fälle[] = {{100, 10031, 11636}, {30, 3009, 3491}};
    for (const auto& f : fälle) {
        Dokument({{{"      0,10 €"}, {"      0,20 €"}, {"    100,01 €"}}});
        Sitzung().Rechnung = db->Zeile(20);
        Sitzung().Vorgaben.AbschlagProzent = f.prozent;

        SummeBilden(false);

        EXPECT_EQ(CDbl(db->Feld(20, "NettoRechnung")), f.netto) << f.prozent;
        EXPECT_EQ(CDbl(db->Feld(20, "Brutto")), f.brutto) << f.prozent;
        EXPECT_EQ(CDbl(db->Feld(20, "MehrwertsteuerFreierbetrag")), 0.0) << f.prozent;
        // The amount the invoice asks for is the row's gross amount.
        const std::string gesamt = B(Format(f.brutto / 100, "#,##0.00"));
        EXPECT_NE(Absatztext(*Gespeichert(), "Gesamt:").find(gesamt), std::string::npos) << gesamt;
    }
    EXPECT_EQ(Protokoll(), "");
}

// Without an invoice row the document is rebuilt and the database is never asked.
TEST_F(Rechnungstest, OhneRechnungKeinDatenbankaufruf) {
    // SetUp cleared NeueAbfrage, so no database is reachable.
    Vorlage v;
    v.Tabelle({{{"    100,00 €"}}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    // No invoice database at all: any query would fail and be logged.
    SummeBilden(false);
    EXPECT_EQ(Summentabellen(*Gespeichert()).size(), 1u);
    EXPECT_EQ(Protokoll(), "");
}

// A query for the earlier invoices that fails counts as none, and the procedure ends.
TEST_F(Rechnungszeile, FehlschlagendeAbfrageZähltAlsKeine) {
    Dokument({{{"    100,00 €"}}});
    Sitzung().Rechnung = db->Zeile(10);
    // A second database lacking the table Rechnung; the query for earlier invoices runs against it
    // and fails with Error 3078.
    Rechnungsdatenbank ohneRechnung(ordner / "andere.sqlite", false);
    Sitzung().NeueAbfrage = ohneRechnung.db;

    SummeBilden(false);

    // Without earlier invoices the sum table keeps its plain four rows. Invoice 10 still gets
    // 100,00 net and 116,00 gross.
    EXPECT_EQ(Summentabellen(*Gespeichert()).at(0).Rows().Count(), 4);
    EXPECT_NE(Protokoll().find("Error 3078"), std::string::npos) << Protokoll();
    EXPECT_DOUBLE_EQ(CDbl(db->Feld(10, "NettoRechnung")), 10000.0);
    EXPECT_DOUBLE_EQ(CDbl(db->Feld(10, "Brutto")), 11600.0);
}

// An earlier invoice without a date is named by its number; one without amounts shows " €" and
// reduces nothing.
TEST_F(Rechnungszeile, AbschlagsrechnungOhneDatumUndOhneBeträge) {
    // Job 40: final invoice 30 and instalment invoice 31, which has neither amounts nor any term
    // row.
    db->Rechnung(30, 40, 530, 4);
    db->Rechnung(31, 40, 531, 5);
    Dokument({{{"    100,00 €"}}});
    Sitzung().Rechnung = db->Zeile(30);

    SummeBilden(false);

    auto t = Summentabellen(*Gespeichert()).at(0);
    // Index 9 is the tenth row, the deduction line. The log must hold Error 3021 and Error 94, and
    // invoice 30's gross stays the full 116,00.
    EXPECT_EQ(Inhalt(t)[9], (std::array<std::string, 4>{"Rechnung Nr. 531", " €", " €", " €"}));
    EXPECT_EQ(Inhalt(t)[10], (std::array<std::string, 4>{"verbl. Restbetrag", B("100,00"), B("16,00"), B("116,00")}));
    EXPECT_NE(Protokoll().find("Error 3021"), std::string::npos) << Protokoll();
    EXPECT_NE(Protokoll().find("Error 94"), std::string::npos) << Protokoll();
    EXPECT_DOUBLE_EQ(CDbl(db->Feld(30, "Brutto")), 11600.0);
}

// A second reader: LibreOffice opens what SummeBilden wrote and shows its lines.
TEST_F(Rechnungszeile, LibreOfficeLiestDasErgebnis) {
    // A Version row whose payment-term text holds <14>. The export must show 15.03.2026 there,
    // which is the invoice's 01.03.2026 term date plus 14 days.
    db->Version(25.5f, "Zahlbar bis <14> ohne Abzug.", 0);
    Dokument({{{"    100,00 €"}, {"     50,00 €"}}});
    Sitzung().Rechnung = db->Zeile(20);
    db->Termin(8, 20, "2026-03-01");

    // Unlike the other tests this run passes true, and the HTML check below expects the
    // payment-term text.
    SummeBilden(true);
    // Saving in place is what lets soffice convert the file the component wrote.
    Sitzung().Doc->Save();

    // The text export shows the main text; the text box's text comes out in the HTML export.
    auto umwandeln = [&](const std::string& filter, const std::string& endung) {
        // The user installation in the scratch folder gives soffice a profile of its own. Its
        // output goes to soffice.log, which a failed conversion prints.
        const std::string befehl = "cd '" + ordner.string() + "' && soffice -env:UserInstallation=file://" +
                                   (ordner / "profil").string() + " --headless --convert-to '" + filter +
                                   "' --outdir '" + ordner.string() + "' rechnung.docx > soffice.log 2>&1";
        EXPECT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(ordner / "soffice.log");
        return test::DateiLesen(ordner / ("rechnung." + endung));
    };
    // 100,00 + 50,00 = 150,00, and 16 % of that is 24,00, for 174,00 in all; each must appear in
    // the text export.
    const std::string text = umwandeln("txt:Text (encoded):UTF8", "txt");
    for (const char* teil : {"Summe", "Mehrwertsteuer 16 %", "     150,00 €", "      24,00 €", "Rechnungsbetrag",
                             "     174,00 €"})
        EXPECT_NE(text.find(teil), std::string::npos) << teil << "\n" << text;
    EXPECT_EQ(text.find("Zahlbar"), std::string::npos) << "the payment term belongs in the box, not the main text";
    const std::string html = umwandeln("html", "html");
    EXPECT_NE(html.find("Zahlbar bis  15.03.2026  ohne Abzug."), std::string::npos) << html;
}

}  // namespace
}  // namespace summe_test

// The conventions of the billing document, read from documents the layer wrote and from their
// rewrites by LibreOffice.
#include <gtest/gtest.h>

#include <optional>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "dokumente.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using namespace tabtest;
namespace AD = flavo::Abrechnungsdokument;

namespace {

const std::string M1 = AD::MarkeFlurstückszerlegung;

// Table 1: a fee table with its header, amounts in the forms' text forms, VAT comments.
// Table 2: four columns. Table 3: a sum table look-alike with "RE_Summe" in a cell other than (1,1).
// Table 4: "Summe " with a trailing blank. Table 5: a reader's comment before the marker.
Beschreibung Betragsdokument() {
    Element gebühren = Tabelle({{1, 5, M1}, {3, 5, "7"}, {6, 5, "0"}}, 5, 6);
    gebühren.zellen = {{"Nr.", "Flurstück", "Fläche", "Wert", "\v\vGebühr [€]"},
                       {"1", "12/3", "", "", "     100,00 €"},
                       {"2", "12/4", "", "", "   1.234,50 "},
                       {"3", "", "", "", ""},
                       {"4", "", "", "", "\r"},
                       {"5", "", "", "", "12,5\r"}};
    Element vier = Tabelle({}, 4, 2);
    Element summe = Tabelle({{2, 3, "Bitte prüfen"}, {3, 4, AD::MarkeSumme}}, 4, 3);
    summe.zellen = {{"", "Summe"}};
    Element fastSumme = Tabelle({}, 4, 2);
    fastSumme.zellen = {{"", "Summe "}};
    Element leser = Tabelle({{1, 1, "Leser: stimmt das?"}, {1, 5, M1}});
    return {Absatz("Rechnung"), gebühren, vier, summe, fastSumme, leser};
}

class Konventionen : public ::testing::TestWithParam<Quelle> {
protected:
    void SetUp() override {
        test::Deutsch();
        Mitschreiben();
        auto dateien = Bereitstellen("konventionen", {{"betraege", Betragsdokument()}}, GetParam());
        if (HasFatalFailure()) return;
        doc = Öffnen(dateien[0]);
    }
    word::Table T(int i) { return doc->Tables().Item(i); }
    ComPtr<word::Document> doc;
};

TEST_P(Konventionen, BetragUndSteuersatzJeZeile) {
    struct Fall {
        int zeile;
        std::optional<double> betrag;
        double satz;
    };
    const Fall fälle[] = {
        {1, 0.0, 0.0},       // header text and marker both read as 0
        {2, 100.0, 16.0},    // " €" after the amount; no comment: the job's rate
        {3, 1234.5, 7.0},    // a trailing blank; comment "7"
        {4, std::nullopt, 16.0},  // empty: no amount
        {5, 0.0, 16.0},      // only an empty paragraph: an amount of 0, not empty
        {6, 12.5, 0.0},      // carriage return removed; comment "0": free of VAT
    };
    word::Table t = T(1);
    for (const Fall& f : fälle) {
        SCOPED_TRACE(f.zeile);
        EXPECT_EQ(AD::Betrag(t, f.zeile), f.betrag);
        EXPECT_EQ(AD::Steuersatz(t, f.zeile, 16.0), f.satz);
    }
    EXPECT_EQ(AD::BetragText(t, 2), std::optional<std::string>("     100,00 €"));
    EXPECT_EQ(AD::BetragText(t, 6), std::optional<std::string>("12,5"));
    EXPECT_TRUE(Protokoll().empty());
}

TEST_P(Konventionen, FehlendeBetragszelleIstEinFehlerDesAufrufers) {
    try {
        AD::Betrag(T(2), 1);
        FAIL() << "cell (1,5) of a four-column table was read";
    } catch (const Laufzeitfehler& e) {
        EXPECT_EQ(e.Nummer(), word::fehler::ElementFehlt);
    }
}

TEST_P(Konventionen, BesitzerSummeUndMarken) {
    EXPECT_EQ(AD::Besitzer(T(1)), std::optional<std::string>(M1));
    EXPECT_EQ(AD::Besitzer(T(2)), std::nullopt);
    EXPECT_TRUE(AD::GehörtZu(T(1), M1));
    EXPECT_FALSE(AD::GehörtZu(T(1), AD::MarkeVermessung));
    // A reader's comment in cell (1,1) comes first: the table is nobody's fee table.
    EXPECT_EQ(AD::Besitzer(T(5)), std::optional<std::string>("Leser: stimmt das?"));
    EXPECT_FALSE(AD::GehörtZu(T(5), M1));
    // Counting reads every comment of the document: both markers count.
    EXPECT_EQ(AD::MarkenZählen(*doc, M1), 2);
    EXPECT_EQ(AD::MarkenZählen(*doc, "flavo_hx_02_1"), 0);

    EXPECT_TRUE(AD::IstSummentabelle(T(3)));
    EXPECT_FALSE(AD::IstSummentabelle(T(4)));  // "Summe " is not "Summe"
    EXPECT_FALSE(AD::IstSummentabelle(T(1)));
    // "RE_Summe" counts in any cell, behind another comment too.
    EXPECT_TRUE(AD::TrägtMarke(T(3), AD::MarkeSumme));
    EXPECT_FALSE(AD::TrägtMarke(T(1), AD::MarkeSumme));
}

TEST(MarkenVergleich, GanzerTextGenauGleich) {
    struct Fall {
        const char* text;
        bool marke;
    };
    const Fall fälle[] = {{"wynStart", true}, {"wynStart ", false}, {" wynStart", false},
                          {"WynStart", false}, {"wynStart2", false}, {"", false}};
    for (const Fall& f : fälle) EXPECT_EQ(AD::IstMarke(f.text, AD::MarkeStart), f.marke) << '"' << f.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Quellen, Konventionen, ::testing::Values(Quelle::Schicht, Quelle::LibreOffice),
                         [](const auto& info) { return std::string(Name(info.param)); });

// ---- the insertion point ----

struct Stellenfall {
    const char* name;
    Beschreibung dok;
    AD::Platzierung art;
    int vorMarke;      // the new table stands right before the k-th "wynStart"-like comment; 0: at the end
    int neueAbsätze;   // paragraphs the rule inserts
};

int Absätze(word::Document& d) {
    std::string t = d.Content().Text();
    int n = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\a')) ++n;
    return n;
}

const Beschreibung ZweiStarts = {Absatz("Anschreiben"), Absatz("Leistungen", AD::MarkeStart), Absatz("Zwischentext"),
                                 Absatz("Weitere", AD::MarkeStart), Absatz("Gruss")};
const Beschreibung OhneStart = {Absatz("Anschreiben"), Markiert(M1), Absatz("Gruss")};
const Beschreibung StartMitBlank = {Absatz("Anschreiben"), Absatz("Leistungen", "wynStart "), Absatz("Gruss")};
const Beschreibung StartGross = {Absatz("Anschreiben"), Absatz("Leistungen", "WynStart"), Absatz("Gruss")};

const Stellenfall Stellenfälle[] = {
    {"ZweiStarts_Gebuehren", ZweiStarts, AD::Platzierung::Gebührentabelle, 2, 2},
    {"ZweiStarts_Summe", ZweiStarts, AD::Platzierung::Summentabelle, 1, 1},
    {"OhneStart_Gebuehren", OhneStart, AD::Platzierung::Gebührentabelle, 0, 1},
    {"OhneStart_Summe", OhneStart, AD::Platzierung::Summentabelle, 0, 1},
    {"StartMitBlank", StartMitBlank, AD::Platzierung::Gebührentabelle, 0, 1},
    {"StartGross", StartGross, AD::Platzierung::Gebührentabelle, 0, 1},
};

void PrintTo(const Stellenfall& f, std::ostream* os) { *os << f.name; }

class Einfuegestelle : public ::testing::TestWithParam<std::tuple<Stellenfall, Quelle>> {};

TEST_P(Einfuegestelle, NeueTabelleStehtAmRichtigenOrt) {
    const auto& [fall, quelle] = GetParam();
    Mitschreiben();
    std::vector<std::pair<std::string, Beschreibung>> alle;
    for (const Stellenfall& f : Stellenfälle) alle.push_back({f.name, f.dok});
    auto dateien = Bereitstellen("einfuegestelle", alle, quelle);
    ASSERT_FALSE(HasFatalFailure());
    size_t nr = 0;
    while (std::string(Stellenfälle[nr].name) != fall.name) ++nr;
    ComPtr<word::Document> doc = Öffnen(dateien[nr]);

    int absätzeVorher = Absätze(*doc);
    int tabellenVorher = doc->Tables().Count();
    Falle f{"Test", "Einfuegestelle"};
    word::Range stelle = AD::Einfügestelle(*doc, fall.art, f, 100, "");
    ASSERT_FALSE(stelle.IstNothing());
    EXPECT_EQ(Absätze(*doc), absätzeVorher + fall.neueAbsätze);
    word::Table neu = doc->Tables().Add(stelle, 2, 5);
    neu.Cell(1, 1).Range().InsertAfter("NEU");
    EXPECT_EQ(Protokoll().size(), 0u) << Protokoll().front();

    // Which tables and comments lie after the new one.
    int neuePosition = 0;
    for (int i = 1; i <= doc->Tables().Count(); ++i)
        if (doc->Tables().Item(i) == neu) neuePosition = i;
    std::vector<word::Comment> kommentare = doc->Comments().Alle();
    if (fall.vorMarke == 0) {
        EXPECT_EQ(neuePosition, tabellenVorher + 1) << "not the last table";
        for (const word::Comment& k : kommentare) EXPECT_LT(k.Reference().Start(), neu.Range().Start());
        // Only the final paragraph follows.
        EXPECT_EQ(doc->Range(neu.Range().End(), doc->Content().End()).Text(), "\r");
    } else {
        const word::Comment& marke = kommentare.at(static_cast<size_t>(fall.vorMarke - 1));
        // An empty paragraph of its own after the table, then the marked word.
        EXPECT_EQ(doc->Range(neu.Range().End(), marke.Reference().Start()).Text(),
                  fall.vorMarke == 1 ? "\rLeistungen" : "\rWeitere");
        if (fall.vorMarke > 1) {
            EXPECT_LT(kommentare.at(static_cast<size_t>(fall.vorMarke - 2)).Reference().Start(), neu.Range().Start());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faelle, Einfuegestelle,
                         ::testing::Combine(::testing::ValuesIn(Stellenfälle),
                                            ::testing::Values(Quelle::Schicht, Quelle::LibreOffice)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + Name(std::get<1>(info.param));
                         });

}  // namespace

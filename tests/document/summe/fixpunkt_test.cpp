// Repeated runs of the sum pass on one document: the document's paragraphs stay as the first run
// left them, and paragraphs that earlier versions or the user added around the sum table stay.
#include <gtest/gtest.h>

#include "document/Abrechnungsdokument.h"
#include "document/G_modSumme.h"
#include "summe_hilfen.h"
#include "testpaket.h"

namespace summe_test {
namespace {

namespace ad = flavo::Abrechnungsdokument;

// word/document.xml of the saved session document, byte for byte: the new sum table's comment
// gets the id its deleted predecessor freed, so no id needs to be left out.
std::string DokumentXml(const std::filesystem::path& datei) {
    Sitzung().Doc->Save();
    return test::PaketTeile(datei)["word/document.xml"];
}

struct Vorlagenfall {
    const char* name;
    std::function<void(Vorlage&)> bauen;
};
void PrintTo(const Vorlagenfall& f, std::ostream* os) { *os << f.name; }

const Vorlagenfall Vorlagenfälle[] = {
    {"StartAmAbsatzanfang", [](Vorlage& v) { v.Absatz("Kopf").Absatz("").Platz("Zusammenstellung", "wynStart"); }},
    {"StartImAbsatz", [](Vorlage& v) { v.Absatz("Kopf").Platz("hier", "wynStart", " stehen sie", "Die Kosten "); }},
    {"OhneStart", [](Vorlage& v) { v.Absatz("Kopf"); }},
};

class Wiederholung : public Rechnungstest, public ::testing::WithParamInterface<Vorlagenfall> {};

// The second run, and a third on the document opened again, leave word/document.xml as the first
// run wrote it.
TEST_P(Wiederholung, DokumentBleibtWieNachDemErstenLauf) {
    Vorlage v;
    GetParam().bauen(v);
    v.Platz("Netto:", "wynNetto", " Ende").Tabelle({{{"    100,00 €"}}}).Absatz("Gruß");
    const auto datei = ordner / "rechnung.docx";
    Übergeben(v.Öffnen(datei));

    SummeBilden(false);
    const std::string erster = DokumentXml(datei);
    const std::string text = Sitzung().Doc->Content().Text();
    SummeBilden(false);
    EXPECT_EQ(Sitzung().Doc->Content().Text(), text);
    EXPECT_EQ(DokumentXml(datei), erster);
    Übergeben(word::Document::Open(datei, word::Application::Neu()));
    SummeBilden(false);
    EXPECT_EQ(Sitzung().Doc->Content().Text(), text);
    EXPECT_EQ(DokumentXml(datei), erster);
    EXPECT_EQ(Protokoll(), "");
}

INSTANTIATE_TEST_SUITE_P(Fälle, Wiederholung, ::testing::ValuesIn(Vorlagenfälle),
                         [](const auto& info) { return std::string(info.param.name); });

// The main text with each table shown as [Summe] or [Tabelle].
std::string Gliederung(word::Document& doc) {
    std::string text;
    int32_t pos = 0;
    for (word::Table t : doc.Tables()) {
        text += doc.Range(pos, t.Range().Start()).Text();
        text += ad::IstSummentabelle(t) ? "[Summe]" : "[Tabelle]";
        pos = t.Range().End();
    }
    return text + doc.Range(pos, doc.Content().End()).Text();
}

// A document that earlier versions left with more empty paragraphs around the sum table, or in
// which the user has typed into them: every paragraph and every text stays.
TEST_F(Rechnungstest, ZusätzlicheAbsätzeBleiben) {
    Vorlage v;
    v.Absatz("Kopf").Platz("Zusammenstellung", "wynStart").Tabelle({{{"    100,00 €"}}});
    Übergeben(v.Öffnen(ordner / "rechnung.docx"));
    SummeBilden(false);
    ASSERT_EQ(Gliederung(*Sitzung().Doc), "Kopf\r\r[Summe]\rZusammenstellung\r\r[Tabelle]\r");
    auto einfügen = [&](int32_t stelle, const std::string& text) {
        word::Range r = Sitzung().Doc->Range(stelle, stelle);
        r.InsertBefore(text);
    };
    {  // two runs of an earlier version: one more empty paragraph on each side
        word::Range t = Summentabellen(*Sitzung().Doc).at(0).Range();
        einfügen(t.End(), "\r");
        einfügen(t.Start() - 1, "\r");
    }
    Übergeben(Gespeichert());
    const std::string alt = Gliederung(*Sitzung().Doc);
    ASSERT_EQ(alt, "Kopf\r\r\r[Summe]\r\rZusammenstellung\r\r[Tabelle]\r");
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SummeBilden(false);
        EXPECT_EQ(Gliederung(*Sitzung().Doc), alt) << "Lauf " << lauf;
    }

    // Text typed into the empty paragraph after the sum table: the paragraph stays with its text,
    // the new sum table goes where the rule puts it, and from there on it stays.
    einfügen(Summentabellen(*Sitzung().Doc).at(0).Range().End(), "Notiz");
    Übergeben(Gespeichert());
    SummeBilden(false);
    const std::string neu = Gliederung(*Sitzung().Doc);
    EXPECT_EQ(neu, "Kopf\r\r\rNotiz\r\r\r[Summe]\rZusammenstellung\r\r[Tabelle]\r");
    SummeBilden(false);
    EXPECT_EQ(Gliederung(*Sitzung().Doc), neu);
    EXPECT_EQ(Protokoll(), "");
}

}  // namespace
}  // namespace summe_test

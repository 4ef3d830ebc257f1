// An OK as a unit, below the forms: an earlier invoice that cannot be read whole ends it where it
// fails; taking it back puts the document and the invoice row back, also after the row was
// changed by another user; an OK without a way back does not start; and the invoice read back
// from the document catches an amount that does not add up.
#include <functional>

#include "document/G_modSumme.h"
#include "document/Rechnungsabschluss.h"
#include "document/Rechnungsprobe.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "summe_hilfen.h"

namespace summe_test {
namespace {

size_t Blöcke(const std::string& protokoll) {
    size_t n = 0;
    for (size_t p = protokoll.find("Zeile: "); p != std::string::npos; p = protokoll.find("Zeile: ", p + 1)) ++n;
    return n;
}

// The sum table of the open document.
word::Table Summentabelle() { return Summentabellen(*Sitzung().Doc).at(0); }

TEST_F(Rechnungszeile, FrühereRechnungUnvollständigBeendetDieEinheitWoSieScheitert) {
    const std::string ganz = "Die Rechnung Nr. 511 vom 01.03.2026 konnte nicht vollständig gelesen werden";
    const std::string ohneDatum = "Die Rechnung Nr. 511 konnte nicht vollständig gelesen werden";
    struct Fall {
        const char* sql;
        int32_t zeile;  // the statement that fails first
        std::string was;
        const char* beschreibung;
    } const fälle[] = {
        {"UPDATE Rechnung SET NettoRechnung = NULL WHERE ID_Rechnungsnummer = 11", 1230, ganz, "„NettoRechnung“ der Tabelle Rechnung ist leer"},
        {"UPDATE Rechnung SET MehrwertsteuerFreierbetrag = NULL WHERE ID_Rechnungsnummer = 11", 1230, ganz,
         "„MehrwertsteuerFreierbetrag“ der Tabelle Rechnung ist leer"},
        {"UPDATE Rechnung SET Brutto = NULL WHERE ID_Rechnungsnummer = 11", 1250, ganz, "„Brutto“ der Tabelle Rechnung ist leer"},
        {"UPDATE Rechnung SET Brutto = 'abc' WHERE ID_Rechnungsnummer = 11", 1250, ganz, "enthält keinen Betrag: abc"},
        {"UPDATE Termine SET Datum = NULL WHERE ID_Rechnungsnummer = 11", 1200, ohneDatum, "„Datum“ der Tabelle Termine ist leer"},
        {"DELETE FROM Termine WHERE ID_Rechnungsnummer = 11", 1200, ohneDatum, "„Datum“ der Tabelle Termine kann nicht gelesen werden"},
    };
    for (const Fall& fall : fälle) {
        SCOPED_TRACE(fall.sql);
        SetUp();
        db->db->Execute(fall.sql);
        Dokument({{{"    300,00 €"}}});
        Sitzung().Rechnung = db->Zeile(10);
        Abbruch grund;
        EXPECT_FALSE(AlsEinheit(grund, [] { SummeBilden(false); }));
        EXPECT_EQ(grund.Zeile, fall.zeile);
        EXPECT_EQ(grund.Was, fall.was);
        EXPECT_NE(grund.Beschreibung.find(fall.beschreibung), std::string::npos) << grund.Beschreibung;
        // Logged once, where it failed; the row is not written.
        EXPECT_EQ(Blöcke(Protokoll()), 1u) << Protokoll();
        EXPECT_TRUE(db->Feld(10, "Brutto").IstNull());
        TearDown();
    }
}

class Abschluss : public Rechnungszeile {
protected:
    void SetUp() override {
        Rechnungszeile::SetUp();
        db->db->Execute(
            "UPDATE Rechnung SET NettoRechnung = 1, Brutto = 2, MehrwertsteuerFreierbetrag = 3, Mehrwertsteuersatz = 4 "
            "WHERE ID_Rechnungsnummer = 10");
        Dokument({{{"    300,00 €"}}});
        Sitzung().Rechnung = db->Zeile(10);
        vorher = Sitzung().Doc->Content().Text();
    }
    std::vector<double> Summen() {
        std::vector<double> r;
        for (const char* feld : Rechnungsfeld::Alle) r.push_back(CDbl(db->Feld(10, feld)));
        return r;
    }
    // One OK of the totals as a unit: true when it counted; else the message for the user.
    bool Einheit(std::string& meldung, bool zahlungsziel = false) {
        Rechnungsabschluss abschluss;
        EXPECT_TRUE(abschluss.Bereit()) << abschluss.Hindernis();
        Abbruch grund;
        if (AlsEinheit(grund, [&] { SummeBilden(zahlungsziel); })) {
            abschluss.Abschließen();
            return true;
        }
        meldung = abschluss.Zurücknehmen(grund);
        return false;
    }
    const std::vector<double> alt{1, 2, 3, 4};
    std::string vorher;
};

// The row was written when a later step failed: its old totals go back, and so does the document.
TEST_F(Abschluss, ZeileUndDokumentNachEinemSpäterenFehler) {
    db->db->Execute("DROP TABLE Version");
    std::string meldung;
    EXPECT_FALSE(Einheit(meldung, true));
    EXPECT_EQ(meldung.rfind("Die Einstellungen des Zahlungsziels konnten nicht aus der Datenbank gelesen werden", 0), 0u)
        << meldung;
    EXPECT_NE(meldung.find("Es wurde nichts geändert"), std::string::npos) << meldung;
    EXPECT_EQ(Summen(), alt);
    EXPECT_EQ(Sitzung().Doc->Content().Text(), vorher);
    EXPECT_EQ(Sitzung().Rechnung->EditMode(), 0);
    EXPECT_FALSE(Sitzung().Doc->HatSicherungspunkt());
}

// Another user changed the row since it was read: nothing is written, the row is read afresh,
// and the next OK writes it.
TEST_F(Abschluss, ZeileVonAnderemGeändertDannNochEinmal) {
    dao::DBEngine::Instance().CreateWorkspace("fremd")->OpenDatabase((ordner / "rechnung.sqlite").string())->Execute(
        "UPDATE Rechnung SET Rechnungsnummer = 610 WHERE ID_Rechnungsnummer = 10");
    std::string meldung;
    EXPECT_FALSE(Einheit(meldung));
    EXPECT_NE(meldung.find("(Fehler 3197)"), std::string::npos) << meldung;
    EXPECT_NE(meldung.find("neu gelesen; wählen Sie noch einmal OK"), std::string::npos) << meldung;
    EXPECT_EQ(Summen(), alt);
    EXPECT_EQ(Sitzung().Doc->Content().Text(), vorher);
    EXPECT_EQ(CLng(Sitzung().Rechnung->Fields("Rechnungsnummer").Value()), 610);

    EXPECT_TRUE(Einheit(meldung));
    EXPECT_EQ(Summen(), (std::vector<double>{20000, 23200, 0, 160}));
    EXPECT_EQ(CLng(db->Feld(10, "Rechnungsnummer")), 610);
}

// Without the row's totals there is no way back for the row: the unit does not start, and the
// document keeps no checkpoint.
TEST_F(Abschluss, OhneWegZurückKeinOk) {
    Sitzung().Rechnung->Close();
    Rechnungsabschluss abschluss;
    EXPECT_FALSE(abschluss.Bereit());
    EXPECT_NE(abschluss.Hindernis().find("Das OK wurde nicht begonnen"), std::string::npos) << abschluss.Hindernis();
    EXPECT_FALSE(Sitzung().Doc->HatSicherungspunkt());
}

TEST(GezeigterBetrag, NurWasDasDokumentAlsBetragSchreibt) {
    test::Deutsch();
    EXPECT_EQ(GezeigterBetrag("     300,00 €"), 30000);
    EXPECT_EQ(GezeigterBetrag("\r  1.234.567,89 €"), 123456789);
    EXPECT_EQ(GezeigterBetrag("  -1.382,83 €"), -138283);
    EXPECT_EQ(GezeigterBetrag("      0,05 €"), 5);
    for (const char* kein : {" €", "", "300,00", "300,0 €", "30,000 €", "1.23,00 €", "12.3456,00 €", ".123,00 €", "abc €",
                             "3 00,00 €"})
        EXPECT_EQ(GezeigterBetrag(kein), std::nullopt) << kein;
}

// The invoice as the document shows it: one amount written wrong, anywhere, is a line that does
// not add up, and the message names it.
TEST_F(Rechnungszeile, ProbeFindetEinenFalschenBetrag) {
    struct Fall {
        const char* name;
        std::function<void(word::Table&)> fälschen;
        const char* zeile;
    } const fälle[] = {
        {"unverändert", [](word::Table&) {}, nullptr},
        {"Mehrwertsteuer", [](word::Table& t) { t.Cell(2, 4).Range().SetText(B("48,01")); }, "„Mehrwertsteuer 16 %“ zeigt"},
        {"Summe", [](word::Table& t) { t.Cell(1, 4).Range().SetText(B("301,00")); }, "„Zwischensumme“ zeigt"},
        {"Zwischensumme", [](word::Table& t) { t.Cell(4, 4).Range().SetText(B("348,10")); }, "„Zwischensumme“ zeigt"},
        {"nur das Eurozeichen", [](word::Table& t) { t.Cell(2, 3).Range().SetText(" €"); }, "keinen Betrag"},
        {"Entgeld", [](word::Table& t) { t.Cell(8, 3).Range().SetText(B("47,00")); }, "unter „Entgeld“"},
        {"Abschlagsrechnung", [](word::Table& t) { t.Cell(10, 3).Range().SetText(B("16,10")); }, "„Rechnung Nr. 511 vom 01.03.2026“ zeigt"},
        {"Restbetrag", [](word::Table& t) { t.Cell(11, 4).Range().SetText(B("232,10")); }, "„verbl. Restbetrag“ zeigt als Summe"},
        {"Platz", [](word::Table&) {
             word::Range netto = Sitzung().Doc->Range(0, 0);
             for (auto& k : Sitzung().Doc->Comments().Alle())
                 if (k.Range().Text() == "wynNetto") netto = k.Reference();
             netto.Collapse(word::wdCollapseEnd);
             netto.InsertAfter("  1");
         }, "Platz „wynNetto“"},
        {"Rechnungszeile", [](word::Table&) {
             Sitzung().Rechnung->Edit();
             Sitzung().Rechnung->Fields("Brutto") = Variant(23201.0);
             Sitzung().Rechnung->Update();
         }, "„Brutto“ der Rechnungszeile hält 232,01 €, das Dokument zeigt 232,00 €"},
    };
    for (const Fall& fall : fälle) {
        SCOPED_TRACE(fall.name);
        Dokument({{{"    300,00 €"}}});
        Sitzung().Rechnung = db->Zeile(10);
        SummeBilden(false);
        EXPECT_EQ(Protokoll(), "");
        word::Table t = Summentabelle();
        fall.fälschen(t);
        try {
            RechnungPrüfen(*Sitzung().Doc, t, Sitzung().Rechnung.get());
            EXPECT_EQ(fall.zeile, nullptr) << "not caught";
        } catch (const Laufzeitfehler& e) {
            EXPECT_EQ(e.Nummer(), RechnungGehtNichtAuf);
            ASSERT_NE(fall.zeile, nullptr) << e.Beschreibung();
            EXPECT_NE(e.Beschreibung().find(fall.zeile), std::string::npos) << e.Beschreibung();
        }
    }
}

}  // namespace
}  // namespace summe_test

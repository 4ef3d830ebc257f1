// Finding the form's table (with and without the dialog) and marking a table, on documents the
// layer wrote and on their rewrites by LibreOffice. The dialog is answered through its real
// option buttons.
#include <gtest/gtest.h>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/G_frmTabelle.h"
#include "document/WB_WordAuto.h"
#include "dokumente.h"
#include "testsupport.h"

using namespace flavo;
using namespace tabtest;
namespace AD = flavo::Abrechnungsdokument;

namespace {

const std::string M1 = AD::MarkeFlurstückszerlegung;
const std::string M2 = AD::MarkeGebäudeaufnahme;
const std::string Ein = AD::MarkeEinsichtnahme;
const std::string Fremd = AD::MarkeFremdeKosten;
const std::string Ort = "WB_WordAuto.TabelleErmitteln";

// Position of a table among all tables of the component's document; 0 for none.
int Position(const std::optional<word::Table>& t) {
    if (!t) return 0;
    for (int i = 1; i <= Sitzung().Doc->Tables().Count(); ++i)
        if (Sitzung().Doc->Tables().Item(i) == *t) return i;
    return -1;
}

class MitDokument : public ::testing::Test {
protected:
    void SetUp() override {
        test::Deutsch();
        ordner = test::Scratch();
        EinstellungenAbseits(ordner / "einstellungen");
        DialogEntladen();
        Mitschreiben();
    }
    void TearDown() override { DialogBeenden(); }
    fs::path ordner;  // the test's scratch folder
};

// ---- lookup with choice ----

struct Wahlfall {
    const char* name;
    Beschreibung dok;
    int cursor;               // table holding the cursor; 0: the cursor stays at the document start
    std::string aktion;       // what the user does in the dialog
    bool dialog;
    std::string wählbar;      // optTabelle(0..4), optAktTabelle
    int ergebnis;             // position of the table returned; 0 none
    int16_t tabellenNr;       // TabellenNr afterwards (it is 7 before)
    int fehler;               // failures logged for TabelleErmitteln
};

const Wahlfall Wahlfälle[] = {
    {"OhneMarkeCursorAusserhalb", {Absatz("Text"), Tabelle(), Absatz("Text")}, 0, "", false, "", 0, 7, 0},
    {"OhneMarkeCursorInUnmarkierterTabelle", {Markiert(M2), Tabelle()}, 2, "optAktTabelle", true, "000001", 2, 2, 0},
    {"CursorInKommentierterTabelle", {Tabelle({{2, 3, "Bitte prüfen"}})}, 1, "", false, "", 0, 7, 0},
    {"CursorInFremdMarkierterTabelle", {Markiert(M2)}, 1, "", false, "", 0, 7, 0},
    {"DreiMarkenZweiterEintrag", {Markiert(M1), Tabelle(), Markiert(M2), Markiert(M1), Markiert(M1)}, 0,
     "optTabelle(1)", true, "111000", 4, 4, 0},
    {"MarkeUndCursorTabelleErsterEintrag", {Tabelle(), Markiert(M1)}, 1, "optTabelle(0)", true, "100001", 2, 2, 0},
    {"NeuerAbrechnungspunkt", {Markiert(M1)}, 0, "optNeu", true, "100000", 0, 0, 0},
    {"SchliessenKnopf", {Markiert(M1)}, 0, "schliessen", true, "100000", 0, 0, 0},
    // (Text before the table: LibreOffice moves the start of a comment over the document's very
    // first cell in front of the table.)
    {"LeserkommentarVorMarke", {Absatz("Rechnung"), Tabelle({{1, 1, "Leser"}, {1, 5, M1}})}, 0, "optTabelle(0)", true, "100000", 0, 7,
     0},
    {"MarkeAusserhalbTabelleGezaehltNieGefunden", {Absatz("Hinweis", M1), Markiert(M1)}, 0, "optTabelle(1)", true,
     "110000", 0, 7, 0},
    {"MarkeAusserhalbTabelleErsterEintrag", {Absatz("Hinweis", M1), Markiert(M1)}, 0, "optTabelle(0)", true,
     "110000", 1, 1, 0},
    {"ZweiMarkenInEinerTabelle", {Tabelle({{1, 5, M1}, {2, 5, M1}})}, 0, "optTabelle(1)", true, "110000", 0, 7, 0},
    {"MehrAlsFuenfMarken",
     {Markiert(M1), Markiert(M1), Markiert(M1), Markiert(M1), Markiert(M1), Markiert(M1), Markiert(M1)}, 0,
     "optTabelle(4)", true, "111110", 5, 5, 2},
    {"MarkeMitBlankIstKeine", {Markiert(M1 + " "), Tabelle({{1, 5, "flavo_hx_02_1"}})}, 0, "", false, "", 0, 7, 0},
    // Nothing clicked: optNeu, chosen by Form_Load, stands.
    {"SofortOk", {Markiert(M1)}, 0, "", true, "100000", 0, 0, 0},
};

void PrintTo(const Wahlfall& f, std::ostream* os) { *os << f.name; }

class Auswahl : public MitDokument, public ::testing::WithParamInterface<std::tuple<Wahlfall, Quelle>> {};

TEST_P(Auswahl, Fall) {
    const auto& [fall, quelle] = GetParam();
    std::vector<std::pair<std::string, Beschreibung>> alle;
    for (const Wahlfall& f : Wahlfälle) alle.push_back({f.name, f.dok});
    auto dateien = Bereitstellen("auswahl", alle, quelle);
    ASSERT_FALSE(HasFatalFailure());
    size_t nr = 0;
    while (std::string(Wahlfälle[nr].name) != fall.name) ++nr;
    Öffnen(dateien[nr]);
    if (fall.cursor) CursorInTabelle(fall.cursor);
    SetzeTabellenNr(7);

    Dialogbesuch besuch;
    DialogFühren(fall.aktion, besuch);
    std::optional<word::Table> t = TabelleErmitteln(M1, false);

    EXPECT_EQ(besuch.gezeigt, fall.dialog);
    if (fall.dialog) {
        EXPECT_EQ(besuch.wählbar, fall.wählbar);
        EXPECT_TRUE(besuch.neuWählbar);
        EXPECT_EQ(besuch.gewählt, "optNeu");  // a freshly loaded dialog
    }
    EXPECT_EQ(Position(t), fall.ergebnis);
    EXPECT_EQ(TabellenNr(), fall.tabellenNr);
    EXPECT_EQ(Anzahl(Ort), fall.fehler);
    EXPECT_EQ(static_cast<int>(Protokoll().size()), fall.fehler);
}

INSTANTIATE_TEST_SUITE_P(Faelle, Auswahl,
                         ::testing::Combine(::testing::ValuesIn(Wahlfälle),
                                            ::testing::Values(Quelle::Schicht, Quelle::LibreOffice)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + Name(std::get<1>(info.param));
                         });

// The dialog stays loaded and keeps its choice: "3. vorhandener Eintrag" chosen with three marked
// tables stays chosen, though not selectable, when only one is marked; OK at once gives a new
// table and TabellenNr stays.
TEST_F(MitDokument, WahlBleibtBisZumNaechstenAufruf) {
    auto dateien = Bereitstellen("bleibt", {{"drei", {Markiert(M1), Markiert(M1), Markiert(M1)}}, {"eine", {Markiert(M1)}}},
                                 Quelle::Schicht);
    Öffnen(dateien[0]);
    Dialogbesuch erster;
    DialogFühren("optTabelle(2)", erster);
    EXPECT_EQ(Position(TabelleErmitteln(M1, false)), 3);
    EXPECT_EQ(TabellenNr(), 3);

    Öffnen(dateien[1]);
    Dialogbesuch zweiter;
    DialogFühren("", zweiter);
    EXPECT_EQ(TabelleErmitteln(M1, false), std::nullopt);
    EXPECT_TRUE(zweiter.gezeigt);
    EXPECT_EQ(zweiter.wählbar, "100000");
    EXPECT_EQ(zweiter.gewählt, "optTabelle(2)");
    EXPECT_EQ(TabellenNr(), 3);
    EXPECT_TRUE(G_frmTabelle::Instanz().Loaded());
    EXPECT_FALSE(G_frmTabelle::Instanz().Visible());
    EXPECT_TRUE(Protokoll().empty());
}

// The cursor table chosen once stays chosen; when the cursor then stands in a table that is not
// offered (here another form's marked table), no table is returned, so it is never replaced.
TEST_F(MitDokument, CursorWahlOhneAngebotGibtKeineTabelle) {
    auto dateien = Bereitstellen("cursorwahl", {{"doc", {Tabelle(), Markiert(M2), Markiert(M1)}}}, Quelle::Schicht);
    Öffnen(dateien[0]);
    CursorInTabelle(1);
    Dialogbesuch erster;
    DialogFühren("optAktTabelle", erster);
    EXPECT_EQ(Position(TabelleErmitteln(M1, false)), 1);
    EXPECT_EQ(TabellenNr(), 1);

    CursorInTabelle(2);
    Dialogbesuch zweiter;
    DialogFühren("", zweiter);
    EXPECT_EQ(TabelleErmitteln(M1, false), std::nullopt);
    EXPECT_EQ(zweiter.wählbar, "100000");
    EXPECT_EQ(zweiter.gewählt, "optAktTabelle");
    EXPECT_EQ(TabellenNr(), 1);
}

// ---- continued search ----

struct Weiterfall {
    const char* name;
    int16_t von;
    std::string marke;
    int ergebnis;
};

// Positions 1-3 foreign, 4 the fee table, 5 another component's table, 6 the inspection table.
const Beschreibung Folge = {Tabelle(), Tabelle({{1, 1, "Notiz"}}), Tabelle(), Markiert(M1), Markiert(Fremd), Markiert(Ein)};
// The same without the other component's table, with unmarked and commented tables in between.
const Beschreibung OffeneFolge = {Tabelle(), Tabelle(), Tabelle(), Markiert(M1), Tabelle(), Tabelle({{1, 1, "Notiz"}}),
                                  Markiert(Ein)};

const Weiterfall Weiterfälle[] = {
    {"StopptAnFremderTabelle", 4, Ein, 0},
    {"FremdeTabelleAmStartHaeltNicht", 5, Ein, 6},
    {"StarttabelleSelbstZaehlt", 4, M1, 4},
    {"OhneVorherigeWahl", 0, Ein, 0},
    {"HinterDerLetztenTabelle", 9, Ein, 0},
};

class Weitersuche : public MitDokument, public ::testing::WithParamInterface<Quelle> {};

TEST_P(Weitersuche, Faelle) {
    auto dateien = Bereitstellen("weiter", {{"folge", Folge}, {"offen", OffeneFolge}}, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Öffnen(dateien[0]);
    Dialogbesuch besuch;
    DialogFühren("", besuch);
    for (const Weiterfall& f : Weiterfälle) {
        SCOPED_TRACE(f.name);
        SetzeTabellenNr(f.von);
        EXPECT_EQ(Position(TabelleErmitteln(f.marke, true)), f.ergebnis);
        EXPECT_EQ(TabellenNr(), f.von);
    }
    Öffnen(dateien[1]);
    SetzeTabellenNr(4);
    EXPECT_EQ(Position(TabelleErmitteln(Ein, true)), 7);
    EXPECT_FALSE(besuch.gezeigt);
    EXPECT_TRUE(Protokoll().empty());
}

INSTANTIATE_TEST_SUITE_P(Quellen, Weitersuche, ::testing::Values(Quelle::Schicht, Quelle::LibreOffice),
                         [](const auto& info) { return std::string(Name(info.param)); });

// ---- marking ----

class Markieren : public MitDokument, public ::testing::WithParamInterface<Quelle> {};

// The marker covers the whole cell (1,5), sets no bookmark, and the table is found again after
// saving, also once LibreOffice has rewritten the file.
TEST_P(Markieren, MarkeUeberDerGanzenZelleWirdWiedergefunden) {
    Schreiben({Absatz("Rechnung"), Tabelle(), Tabelle({}, 4)}, ordner / "markiert.docx");
    ComPtr<word::Document> doc = Öffnen(ordner / "markiert.docx");
    word::Table t = doc->Tables().Item(1);
    BookmarkSetzen(t, M1);
    EXPECT_TRUE(Protokoll().empty());
    ASSERT_EQ(t.Range().Comments().Count(), 1);
    word::Comment k = t.Range().Comments().Item(1);
    EXPECT_EQ(k.Range().Text(), M1);
    word::Range zelle = t.Cell(1, 5).Range();
    EXPECT_EQ(k.Scope().Start(), zelle.Start());
    EXPECT_GE(k.Scope().End(), zelle.End() - 1);
    EXPECT_EQ(doc->Bookmarks().Count(), 0);

    // Fewer than five columns: the failures are logged and no comment is added anywhere.
    BookmarkSetzen(doc->Tables().Item(2), M1);
    EXPECT_EQ(Anzahl("WB_WordAuto.BookmarkSetzen"), 3);
    EXPECT_EQ(Protokoll().at(0), "WB_WordAuto.BookmarkSetzen " + std::to_string(word::fehler::ElementFehlt));
    EXPECT_EQ(doc->Comments().Count(), 1);
    doc->Save();
    doc.reset();

    fs::path datei = ordner / "markiert.docx";
    if (GetParam() == Quelle::LibreOffice) {
        MitLibreOffice({datei}, ordner / "lo");
        ASSERT_FALSE(HasFatalFailure());
        datei = ordner / "lo" / "markiert.docx";
    }
    Öffnen(datei);
    Dialogbesuch besuch;
    DialogFühren("optTabelle(0)", besuch);
    EXPECT_EQ(Position(TabelleErmitteln(M1, false)), 1);
    EXPECT_EQ(besuch.wählbar, "100000");
}

INSTANTIATE_TEST_SUITE_P(Quellen, Markieren, ::testing::Values(Quelle::Schicht, Quelle::LibreOffice),
                         [](const auto& info) { return std::string(Name(info.param)); });

// Marking twice adds a second marker; both are counted, the first decides.
TEST_F(MitDokument, ZweimalMarkiertZaehltDoppelt) {
    Schreiben({Tabelle()}, ordner / "zweimal.docx");
    ComPtr<word::Document> doc = Öffnen(ordner / "zweimal.docx");
    BookmarkSetzen(doc->Tables().Item(1), M1);
    BookmarkSetzen(doc->Tables().Item(1), M1);
    EXPECT_EQ(AD::MarkenZählen(*doc, M1), 2);
    EXPECT_TRUE(AD::GehörtZu(doc->Tables().Item(1), M1));
    Dialogbesuch besuch;
    DialogFühren("optTabelle(1)", besuch);
    EXPECT_EQ(TabelleErmitteln(M1, false), std::nullopt);
    EXPECT_EQ(besuch.wählbar, "110000");
    EXPECT_TRUE(Protokoll().empty());
}

// Without a document nothing is found and nothing is shown; the failure is logged.
TEST_F(MitDokument, OhneDokument) {
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
    Dialogbesuch besuch;
    DialogFühren("", besuch);
    EXPECT_EQ(TabelleErmitteln(M1, false), std::nullopt);
    EXPECT_FALSE(besuch.gezeigt);
    EXPECT_EQ(Anzahl(Ort), 2);
    BookmarkSetzen(word::Table(), M1);
    EXPECT_EQ(Anzahl("WB_WordAuto.BookmarkSetzen"), 3);
}

}  // namespace

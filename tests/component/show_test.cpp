/*
 * Tests the component's "Show" call as a host makes it, through flavo.Aufrufen. Show reads the
 * user's TempDoc row into Sitzung().Vorgaben, stores the invoice recordset and window handle in
 * the session, and then opens the form registered under the index. The fixture builds a fresh
 * database, points the component's log into its folder, and registers counters as the four forms.
 * Failing cases check that exactly one message box is shown and that no form opens. They also
 * check that the session keeps its earlier settings and that the log holds the expected single
 * block or nothing.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <array>
#include <fstream>
#include <functional>

#include "component/sitzung/SitzungsDaten.h"
#include "komponente.h"
#include "platform/ui/Dialoge.h"
#include "runtime/Laufzeitfehler.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

using namespace flavo;

namespace {

// Counts how often the form registered at each index 0..3 was opened. SetUp zeroes it, because it
// outlives each test.
std::array<int, 4> gezeigt{};

// The host's side of a Show: its workspace, the job's database with one TempDoc row for user 1,
// the component's log in the test's folder, and counting stand-ins for the four fee forms.
class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Deutsch();
        pfad = test::LeereDatenbank();
        // Keeps the log next to this test's database, so Log() sees only this test's blocks.
        // TearDown resets it with an empty path.
        SetzeProtokollOrdner(pfad.parent_path());
        ws = dao::DBEngine::Instance().Workspaces(0);
        db = ws->OpenDatabase(pfad.string());
        // The rates are stored in tenths of a percent: 160, 190 and 75 are expected as 16, 19 and
        // 8 after Show.
        db->Execute(
            "INSERT INTO TempDoc (ID_Benutzer, ID_Auftragsnummer, MeßtruppZusammenfassen, ID_Lieferschein, "
            "AbschlagAbsolut, AbschlagProzent, Zahlungsziel, Mehrwertsteuersatz, Preisgruppe1, Preisgruppe2, "
            "Preisgruppe3, Preisgruppe4, Mehrwertsteuer, MwStErmäßigt, Rabatt) "
            "VALUES (1, 1001, 1, 55, 250.5, 30, 1, 160, 1, 2, 3, 4, 190, 75, 3)");
        db->Execute("INSERT INTO Rechnung (ID_Auftragsnummer, Rechnungsnummer, Rechnungsart) VALUES (1001, 'R1', 4)");
        rechnung = db->OpenRecordset("SELECT * FROM Rechnung", dao::dbOpenDynaset);
        flavo.Setzen("WynWorkspace", Variant(ComPtr<IUnknown>(ws.get())));
        flavo.Setzen("DatenbankPfad", Variant(pfad.string()));
        flavo.Setzen("ID_Benutzer", Variant(int32_t{1}));
        // Registers indices 0..3 only. Each lambda captures its own i, so form i bumps only
        // gezeigt[i].
        for (int16_t i = 0; i < 4; ++i) RegistriereFormular(i, [i] { ++gezeigt[static_cast<size_t>(i)]; });
        gezeigt = {};
        // Sitzung() is shared across tests, so the settings are reset to keep an earlier test's
        // values from passing as read ones.
        Sitzung().Vorgaben = Rechnungsvorgaben{};
    }
    void TearDown() override { SetzeProtokollOrdner({}); }

    // Show must return an empty Variant. By default the recordset is null and the window handle is
    // 0.
    void Show(int16_t index, ComPtr<dao::Recordset> rs = {}, int32_t hWnd = 0) {
        EXPECT_TRUE(flavo.Aufrufen("Show", {Variant(index), Variant(ComPtr<IUnknown>(rs.get())), Variant(hWnd)})
                        .IstEmpty());
    }
    void Setze(const std::string& feld, const Variant& wert) {
        // Has no WHERE clause, so it changes every TempDoc row. The fixture inserts only one row.
        db->Execute("UPDATE TempDoc SET " + feld + " = ?", dao::Parameter{wert});
    }
    std::vector<std::string> Log() { return test::Blöcke(ProtokollDatei()); }
    // Counts the blocks that contain the text, each block at most once however often the text
    // appears in it.
    static int Anzahl(const std::vector<std::string>& blöcke, const std::string& text) {
        int n = 0;
        for (const auto& b : blöcke) n += b.find(text) != std::string::npos;
        return n;
    }
    // Every member set to a value no read produces.
    static void Vorbelegen() {
        Sitzung().Vorgaben = Rechnungsvorgaben{77, true, 77, 77.0, 77, true, 77, 77, 77, 77, 77, 77, 77, 77};
    }

    std::filesystem::path pfad;
    ComPtr<dao::Workspace> ws;
    ComPtr<dao::Database> db;
    ComPtr<dao::Recordset> rechnung;
    com::Objekt flavo = test::NeuesFlavo();
};

}  // namespace

TEST_F(ShowTest, LiestDieVorgabenUndZeigtDasFormular) {
    // 4711 must reach Sitzung().hWndMDI, and the very recordset object must be kept, compared by
    // pointer.
    Show(0, rechnung, 4711);
    const Rechnungsvorgaben& v = Sitzung().Vorgaben;
    EXPECT_EQ(v.ID_Auftragsnummer, 1001);
    EXPECT_TRUE(v.MeßtruppZusammenfassen);
    EXPECT_EQ(v.ID_Lieferschein, 55);
    EXPECT_EQ(v.AbschlagAbsolut, 250.5);
    EXPECT_EQ(v.AbschlagProzent, 30);
    EXPECT_TRUE(v.Zahlungsziel);
    EXPECT_EQ(v.Mehrwertsteuersatz, 16);
    EXPECT_EQ(v.Preisgruppe1, 1);
    EXPECT_EQ(v.Preisgruppe2, 2);
    EXPECT_EQ(v.Preisgruppe3, 3);
    EXPECT_EQ(v.Preisgruppe4, 4);
    EXPECT_EQ(v.Mehrwertsteuer, 19);
    EXPECT_EQ(v.MwStErmäßigt, 8);  // 7.5 to the even neighbour
    EXPECT_EQ(v.Rabatt, 3);
    EXPECT_EQ(Sitzung().hWndMDI, 4711);
    EXPECT_EQ(Sitzung().Rechnung.get(), rechnung.get());
    EXPECT_EQ(gezeigt, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ShowTest, MehrwertsteuersatzInZehntelProzent) {
    struct Fall {
        Variant gespeichert;
        int16_t erwartet;
    } const fälle[] = {
        {Variant(int32_t{160}), 16}, {Variant(int32_t{165}), 16}, {Variant(int32_t{175}), 18},
        {Variant::Null(), 0},        {Variant(""), 0},
    };
    for (const auto& f : fälle) {
        // Preset to 99 so that each case proves Show wrote the member, including the cases that
        // expect 0.
        Sitzung().Vorgaben.Mehrwertsteuersatz = 99;
        // Halves go to the even neighbour: 165 gives 16.5 and then 16, while 175 gives 17.5 and
        // then 18. Null and an empty string give 0 without a log entry.
        Setze("Mehrwertsteuersatz", f.gespeichert);
        // Index 4 has no form, so this Show only reads the settings.
        Show(4);
        EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, f.erwartet) << CStr(f.gespeichert.IstNull() ? Variant("Null") : f.gespeichert);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(ShowTest, NullFelder) {
    // Null in a flag read gives false, without a log.
    Setze("Zahlungsziel", Variant::Null());
    Sitzung().Vorgaben.Zahlungsziel = true;
    Show(4);
    EXPECT_FALSE(Sitzung().Vorgaben.Zahlungsziel);
    EXPECT_TRUE(Log().empty());

    // Null in a direct read keeps the member and logs one block.
    Setze("Mehrwertsteuer", Variant::Null());
    Sitzung().Vorgaben.Mehrwertsteuer = 42;
    Show(4);
    EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuer, 42);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Error 94: \r\n"), std::string::npos);
    EXPECT_NE(log[0].find("\r\nZeile: 400\r\nOrt  : Rechnung.Show\r\nUser : , "), std::string::npos);
}

// Without the billing settings or the invoice row no form opens: it would bill 0 % VAT and no
// instalments. The user is told why; the settings of a form still open stay as they were.
TEST_F(ShowTest, OhneVorgabenKeinFormular) {
    struct Fall {
        const char* name;
        std::function<void()> stören;
        const char* ursache;  // part of the message
        const char* ersterFehler;  // the logged failure, if any
    } const fälle[] = {
        {"keine TempDoc-Zeile", [&] { flavo.Setzen("ID_Benutzer", Variant(int32_t{2})); },
         "keine Zeile für den Benutzer 2", nullptr},
        {"falscher Pfad", [&] { flavo.Setzen("DatenbankPfad", Variant("/gibt/es/nicht.sqlite")); },
         "Datei '/gibt/es/nicht.sqlite' nicht gefunden. (Fehler 3024)", "Error 3024: "},
        {"kein Workspace", [&] { flavo.Setzen("WynWorkspace", Variant(ComPtr<IUnknown>())); }, "(Fehler 91)",
         "Error 91: "},
        {"TempDoc fehlt", [&] { db->Execute("DROP TABLE TempDoc"); }, "'TempDoc' wurde nicht gefunden", "Error 3078: "},
        {"beschädigt",
         [&] {
             // Random bytes over every page but the first: the schema reads, the tables do not.
             db->Close();
             // Leaves the first 4096 bytes untouched and overwrites every later byte with a
             // computed pattern.
             const auto größe = std::filesystem::file_size(pfad);
             std::fstream datei(pfad, std::ios::in | std::ios::out | std::ios::binary);
             datei.seekp(4096);
             for (auto i = 4096u; i < größe; ++i) datei.put(static_cast<char>((i * 7919 + 13) & 0xFF));
         },
         "oder die Datei ist beschädigt. (Fehler 3049)\nDatenbank: database disk image is malformed", "Error 3049: "},
        {"abgeschnitten",
         [&] {
             db->Close();
             // Cuts the file back to its first 4096 bytes, so the tables it points to are gone.
             std::filesystem::resize_file(pfad, 4096);
         },
         "(Fehler 3049)", "Error 3049: "},
        {"Rechnungszeile ohne Datensatz",
         [&] { rechnung = db->OpenRecordset("SELECT * FROM Rechnung WHERE 0", dao::dbOpenDynaset); },
         "Kein aktueller Datensatz. (Fehler 3021)", "Error 3021: "},
    };
    for (const auto& f : fälle) {
        // Each case needs a fresh database, component and counters, so SetUp runs again here and
        // TearDown closes the case at the end of the loop.
        SetUp();
        // Each case checks the log on its own, so the file from the previous case is removed
        // first.
        std::filesystem::remove(ProtokollDatei());
        f.stören();
        // Runs after stören so the 77s are in place when Show runs. The checks on
        // Mehrwertsteuersatz and AbschlagProzent then show that no member was written.
        Vorbelegen();
        // Cleared so that the check below shows a failing Show does not store the recordset passed
        // in.
        Sitzung().Rechnung = nullptr;
        std::vector<std::string> meldungen;
        // Records the text and clicks OK, so the modal box does not block the test.
        ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
            meldungen.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        Show(2, rechnung, 99);
        ui::SetzeMeldungsBeobachter({});
        EXPECT_EQ(gezeigt[2], 0) << f.name;
        ASSERT_EQ(meldungen.size(), 1u) << f.name;
        EXPECT_NE(meldungen[0].find("Das Formular wird nicht geöffnet."), std::string::npos) << meldungen[0];
        EXPECT_NE(meldungen[0].find(f.ursache), std::string::npos) << f.name << ": " << meldungen[0];
        EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, 77) << f.name;
        EXPECT_EQ(Sitzung().Vorgaben.AbschlagProzent, 77) << f.name;
        EXPECT_FALSE(Sitzung().Rechnung) << f.name;
        auto log = Log();
        if (f.ersterFehler) {
            ASSERT_EQ(log.size(), 1u) << f.name;
            EXPECT_NE(log[0].find(f.ersterFehler), std::string::npos) << f.name << ": " << log[0];
        } else {
            EXPECT_TRUE(log.empty()) << f.name;
        }
        TearDown();
    }
}

// Another program holds the database's write lock past the wait: Show gives up after the wait
// and says the database is locked; once the lock is gone the form opens.
TEST_F(ShowTest, GesperrteDatenbank) {
    // A second connection through the same workspace. BEGIN EXCLUSIVE keeps the write lock until
    // the COMMIT below.
    auto andere = ws->OpenDatabase(pfad.string());
    andere->Execute("BEGIN EXCLUSIVE");
    std::vector<std::string> meldungen;
    ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
        meldungen.push_back(box.text().toStdString());
        box.button(QMessageBox::Ok)->click();
    });
    // The 77 that is checked after the failed Show shows the lock stopped the settings from being
    // read.
    Vorbelegen();
    Show(0, rechnung);
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find("gesperrt. (Fehler 3218)\nDatenbank: database is locked"), std::string::npos)
        << meldungen[0];
    EXPECT_EQ(gezeigt[0], 0);
    EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, 77);

    // Releases the lock. The next Show reads 16, opens form 0 and shows no further message.
    andere->Execute("COMMIT");
    Show(0, rechnung);
    ui::SetzeMeldungsBeobachter({});
    EXPECT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(gezeigt[0], 1);
    EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, 16);
}

TEST_F(ShowTest, IndexOhneFormular) {
    // Neither 4 nor -1 has a registered form. Show still reads the settings and stores the handle:
    // 1004 for index 4, 999 for index -1.
    for (int16_t index : {int16_t{4}, int16_t{-1}}) {
        Sitzung().Rechnung = nullptr;
        Sitzung().Vorgaben.Mehrwertsteuersatz = 0;
        Show(index, rechnung, 1000 + index);
        EXPECT_EQ(Sitzung().Rechnung.get(), rechnung.get()) << index;
        EXPECT_EQ(Sitzung().hWndMDI, 1000 + index) << index;
        EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, 16) << index;
    }
    // The opened-form counters stay at zero, and nothing is logged for the missing form.
    EXPECT_EQ(gezeigt, (std::array<int, 4>{}));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ShowTest, OhneRechnung) {
    Show(3, rechnung);
    // A Show without a recordset stores null over the one stored by the first call, yet form 3
    // still opens, for a count of two.
    Show(3);
    EXPECT_FALSE(Sitzung().Rechnung);
    EXPECT_EQ(gezeigt[3], 2);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ShowTest, FormularFehlerNachDenVorgaben) {
    // Replaces form 1 with one that throws. The error is logged once under Rechnung.Show, at a
    // line other than the read failure's 400.
    RegistriereFormular(1, [] { throw Laufzeitfehler(fehler::ObjektNichtFestgelegt); });
    Show(1, rechnung);
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Zeile: 101\r\nOrt  : Rechnung.Show"), std::string::npos);
    // The recordset and the settings were stored before the form ran, so they stay after it fails.
    EXPECT_EQ(Sitzung().Rechnung.get(), rechnung.get());
    EXPECT_EQ(Sitzung().Vorgaben.Mehrwertsteuersatz, 16);
}

/*
 * Tests the DAO-style database layer on SQLite files. Each test builds a database with
 * NeueDatenbank, opens recordsets by table name or by SQL, and checks values, types, navigation,
 * editing and error numbers. Every failure is checked twice. FehlerVon returns the number a
 * callable raised, and the engine's Errors list must end with that same number. When SQLite itself
 * failed, its own entry comes first in that list. All tests go through the engine singleton and
 * workspace 0, and each NeueDatenbank call empties the file t.sqlite in the scratch directory
 * before the schema runs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/dao/Dao.h"
#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::dao;

namespace {

// A new database file (an empty file is an empty SQLite database) with the given schema.
ComPtr<Database> NeueDatenbank(const std::string& schema, std::filesystem::path* pfad = nullptr) {
    // The same file name is used on every call, so a later call empties a database an earlier call
    // filled, as the loop in UpdateNachFremderAenderungSchreibtNichts relies on.
    auto p = test::Scratch() / "t.sqlite";
    std::ofstream(p).close();
    if (pfad) *pfad = p;
    // Opens the file through workspace 0 of the engine singleton; `schema` may hold several
    // statements separated by semicolons.
    auto db = DBEngine::Instance().Workspaces(0)->OpenDatabase(p.string());
    db->Execute(schema);
    return db;
}

// A pointer to test::Fehlernummer: FehlerVon(callable) yields the engine number the callable
// raised, compared below against dao::fehler constants.
constexpr auto FehlerVon = &test::Fehlernummer;

// Row 1 fills every column, row 2 leaves all but the key and Rechnungsart NULL, and row 3 holds
// edge values: zero in YESNO, a time of day, an empty text and a whole number in a DOUBLE column.
const char* kSchema = R"(
CREATE TABLE Rechnung (ID_Rechnungsnummer INTEGER PRIMARY KEY, Rechnungsart SMALLINT, Brutto DOUBLE,
  Netto CURRENCY, Bezahlt YESNO, Datum DATETIME, Text TEXT, Anteil SINGLE);
INSERT INTO Rechnung VALUES (1, 4, 116.5, 100, 1, '2026-03-01', 'eins', 0.5);
INSERT INTO Rechnung VALUES (2, 5, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Rechnung VALUES (3, 7, 12, 3, 0, '2026-03-01 14:05:00', '', 1);
)";

}  // namespace

// Each declared column type must map to its own Variant kind and DAO type. For example, SMALLINT
// gives an int16_t and dbInteger, CURRENCY reads as the double 100.0, and SINGLE gives a float.
TEST(Dao, WerteNachDeklariertemTyp) {
    auto db = NeueDatenbank(kSchema);
    auto rs = db->OpenRecordset("SELECT * FROM Rechnung ORDER BY ID_Rechnungsnummer");
    struct Fall {
        const char* feld;
        Variant erwartet;
        int16_t typ;
    };
    const Fall erste[] = {
        {"ID_Rechnungsnummer", Variant(int32_t{1}), dbLong},
        {"Rechnungsart", Variant(int16_t{4}), dbInteger},
        {"Brutto", Variant(116.5), dbDouble},
        {"Netto", Variant(100.0), dbCurrency},
        {"Bezahlt", Variant(true), dbBoolean},
        {"Datum", Variant(DatumAus(2026, 3, 1)), dbDate},
        {"Text", Variant("eins"), dbText},
        {"Anteil", Variant(0.5f), dbSingle},
    };
    for (const auto& f : erste) {
        // Streaming the field name makes a failing case name its column.
        EXPECT_EQ(rs->Fields(f.feld).Value(), f.erwartet) << f.feld;
        EXPECT_EQ(rs->Fields(f.feld).Type(), f.typ) << f.feld;
    }
    // Row 2: NULL stays Null for every type instead of turning into 0, false or "".
    rs->MoveNext();
    for (const char* feld : {"Brutto", "Netto", "Bezahlt", "Datum", "Text", "Anteil"})
        EXPECT_TRUE(rs->Fields(feld).Value().IstNull()) << feld;
    // Row 3: 0 in YESNO reads as false, the time 14:05 survives, '' stays an empty string, and the
    // integer 12 stored in a DOUBLE column reads as 12.0.
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("bezahlt").Value(), Variant(false));  // names are case-insensitive
    EXPECT_EQ(rs->Fields("Datum").Value(), Variant(DatumAus(2026, 3, 1, 14, 5, 0)));
    EXPECT_EQ(rs->Fields("Text").Value(), Variant(""));
    EXPECT_EQ(rs->Fields("Brutto").Value(), Variant(12.0));
}

TEST(Dao, NavigationBofEof) {
    auto db = NeueDatenbank(kSchema);
    // The parameter 99 matches no row, so the dynaset opens with BOF and EOF both true.
    auto leer = db->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = ?", Parameter{int32_t{99}},
                                  dbOpenDynaset);
    EXPECT_TRUE(leer->BOF());
    EXPECT_TRUE(leer->EOF_());
    // Names are known without a row; values are not.
    EXPECT_EQ(FehlerVon([&] { leer->Fields("Brutto").Value(); }), dao::fehler::KeinAktuellerDatensatz);

    // A forward-only set is walked with EOF_ and MoveNext. Stepping past the end raises
    // KeinAktuellerDatensatz, and going back with MoveFirst raises NichtUnterstützt.
    auto rs = db->OpenRecordset("SELECT ID_Rechnungsnummer FROM Rechnung ORDER BY 1", dbOpenForwardOnly);
    std::vector<int32_t> ids;
    for (; !rs->EOF_(); rs->MoveNext()) ids.push_back(CLng(rs->Fields(0).Value()));
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(FehlerVon([&] { rs->MoveNext(); }), dao::fehler::KeinAktuellerDatensatz);
    EXPECT_EQ(FehlerVon([&] { rs->MoveFirst(); }), dao::fehler::NichtUnterstützt);

    // A bare table name with no type argument opens a table-type recordset, which can move in both
    // directions.
    auto tab = db->OpenRecordset("Rechnung");
    EXPECT_EQ(tab->Type(), dbOpenTable);
    tab->MoveLast();
    tab->MoveFirst();
    EXPECT_FALSE(tab->BOF());
}

// Each case pairs a failing call with its engine number. The loop checks both the raised number
// and the last entry in Errors.
TEST(Dao, FehlerNummernUndErrors) {
    auto db = NeueDatenbank(kSchema);
    auto dir = test::Scratch();
    // The text is long enough to be read as a file header, so the open fails on format
    // (NichtErkennbaresFormat) rather than on size.
    std::ofstream(dir / "kein.sqlite") << "Das ist keine Datenbank, sondern Text, der lang genug ist, um als Kopf gelesen zu werden.......";
    auto ws = DBEngine::Instance().Workspaces(0);
    // These sets are opened before the case table so the lambdas capture live objects: a read-only
    // snapshot, a set made empty by WHERE 0, and a default set positioned on row 1.
    auto snap = db->OpenRecordset("SELECT * FROM Rechnung", dbOpenSnapshot);
    auto leer = db->OpenRecordset("SELECT * FROM Rechnung WHERE 0");
    auto rs = db->OpenRecordset("SELECT * FROM Rechnung");
    struct Fall {
        const char* name;
        std::function<void()> f;
        int32_t nummer;
    } const fälle[] = {
        {"fehlende Datei", [&] { ws->OpenDatabase((dir / "fehlt.sqlite").string()); }, dao::fehler::DateiNichtGefunden},
        {"leerer Pfad", [&] { ws->OpenDatabase(""); }, dao::fehler::UngültigerPfad},
        {"Ordner", [&] { ws->OpenDatabase(dir.string()); }, dao::fehler::UngültigerPfad},
        {"keine Datenbank", [&] { ws->OpenDatabase((dir / "kein.sqlite").string()); }, dao::fehler::NichtErkennbaresFormat},
        {"Tabelle fehlt (Name)", [&] { db->OpenRecordset("Termine"); }, dao::fehler::TabelleFehlt},
        {"Tabelle fehlt (SQL)", [&] { db->OpenRecordset("SELECT * FROM Termine WHERE 1"); }, dao::fehler::TabelleFehlt},
        {"Spalte fehlt (SQL)", [&] { db->OpenRecordset("SELECT Gibtsnicht FROM Rechnung"); }, dao::fehler::ZuWenigeParameter},
        {"Syntax", [&] { db->OpenRecordset("SELECT * FROM Rechnung WHERE"); }, dao::fehler::Syntaxfehler},
        {"Parameter fehlt", [&] { db->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = ?"); }, dao::fehler::ZuWenigeParameter},
        {"Tabellentyp auf SQL", [&] { db->OpenRecordset("SELECT * FROM Rechnung", dbOpenTable); }, dao::fehler::UngültigeOperation},
        {"Feld fehlt", [&] { rs->Fields("Gibtsnicht"); }, dao::fehler::ElementFehlt},
        {"Edit ohne Datensatz", [&] { leer->Edit(); }, dao::fehler::KeinAktuellerDatensatz},
        {"Edit auf Snapshot", [&] { snap->Edit(); }, dao::fehler::Schreibgeschützt},
        {"Update ohne Edit", [&] { rs->Update(); }, dao::fehler::UpdateOhneEdit},
        {"Feld setzen ohne Edit", [&] { rs->Fields("Brutto") = Variant(1.0); }, dao::fehler::UpdateOhneEdit},
        {"Wert passt nicht", [&] { rs->Edit(); rs->Fields("Rechnungsart") = Variant("abc"); }, dao::fehler::Datentypkonvertierung},
        {"Workspace 1", [&] { DBEngine::Instance().Workspaces(1); }, dao::fehler::ElementFehlt},
    };
    for (const auto& f : fälle) {
        EXPECT_EQ(FehlerVon(f.f), f.nummer) << f.name;
        const ErrorList& errors = DBEngine::Instance().Errors();
        ASSERT_GE(errors.Count(), 1) << f.name;
        // The check uses the last entry, because for SQLite-sourced failures SQLite's own entry is
        // placed ahead of the engine's.
        EXPECT_EQ(errors.Item(errors.Count() - 1).Number, f.nummer) << f.name;
    }

    // A failure SQLite has no engine number for is 3146, with SQLite's own error first in Errors.
    EXPECT_EQ(FehlerVon([&] { db->Execute("INSERT INTO Rechnung (ID_Rechnungsnummer) VALUES (1)"); }),
              dao::fehler::OdbcFehler);
    // A duplicate primary key 1 leaves exactly two entries: SQLite's UNIQUE message, then 3146.
    const ErrorList& errors = DBEngine::Instance().Errors();
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors(0).Source, "SQLite");
    EXPECT_NE(errors(0).Description.find("UNIQUE"), std::string::npos);
    EXPECT_EQ(errors(1).Number, dao::fehler::OdbcFehler);
}

// Values are bound, not pasted into the SQL. The quote-laden strings match nothing and the table
// still has 3 rows afterwards. "" matches only row 3, and Null matches no row because `Text =
// NULL` is never true in SQL.
TEST(Dao, ParameterWerdenGebunden) {
    auto db = NeueDatenbank(kSchema);
    struct Fall {
        Variant wert;
        int32_t zeilen;
    } const fälle[] = {
        {Variant("eins"), 1},
        {Variant("eins' OR '1'='1"), 0},
        {Variant("x'; DROP TABLE Rechnung; --"), 0},
        {Variant(""), 1},
        {Variant::Null(), 0},
    };
    for (const auto& f : fälle) {
        auto rs = db->OpenRecordset("SELECT * FROM Rechnung WHERE Text = ?", Parameter{f.wert});
        EXPECT_EQ(rs->RecordCount(), f.zeilen) << CStr(f.wert.IstNull() ? Variant("Null") : f.wert);
    }
    EXPECT_EQ(db->OpenRecordset("Rechnung")->RecordCount(), 3);
    // Parameters bind in order. Only row 3 has both Datum on or after 1 March and Rechnungsart 7;
    // row 1 has Rechnungsart 4.
    auto rs = db->OpenRecordset("SELECT * FROM Rechnung WHERE Datum >= ? AND Rechnungsart = ?",
                                Parameter{Variant(DatumAus(2026, 3, 1)), Variant(int16_t{7})});
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST(Dao, EditUpdateSchreibtDieZeile) {
    auto db = NeueDatenbank(kSchema);
    auto rs = db->OpenRecordset("SELECT * FROM Rechnung WHERE Rechnungsart = ?", Parameter{int16_t{4}}, dbOpenDynaset);
    rs->Edit();
    rs->Fields("Brutto") = Variant(-23200.000000000004);
    rs->Fields("Rechnungsart") = Variant(int16_t{5});
    rs->Fields("Bezahlt") = Variant(false);
    rs->Fields("Datum") = Variant(DatumAus(2026, 12, 16));
    // Before Update, a field already reads the pending value.
    EXPECT_EQ(rs->Fields("Brutto").Value(), Variant(-23200.000000000004));
    rs->Update();
    // After Update the set is out of edit mode (0) and still on the written row, even though
    // Rechnungsart 5 no longer matches the WHERE.
    EXPECT_EQ(rs->EditMode(), 0);
    EXPECT_EQ(rs->Fields("Rechnungsart").Value(), Variant(int16_t{5}));

    auto neu = db->OpenRecordset("SELECT * FROM Rechnung ORDER BY ID_Rechnungsnummer");
    EXPECT_EQ(neu->Fields("Brutto").Value(), Variant(-23200.000000000004));  // a double, not rounded
    EXPECT_EQ(neu->Fields("Rechnungsart").Value(), Variant(int16_t{5}));
    EXPECT_EQ(neu->Fields("Bezahlt").Value(), Variant(false));
    EXPECT_EQ(neu->Fields("Datum").Value(), Variant(DatumAus(2026, 12, 16)));
    EXPECT_EQ(neu->Fields("Text").Value(), Variant("eins"));
    neu->MoveNext();
    EXPECT_TRUE(neu->Fields("Brutto").Value().IstNull());  // the other rows are untouched

    // A second edit of the same row works from the values written.
    rs->Edit();
    // The second Edit starts from the values written by the first Update, so only Text changes.
    rs->Fields("Text") = Variant("zwei");
    rs->Update();
    EXPECT_EQ(db->OpenRecordset("SELECT Text FROM Rechnung WHERE ID_Rechnungsnummer = 1")->Fields(0).Value(),
              Variant("zwei"));
}

// A table without a primary key: the written row is located through SQLite's rowid, which is not
// exposed as a field.
TEST(Dao, TabelleOhneSchlüsselUeberRowid) {
    auto db = NeueDatenbank("CREATE TABLE Version (AbstandZahlungsziel SINGLE, Zahlungsziel TEXT);"
                            "INSERT INTO Version VALUES (25.5, 'zahlbar bis <14>');"
                            "INSERT INTO Version VALUES (1, 'zweite');");
    // Opened with 0 as the type and dbDenyRead as the options; the test only requires that this
    // opens and can be edited.
    auto rs = db->OpenRecordset("Version", 0, dbDenyRead);
    rs->MoveFirst();
    EXPECT_EQ(rs->FieldCount(), 2);  // the row id stays hidden
    rs->MoveNext();
    rs->Edit();
    rs->Fields("Zahlungsziel") = Variant("geändert");
    rs->Update();
    // Ordering by rowid shows that Update changed only the current (second) row.
    auto neu = db->OpenRecordset("SELECT Zahlungsziel FROM Version ORDER BY rowid");
    EXPECT_EQ(neu->Fields(0).Value(), Variant("zahlbar bis <14>"));
    neu->MoveNext();
    EXPECT_EQ(neu->Fields(0).Value(), Variant("geändert"));
}

// A second connection deletes or changes row 1 before Edit. Update must then raise the matching
// number, write nothing and stay in edit mode (EditMode 1).
TEST(Dao, UpdateNachFremderAenderungSchreibtNichts) {
    struct Fall {
        const char* name;
        const char* dazwischen;
        int32_t nummer;
        int32_t zeilen;       // rows left in the table
        const char* brutto;   // Brutto of row 1 afterwards, as text
    } const fälle[] = {
        {"gelöscht", "DELETE FROM Rechnung WHERE ID_Rechnungsnummer = 1", dao::fehler::DatensatzGelöscht, 2, nullptr},
        {"geändert", "UPDATE Rechnung SET Brutto = 7 WHERE ID_Rechnungsnummer = 1", dao::fehler::DatenGeändert, 3, "7"},
    };
    for (const auto& f : fälle) {
        std::filesystem::path pfad;
        // Each case gets a fresh database and its path, so `andere` can open the same file as a
        // separate connection.
        auto db = NeueDatenbank(kSchema, &pfad);
        auto rs = db->OpenRecordset("SELECT * FROM Rechnung WHERE ID_Rechnungsnummer = 1", dbOpenDynaset);
        // Behind the recordset's back, through a connection of its own.
        auto andere = DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
        andere->Execute(f.dazwischen);
        rs->Edit();
        rs->Fields("Brutto") = Variant(1.0);
        rs->Fields("Text") = Variant("neu");
        EXPECT_EQ(FehlerVon([&] { rs->Update(); }), f.nummer) << f.name;
        EXPECT_EQ(rs->EditMode(), 1) << f.name;
        auto alle = andere->OpenRecordset("SELECT * FROM Rechnung ORDER BY ID_Rechnungsnummer");
        EXPECT_EQ(alle->RecordCount(), f.zeilen) << f.name;
        auto eins = andere->OpenRecordset("SELECT Brutto, Text FROM Rechnung WHERE ID_Rechnungsnummer = 1");
        // A null `brutto` marks the delete case, in which row 1 must be gone.
        if (f.brutto) {
            EXPECT_EQ(CStr(eins->Fields("Brutto").Value()), f.brutto) << f.name;
            EXPECT_EQ(eins->Fields("Text").Value(), Variant("eins")) << f.name;
        } else {
            EXPECT_TRUE(eins->EOF_()) << f.name;
        }
        // CancelUpdate ends edit mode before Requery reads the row again.
        rs->CancelUpdate();
        // Read afresh, the set sees the row as it is now and can write it.
        rs->Requery();
        // In the change case, the requeried set shows Brutto 7 and a new edit now succeeds.
        if (f.brutto) {
            EXPECT_EQ(CStr(rs->Fields("Brutto").Value()), f.brutto) << f.name;
            rs->Edit();
            rs->Fields("Brutto") = Variant(1.0);
            rs->Update();
            EXPECT_EQ(CStr(andere->OpenRecordset("SELECT Brutto FROM Rechnung WHERE ID_Rechnungsnummer = 1")->Fields(0).Value()), "1");
        } else {
            EXPECT_TRUE(rs->EOF_()) << f.name;
        }
    }
}

// Objects travel in Variants as ComPtr<IUnknown>. Abfragen<T> yields a typed pointer only for the
// matching interface and an empty one otherwise, including for nullptr.
TEST(Dao, ObjekteUeberVariantsUndSchliessen) {
    auto db = NeueDatenbank(kSchema);
    Variant v(ComPtr<IUnknown>(db.get()));
    EXPECT_EQ(Abfragen<Database>(v.Objekt()).get(), db.get());
    EXPECT_FALSE(Abfragen<Recordset>(v.Objekt()));
    EXPECT_FALSE(Abfragen<Workspace>(v.Objekt()));

    // A recordset outlives the reference to its database.
    auto rs = db->OpenRecordset("SELECT * FROM Rechnung");
    auto zweites = db->OpenRecordset("SELECT * FROM Rechnung");
    Variant rv(ComPtr<IUnknown>(rs.get()));
    // The test drops both references to the database; the recordset held in `rv` must still read
    // row 1.
    db = nullptr;
    v = Variant();
    EXPECT_EQ(Abfragen<Recordset>(rv.Objekt())->Fields("Text").Value(), Variant("eins"));

    // Close invalidates only this set: later calls on it raise ObjektUngültig, while `zweites` on
    // the same database still works.
    rs->Close();
    EXPECT_EQ(FehlerVon([&] { rs->EOF_(); }), dao::fehler::ObjektUngültig);
    auto db2 = Abfragen<Database>(nullptr);
    EXPECT_FALSE(db2);
    EXPECT_FALSE(zweites->EOF_());
}

// What a user meets around a database (another program's lock, a damaged, full, removed or
// read-only file) is raised with a number and text of its own, never as the catch-all 3146, so
// a message can say what happened; SQLite's own words stay first in Errors.
TEST(Dao, ZustaendeDerDateiHabenEigeneNummern) {
    std::filesystem::path pfad;
    auto ws = DBEngine::Instance().Workspaces(0);
    // Builds a fresh database with rows 10 to 400, each with a 200-character Text, and stores its
    // path in `pfad` for the cases below.
    auto neu = [&] {
        auto db = NeueDatenbank(kSchema, &pfad);
        // Enough rows for several pages, so damage can hit a table without hitting the schema.
        db->Execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                    "INSERT INTO Rechnung (ID_Rechnungsnummer, Text) SELECT i, printf('%.200c', 'x') FROM n");
        return db;
    };
    // A write that touches every row, so it fails on any of the file states tested.
    auto schreiben = [](const ComPtr<Database>& db) { db->Execute("UPDATE Rechnung SET Brutto = 1"); };
    struct Fall {
        const char* name;
        std::function<void()> f;
        int32_t nummer;
        const char* text;
    } const fälle[] = {
        {"gesperrt",
         [&] {
             auto db = neu();
             auto andere = ws->OpenDatabase(pfad.string());
             // The other connection holds an exclusive transaction, so the write through `db` must
             // fail with Gesperrt.
             andere->Execute("BEGIN EXCLUSIVE");
             schreiben(db);
         },
         dao::fehler::Gesperrt, "Aktualisieren nicht möglich; gesperrt."},
        {"Datenträger voll",
         [&] {
             auto db = neu();
             // Limits the file to one page, so inserting a 20000-character text cannot fit.
             db->Execute("PRAGMA max_page_count = 1");
             db->Execute("INSERT INTO Rechnung (Text) VALUES (printf('%.20000c', 'x'))");
         },
         dao::fehler::DatenträgerVoll, "Nicht genügend Speicherplatz auf dem Datenträger."},
        {"beschädigt",
         [&] {
             // The database is closed first so the file is complete and no longer held open while
             // its middle is overwritten.
             neu()->Close();
             const auto größe = std::filesystem::file_size(pfad);
             std::fstream datei(pfad, std::ios::in | std::ios::out | std::ios::binary);
             datei.seekp(static_cast<std::streamoff>(größe / 2));
             // Writes 8192 bytes of a fixed pattern over the middle of the file.
             for (int i = 0; i < 8192; ++i) datei.put(static_cast<char>((i * 7919 + 13) & 0xFF));
             datei.close();
             // Opening alone may succeed; the query reads every row's Text, so the damaged pages
             // are visited.
             ws->OpenDatabase(pfad.string())->OpenRecordset("SELECT count(*), sum(length(Text)) FROM Rechnung");
         },
         dao::fehler::Beschädigt, "oder die Datei ist beschädigt."},
        {"abgeschnitten",
         [&] {
             neu()->Close();
             // Cuts the file to a third of its size, leaving pages the schema still refers to
             // missing.
             std::filesystem::resize_file(pfad, std::filesystem::file_size(pfad) / 3);
             ws->OpenDatabase(pfad.string())->OpenRecordset("SELECT count(*), sum(length(Text)) FROM Rechnung");
         },
         dao::fehler::Beschädigt, "oder die Datei ist beschädigt."},
        {"entfernt, während sie offen ist",
         [&] {
             auto db = neu();
             // The file is removed while `db` still has it open; the next write must report
             // DateiNichtGefunden.
             std::filesystem::remove(pfad);
             schreiben(db);
         },
         dao::fehler::DateiNichtGefunden, "nicht gefunden."},
        {"schreibgeschützt geöffnet",
         [&] {
             neu()->Close();
             // The third OpenDatabase argument, Variant(true), opens the file read-only, so the
             // write raises Schreibgeschützt.
             schreiben(ws->OpenDatabase(pfad.string(), {}, Variant(true)));
         },
         dao::fehler::Schreibgeschützt, "schreibgeschützt."},
    };
    // If a case raises nothing, `nummer` stays 0 and the first EXPECT fails. Each case must also
    // leave exactly two Errors entries, SQLite's first.
    for (const auto& f : fälle) {
        int32_t nummer = 0;
        std::string text;
        try {
            f.f();
        } catch (const Laufzeitfehler& e) {
            nummer = e.Nummer();
            text = e.Beschreibung();
        }
        EXPECT_EQ(nummer, f.nummer) << f.name << ": " << text;
        EXPECT_NE(text.find(f.text), std::string::npos) << f.name << ": " << text;
        const ErrorList& errors = DBEngine::Instance().Errors();
        ASSERT_EQ(errors.Count(), 2) << f.name;
        EXPECT_EQ(errors(0).Source, "SQLite") << f.name;
        EXPECT_EQ(errors(1).Number, f.nummer) << f.name;
    }
}

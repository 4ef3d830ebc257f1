/*
 * Times the component's Show against a settings database of 1 or 1000 users, and the bare query
 * and field reads behind it. Datenbank builds a fresh SQLite file from the example schema with one
 * TempDoc row per user ID from 1 to zeilen, and sends the error log to the same folder. Each
 * benchmark calls it first, because both the session and the direct reads open that file.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "component/Flavo.h"
#include "component/sitzung/SitzungsDaten.h"
#include "platform/dao/Dao.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"

using namespace flavo;

namespace {

// A database with the example schema and one TempDoc row among `zeilen` users.
std::filesystem::path Datenbank(int zeilen) {
    auto ordner = std::filesystem::temp_directory_path() / ("flavo-bench-" + std::to_string(zeilen));
    std::filesystem::create_directories(ordner);
    auto pfad = ordner / "Rechnung.sqlite";
    // The file is removed and recreated empty, so a rerun of the same size never finds the rows of
    // an earlier run.
    std::filesystem::remove(pfad);
    std::ofstream(pfad).close();
    std::ifstream in(std::filesystem::path(FLAVO_SOURCE_DIR) / "examples" / "datenbank" / "schema.sql");
    std::stringstream schema;
    schema << in.rdbuf();
    auto db = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
    db->Execute(schema.str());
    db->Execute("BEGIN");
    for (int i = 1; i <= zeilen; ++i)
        db->Execute("INSERT INTO TempDoc (ID_Benutzer, ID_Auftragsnummer, MeßtruppZusammenfassen, ID_Lieferschein, "
                    "AbschlagAbsolut, AbschlagProzent, Zahlungsziel, Mehrwertsteuersatz, Preisgruppe1, Preisgruppe2, "
                    "Preisgruppe3, Preisgruppe4, Mehrwertsteuer, MwStErmäßigt, Rabatt) "
                    "VALUES (?, 1001, 1, 55, 250.5, 30, 1, 160, 1, 2, 3, 4, 190, 75, 3)",
                    dao::Parameter{Variant(int32_t{i})});
    db->Execute("COMMIT");
    SetzeProtokollOrdner(ordner);
    return pfad;
}

// Show with an index that opens no form: exactly its database part.
void BM_ShowDatenbankteil(benchmark::State& state) {
    auto pfad = Datenbank(static_cast<int>(state.range(0)));
    SitzungsDaten& s = Sitzung();
    s.WynWorkspace = dao::DBEngine::Instance().Workspaces(0);
    s.DatenbankPfad = pfad.string();
    // The user is the last row inserted: with Arg(1000) the query must find ID 1000 among 1000
    // rows.
    s.ID_Benutzer = static_cast<int32_t>(state.range(0));
    ComPtr<Flavo> flavo(new Flavo());
    for (auto _ : state) {
        flavo->Show(4, {}, 0);
        benchmark::DoNotOptimize(s.Vorgaben.Mehrwertsteuersatz);
    }
    // The check runs after the loop, so a Show that read no settings marks the run as an error
    // instead of reporting its time.
    if (s.Vorgaben.Mehrwertsteuersatz != 16) state.SkipWithError("settings not read");
}
BENCHMARK(BM_ShowDatenbankteil)->Arg(1)->Arg(1000);

// The same reads on an open database: the query and the fourteen field reads alone.
void BM_AbfrageUndVierzehnFelder(benchmark::State& state) {
    auto pfad = Datenbank(1);
    auto db = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(pfad.string());
    const char* felder[] = {"ID_Auftragsnummer", "MeßtruppZusammenfassen", "ID_Lieferschein", "AbschlagAbsolut",
                            "AbschlagProzent",   "Zahlungsziel",           "Mehrwertsteuersatz", "Preisgruppe1",
                            "Preisgruppe2",      "Preisgruppe3",           "Preisgruppe4",       "Mehrwertsteuer",
                            "MwStErmäßigt",      "Rabatt"};
    for (auto _ : state) {
        // A fresh recordset each iteration, so the timing includes the query as well as the reads.
        auto rs = db->OpenRecordset("SELECT * FROM TempDoc WHERE ID_Benutzer = ?", dao::Parameter{Variant(int32_t{1})});
        for (const char* f : felder) benchmark::DoNotOptimize(ZahlDatensatzLesen(rs->Fields(f)));
    }
}
BENCHMARK(BM_AbfrageUndVierzehnFelder);

}  // namespace

BENCHMARK_MAIN();

// The workbook layer: workbooks made by the office suites, workbooks written by libxlsxwriter,
// damaged files and the objects' life cycle.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "Kennwortschreiber.h"
#include "Mappenschreiber.h"
#include "platform/excel/Excel.h"
#include "runtime/Datum.h"
#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using excel::Application;

namespace {

// Opens through the process-wide application, so the workbook joins its Workbooks collection and
// is the one the application-level Worksheets looks in next. ExcelTest::TearDown closes whatever a
// test leaves open, so callers may skip Close.
ComPtr<excel::Workbook> Öffnen(const std::filesystem::path& p) {
    return Application::Global()->Workbooks().Open(p.string());
}

// Runs f and returns the Nummer of a Laufzeitfehler it throws, or 0 when f returns normally. Any
// other exception passes through. The description goes into *text only when an error was caught
// and text is given, so after a success the caller's text keeps its earlier content.
int32_t FehlerVon(const std::function<void()>& f, std::string* text = nullptr) {
    try {
        f();
    } catch (const Laufzeitfehler& e) {
        if (text) *text = e.Beschreibung();
        return e.Nummer();
    }
    return 0;
}

// What a test expects of a cell: a value, or an error value (which reads as 13).
struct Erwartet {
    // 1-based, as Cells takes them.
    int32_t zeile, spalte;
    Variant wert;
    // When true, wert is not looked at; reading the cell must throw error 13 instead of returning
    // a value.
    bool fehlerwert = false;
};

// Each expected cell is checked under its own trace. A cell holding an error value is checked by
// the number its Value throws; every other cell is checked first by type, then by value. ASSERT_EQ
// on the type returns from this helper, so the first type mismatch leaves the rest of the list
// unchecked. Dates compare within 1e-9 of a day, about 86 microseconds, so a serial built with
// DatumAus matches one read from a file despite rounding in the last digits.
void PrüfeZellen(const ComPtr<excel::Worksheet>& blatt, const std::vector<Erwartet>& zellen, const std::string& wo) {
    for (const auto& e : zellen) {
        SCOPED_TRACE(wo + " (" + std::to_string(e.zeile) + "," + std::to_string(e.spalte) + ")");
        if (e.fehlerwert) {
            EXPECT_EQ(FehlerVon([&] { blatt->Cells(e.zeile, e.spalte).Value(); }), 13);
            continue;
        }
        Variant v = blatt->Cells(e.zeile, e.spalte).Value();
        ASSERT_EQ(v.Typ(), e.wert.Typ());
        if (v.Typ() == VarTyp::Date)
            EXPECT_NEAR(CDate(v).Wert, CDate(e.wert).Wert, 1e-9);
        else
            EXPECT_EQ(v, e.wert);
    }
}

// Fixture for every test here: the application is global, so a test's open workbooks would
// otherwise leak into the next one.
class ExcelTest : public ::testing::Test {
protected:
    // Item(1) is taken on each pass because the indexes shift once a workbook is gone. Close must
    // take the workbook out of the collection, or this loop would not end.
    void TearDown() override {
        // The application is the process's: leave no workbook open for the next test.
        auto& mappen = Application::Global()->Workbooks();
        while (mappen.Count() > 0) mappen.Item(1)->Close();
    }
};

// ---- workbooks made by Excel and LibreOffice ----

struct Fremd {
    // File name under the fixtures' foreign-workbooks folder. The opened workbook's Name must
    // equal it.
    const char* datei;
    // The name ActiveSheet must return, which is also the sheet the cells are read from unless
    // blatt is set.
    const char* aktiv;
    std::vector<Erwartet> zellen;
    const char* blatt = nullptr;  // the sheet the cells are on; the active one when not given
};

// Each case opens a fixture and checks three things: the workbook's name, the active tab and that
// the tab is a worksheet. It then reads the expected cells by the sheet's name through the
// application. The workbook is closed before the next case, so the application's active workbook
// is always the one just opened.
TEST_F(ExcelTest, FremdeMappenGebenIhreWerte) {
    FLAVO_BRAUCHT_FIXTURES();
    // A default Variant is Empty; used for cells that must read as nothing.
    const Variant leer;
    const Datum neujahr = DatumAus(2021, 1, 1), zweiter = DatumAus(2021, 1, 2);
    // The same expectations serve any_sheets.xlsx and any_sheets.xls, so both formats must give
    // identical values and the same empty cells.
    const std::vector<Erwartet> anySheets{{1, 1, 1.0}, {1, 2, 2.0}, {2, 1, 3.0}, {3, 2, 6.0}, {4, 1, leer},
                                          {5, 1, "This workbook contains 4 sheets: Visible, Hidden, VeryHidden and Chart"},
                                          {5, 2, leer}, {6, 1, leer}};
    // Worked numbers: 15:10:10 is 54610 s / 86400 = 0.6320601851… of a day, so date.xlsx holds
    // 11.632060185…. In date_1904.xls the expected serial is 1462 + 10.632…, because 1462 days
    // separate the 1904 and 1900 date systems and the layer reports 1900-based serials. In
    // issue_643, 14.5/24 is 14:30 added to the day's serial.
    const std::vector<Fremd> fälle{
        {"any_sheets.xlsx", "Visible", anySheets},
        {"any_sheets.xls", "Visible", anySheets},
        // Dates by their number format; a plain number beside them stays a Double. The elapsed
        // time of 10 days 15:10:10 is a time by its [hh] format.
        {"date.xlsx", "Sheet1",
         {{1, 1, neujahr}, {2, 1, zweiter}, {1, 2, 15.0}, {3, 2, 17.0}, {3, 1, Datum{11.632060185185200}}}},
        {"date.xls", "Sheet1", {{1, 1, neujahr}, {2, 1, zweiter}, {1, 2, 15.0}, {3, 1, Datum{11.632060185185185}}}},
        {"empty_shared_string.xlsx", "Sheet1", {{1, 1, "abc"}, {2, 1, ""}, {3, 1, leer}}},
        {"empty_sheet.xlsx", "Sheet1", {{1, 1, leer}, {2, 4, leer}}},
        {"errors.xlsx", "Feuil1",
         {{1, 1, leer, true}, {2, 1, leer, true}, {7, 1, leer, true}, {8, 1, leer}, {20, 1, leer}}},
        {"inlineStr_cdata.xlsx", "Sheet1", {{1, 1, "Hello CDATA"}, {1, 2, "World"}, {2, 1, "12345"}, {2, 2, "NormalText"}}},
        // The active tab is the last of eight.
        {"issue127.xlsx", "Sheet8", {{1, 1, leer}}},
        {"issue127.xls", "Sheet8", {{1, 1, leer}}},
        {"merge_cells.xls", "Sheet1", {{1, 1, "Row Merge"}, {1, 2, leer}, {1, 3, "Not Merged"}, {2, 2, "Chunk Merged"}}},
        // The relationship id under a prefix of the writer's own choosing.
        {"nonstandard-xml-ns-prefix.xlsx", "Sheet1", {{1, 1, "a"}, {1, 2, "b"}, {2, 1, 1.0}, {3, 2, 4.0}}},
        // The .xls files below as LibreOffice 7.4 reads them (its text export writes booleans as
        // 1 and 0). Excel 5/95 files ("Book" stream, 8-bit texts in the workbook's code page):
        {"biff5-rich-text-string.xls", "Sheet1",
         {{1, 1, "ELECTORAL DIVISION OF SOMERSET EAST ; FIELD-CÓRNËTCY No. 5, ZWAGERSHÓÊN."}, {4, 1, 1788.0},
          {4, 2, "McNally"}, {2, 1, leer}}},
        // Formula results of every kind, a boolean cell, a date by its format, a number as text.
        {"issue_643_biff5_formula.xls", "SheetJS",
         {{1, 1, 1.0}, {1, 3, 3.0}, {2, 1, true}, {2, 2, false}, {2, 4, "sheetjs"},
          {3, 3, Datum{DatumAus(2014, 2, 19).Wert + 14.5 / 24}}, {3, 4, "0.3"}, {4, 2, 1.0}, {4, 3, "qux"}}},
        {"ptgexp-truncated-operand.xls", "Tab 1",
         {{3, 3, "Cost"}, {7, 1, "Microsoft Corp"}, {7, 2, 100.0}, {7, 3, 96.125}, {7, 4, 9612.5}}},
        {"malformed_format.xls", "2014", {{1, 1, "GENNAIO"}, {2, 1, 1.0}, {2, 2, "Capodanno"}, {3, 4, "Domenica"}}},
        // The active tab is the tenth of eleven empty sheets.
        {"misc_biff5_parsing.xls", "Sheet10", {{1, 1, leer}}},
        // Excel 97-2003: formula results (number, text, empty text, boolean, error, non-Latin text).
        {"formula_test_sjmachin.xls", "Sheet1",
         {{2, 2, "МОСКВА Москва"}, {3, 2, 1.0 / 7}, {4, 2, "ABCDEF"}, {5, 2, ""}, {6, 2, true}, {7, 2, leer, true},
          {8, 2, "МОСКВА Москва"}, {9, 1, leer}}},
        {"xls_formula.xls", "Sheet1", {{1, 1, 10.0}, {2, 1, 20.0}, {3, 1, 110.0}, {4, 1, 65.0}}},
        {"xls_formula.xls", "Sheet1", {{1, 1, 55.0}}, "Sheet2"},
        {"formula-date-format.xls", "Sheet1", {{1, 1, DatumAus(2017, 2, 27)}, {2, 1, DatumAus(2017, 2, 28)}}},
        {"invalid_formula.xls", "Sheet1", {{1, 1, leer, true}}},
        // The 1904 date system; the elapsed time of 10 days 15:10:10 counts from 1 January 1904.
        {"date_1904.xls", "Sheet1",
         {{1, 1, neujahr}, {2, 1, zweiter}, {1, 2, 15.0}, {3, 1, Datum{1462 + 10.632060185185185}}}},
        // Strings split across CONTINUE records, one of them where a record ends.
        {"sst_continue.xls", "Sheet1",
         {{1, 1, "This is a long string with a serial number at the end 0001"},
          {134, 1, "This is a long string with a serial number at the end 0134"},
          {135, 1, "This is a long string with a serial num"}, {136, 1, "New CONTINUE block"}}},
        // A declared string count that is too small.
        {"gh548_incorrect_sst_unique_count.xls", "System Level Data", {{2, 2, "Title:"}, {6, 3, "December 2022"}}},
        {"gh548_incorrect_sst_unique_count.xls", "System Level Data",
         {{4, 1, "Code"}, {4, 4, "Acute Code"}, {257, 7, 0.0}}, "Acute Trust Mapping"},
        {"capitalized_wbook_stream.xls", "Sheet1", {{1, 1, leer}}},
        {"xls_wrong_decimals.xls", "Sheet1", {{1, 1, 0.525625}}},
        {"empty-string.xls", "Sheet1", {{1, 1, ""}}},
    };
    // One fixture at a time, closed at the end of the pass, so Application::Global()->Worksheets
    // can only find sheets of this file.
    for (const auto& f : fälle) {
        SCOPED_TRACE(f.datei);
        // The fixture folder must be present; FLAVO_BRAUCHT_FIXTURES above guards that.
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / f.datei);
        EXPECT_EQ(mappe->Name(), f.datei);
        auto aktiv = mappe->ActiveSheet();
        EXPECT_EQ(aktiv->Name(), f.aktiv);
        // A chart tab as the active one would fail here; every fixture listed has a worksheet
        // active.
        EXPECT_EQ(aktiv->Type(), excel::xlWorksheet);
        // As the import reaches it: Worksheets of the application's active workbook.
        PrüfeZellen(Application::Global()->Worksheets(f.blatt ? f.blatt : aktiv->Name()), f.zellen, f.datei);
        // Closing here keeps the next fixture's Open from leaving two workbooks with equal sheet
        // names in the collection.
        mappe->Close();
    }
}

// Checks both that the sheet count equals the listed names and that each name is found at its tab
// position, counted from 1.
TEST_F(ExcelTest, FremdeXlsNennenIhreBlätter) {
    FLAVO_BRAUCHT_FIXTURES();
    // Every worksheet by the name LibreOffice gives it, in tab order, and no other sheet.
    struct Fall {
        const char* datei;
        std::vector<std::string> blätter;
    };
    std::vector<std::string> elf;
    // misc_biff5_parsing.xls has eleven sheets named Sheet1 to Sheet11, matching its active tab
    // Sheet10 in the previous test.
    for (int i = 1; i <= 11; ++i) elf.push_back("Sheet" + std::to_string(i));
    for (const auto& f : std::vector<Fall>{
             {"misc_biff5_parsing.xls", elf},
             {"ptgexp-truncated-operand.xls", {"Tab 1"}},
             {"formula_test_sjmachin.xls", {"Sheet1", "Sheet2", "Sheet3"}},
             {"gh548_incorrect_sst_unique_count.xls",
              {"System Level Data", "System Mapping", "Provider Level Data", "Non-Booked Data",
               "Booked Appointments Data", "Acute Trust Footprint Data", "Acute Trust Mapping"}}}) {
        SCOPED_TRACE(f.datei);
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / f.datei);
        // SheetCount must match exactly, so a chart or extra sheet read from the file would fail
        // the case.
        EXPECT_EQ(mappe->SheetCount(), static_cast<int32_t>(f.blätter.size()));
        for (size_t i = 0; i < f.blätter.size(); ++i) {
            const std::string& name = f.blätter[i];
            // Wrapping the Index check in FehlerVon turns a name that is not found (error 9) into
            // a failed expectation for that name, and the loop goes on to the next name instead of
            // stopping the test.
            EXPECT_EQ(FehlerVon([&] { EXPECT_EQ(mappe->Worksheets(name)->Index(), static_cast<int32_t>(i + 1)); }), 0)
                << name;
        }
        mappe->Close();
    }
}

// any_sheets has four tabs: Visible, Hidden, VeryHidden and a chart sheet named Chart. Only the
// three worksheets are reachable by Worksheets.
TEST_F(ExcelTest, WorksheetsNenntNurArbeitsblätter) {
    FLAVO_BRAUCHT_FIXTURES();
    for (const char* datei : {"any_sheets.xlsx", "any_sheets.xls"}) {
        SCOPED_TRACE(datei);
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / datei);
        // SheetCount counts the chart sheet as well; Worksheets refuses it below.
        EXPECT_EQ(mappe->SheetCount(), 4);
        // Hidden sheets are worksheets all the same; names compare without case.
        EXPECT_EQ(mappe->Worksheets("hidden")->Name(), "Hidden");
        EXPECT_EQ(mappe->Worksheets("VeryHidden")->Cells(1, 1).Value(), Variant());
        // A chart sheet's name gives error 9, the same number as a name that does not exist.
        EXPECT_EQ(FehlerVon([&] { mappe->Worksheets("Chart"); }), 9);
        EXPECT_EQ(FehlerVon([&] { mappe->Worksheets("Gibt es nicht"); }), 9);
        // The same sheet comes back as the same object.
        EXPECT_EQ(mappe->Worksheets("Visible").get(), mappe->ActiveSheet().get());
        mappe->Close();
    }
}

// ---- workbooks written by libxlsxwriter ----

TEST_F(ExcelTest, GeschriebeneMappenGebenTypisierteWerte) {
    const Variant leer;
    // Rows as XlsxSchreiben takes them: row 1 first, column A first. Empty entries are not written
    // at all.
    const std::vector<std::vector<Variant>> zeilen{
        {"Flurstück", "Fläche", "Bodenwert", "Anteil"},
        {"12/3", 1250.0, 85.5, 500.0},
        {"12/4", 0.125, "frei", leer},
        {leer, leer, leer, leer},
        {"nach Lücke", true, false, Datum{DatumAus(2024, 2, 29).Wert}},
    };
    // Row 4, all Empty, ends up with nothing written in it, and row 6 lies past the data; both
    // must read as Empty. The date on 29 February 2024 checks that a leap day survives the
    // "dd.mm.yyyy" format and reads back as a Date, not a Double.
    const std::vector<Erwartet> erwartet{
        {1, 1, "Flurstück"}, {1, 4, "Anteil"}, {2, 1, "12/3"}, {2, 2, 1250.0}, {2, 3, 85.5}, {2, 4, 500.0},
        {3, 2, 0.125}, {3, 3, "frei"}, {3, 4, leer}, {4, 1, leer}, {5, 1, "nach Lücke"}, {5, 2, true},
        {5, 3, false}, {5, 4, DatumAus(2024, 2, 29)}, {6, 1, leer}};
    // Both storage modes of libxlsxwriter are covered: a shared-string table, and inline strings
    // in constant-memory mode. The same scratch path is rewritten on each pass after the previous
    // workbook is closed.
    for (bool inlineText : {false, true}) {
        SCOPED_TRACE(inlineText ? "inline strings" : "shared strings");
        auto p = test::Scratch() / "alb.xlsx";
        test::MappenArt art;
        art.inlineText = inlineText;
        test::XlsxSchreiben(p, zeilen, art);
        auto mappe = Öffnen(p);
        // XlsxSchreiben names the data sheet "ALB" by default.
        EXPECT_EQ(mappe->ActiveSheet()->Name(), "ALB");
        PrüfeZellen(mappe->Worksheets("ALB"), erwartet, "alb.xlsx");
        mappe->Close();
    }
}

// A cell made of three formatted runs must read as one plain text with the runs joined in order.
TEST_F(ExcelTest, TextMitFormatiertenAbschnittenIstEinText) {
    auto p = test::Scratch() / "rich.xlsx";
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* fett = workbook_add_format(wb);
    format_set_bold(fett);
    // The fields of lxw_rich_string_tuple take a non-const char*, hence the casts. Plain runs get
    // a null format, the middle run the bold one.
    lxw_rich_string_tuple a{nullptr, const_cast<char*>("Flur ")}, b{fett, const_cast<char*>("12")},
        c{nullptr, const_cast<char*>(" Stück")};
    // worksheet_write_rich_string finds the end of the run list by the trailing nullptr.
    lxw_rich_string_tuple* teile[] = {&a, &b, &c, nullptr};
    worksheet_write_rich_string(ws, 0, 0, teile, nullptr);
    // A control character is kept in the file as an escape of the format.
    worksheet_write_string(ws, 1, 0, "Zeile\x01" "Ende", nullptr);
    // The workbook must be closed, which writes the file, before it can be opened.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    auto mappe = Öffnen(p);
    // The sheet was added with a null name, so libxlsxwriter chose it. Going through the active
    // sheet's name avoids depending on that choice.
    auto blatt = mappe->Worksheets(mappe->ActiveSheet()->Name());
    EXPECT_EQ(blatt->Cells(1, 1).Value(), Variant("Flur 12 Stück"));
    // The literal is split so that \x01 is not read together with the following 'E', itself a hex
    // digit, as one escape.
    EXPECT_EQ(blatt->Cells(2, 1).Value(), Variant("Zeile\x01" "Ende"));
}

// Cases: a chart sheet made active, and an extra empty worksheet made active. Either way the data
// sheet ALB must still be reachable by name.
TEST_F(ExcelTest, AktivesBlattNachDerMappe) {
    struct Fall {
        const char* was;
        test::MappenArt art;
        const char* aktiv;
        int32_t typ;
    };
    // MappenArt flags read by XlsxSchreiben; each case sets just one of them.
    test::MappenArt diagramm, zweites;
    diagramm.diagrammAktiv = true;
    zweites.zweitesBlattAktiv = true;
    for (const auto& f : {Fall{"Diagramm", diagramm, "Diagramm", excel::xlChart},
                          Fall{"zweites Blatt", zweites, "Leer", excel::xlWorksheet}}) {
        SCOPED_TRACE(f.was);
        auto p = test::Scratch() / "aktiv.xlsx";
        // The rows put 10, 20 and 30 in B2:B4, the range the chart series of XlsxSchreiben refers
        // to. Cells(4, 2) below is B4, 30.
        test::XlsxSchreiben(p, {{"Flurstück"}, {"1/1", 10.0, 2.0}, {"1/2", 20.0, 3.0}, {"1/3", 30.0, 4.0}}, f.art);
        auto mappe = Öffnen(p);
        auto aktiv = mappe->ActiveSheet();
        EXPECT_EQ(aktiv->Name(), f.aktiv);
        EXPECT_EQ(aktiv->Type(), f.typ);
        if (f.typ == excel::xlChart) {
            // A chart sheet must answer as a Chart and not as a Worksheet.
            EXPECT_FALSE(Abfragen<excel::Worksheet>(aktiv.get()));
            EXPECT_TRUE(Abfragen<excel::Chart>(aktiv.get()));
            // The application-level Worksheets refuses the chart's name with 9, as it does an
            // unknown name.
            EXPECT_EQ(FehlerVon([&] { Application::Global()->Worksheets(aktiv->Name()); }), 9);
        }
        // The data sheet stays readable by its name.
        EXPECT_EQ(mappe->Worksheets("ALB")->Cells(4, 2).Value(), Variant(30.0));
        mappe->Close();
    }
}

// ---- refused files ----

TEST_F(ExcelTest, UnlesbareDateienWerdenAbgewiesen) {
    // Each broken file is built in scratch from one good package or from the any_sheets.xls
    // fixture. All of them must be refused with 1004, a message naming the path, and a reason.
    auto dir = test::Scratch();
    auto gut = dir / "gut.xlsx";
    // A minimal valid package; the damaged .xlsx variants below are copies of it.
    test::XlsxSchreiben(gut, {{"a", 1.0}});
    std::string gutInhalt = test::DateiLesen(gut);
    FLAVO_BRAUCHT_FIXTURES();
    std::string xls = test::DateiLesen(test::Fixtures() / "foreign-workbooks" / "any_sheets.xls");

    // Half of a valid package leaves a zip whose directory cannot be read; the reason must mention
    // "Zip-Paket".
    test::DateiSchreiben(dir / "halb.xlsx", gutInhalt.substr(0, gutInhalt.size() / 2));
    test::DateiSchreiben(dir / "leer.xlsx", "");
    test::DateiSchreiben(dir / "text.xls", "Flurstück;Fläche\n1/1;100\n");
    // Keeps only the first 1536 bytes of a real compound file. Its reason is given as "", which
    // every text contains, so only the number and the message prefix are checked.
    test::DateiSchreiben(dir / "halb.xls", xls.substr(0, 1536));
    std::string kopfKaputt = xls;
    kopfKaputt[0x1E] = 20;  // sector shift no compound file has
    test::DateiSchreiben(dir / "kopf.xls", kopfKaputt);
    // TeilErsetzen keeps every other part intact, so only the replaced part is at fault. The three
    // cases are: XML that never closes, the cell reference A0 (rows count from 1), and a number
    // written with a decimal comma.
    test::TeilErsetzen(gut, dir / "xml.xlsx", "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>");
    test::TeilErsetzen(gut, dir / "ref.xlsx", "xl/worksheets/sheet1.xml",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A0\"><v>1</v></c></row></sheetData></worksheet>");
    test::TeilErsetzen(gut, dir / "zahl.xlsx", "xl/worksheets/sheet1.xml",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row></sheetData></worksheet>");
    // The workbook names a sheet under a relationship id, rId99, that the package's relationships
    // do not contain.
    test::TeilErsetzen(gut, dir / "ohneblatt.xlsx", "xl/workbook.xml",
                       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                       "<sheets><sheet name=\"X\" sheetId=\"1\" r:id=\"rId99\"/></sheets></workbook>");
    // A directory under a workbook's name must be told apart from a missing file.
    std::filesystem::create_directory(dir / "ordner.xlsx");
    // An Excel 2 worksheet: its start record, a number cell, its end record.
    test::DateiSchreiben(dir / "excel2.xls", std::string("\x09\x00\x04\x00\x00\x00\x10\x00", 8) +
                                                 std::string("\x03\x00\x0F\x00\x00\x00\x00\x00\x00\x00\x00", 11) +
                                                 std::string(8, '\0') + std::string("\x0A\x00\x00\x00", 4));

    struct Fall {
        std::string datei;
        const char* grund;  // part of the message
    };
    // Fixture paths are absolute. dir / f.datei then yields them unchanged, because
    // std::filesystem's operator/ replaces the left side when the right side is absolute.
    auto fremd = [](const char* datei) { return (test::Fixtures() / "foreign-workbooks" / datei).string(); };
    // fehlt.xlsx is never written, so it exercises the not-found message.
    for (const auto& f : std::vector<Fall>{{"fehlt.xlsx", "nicht gefunden"},
                                           {"ordner.xlsx", "keine Datei"},
                                           {"halb.xlsx", "Zip-Paket"},
                                           {"leer.xlsx", "Dateiformat"},
                                           {"text.xls", "Dateiformat"},
                                           {"halb.xls", ""},
                                           {"kopf.xls", "Kopf"},
                                           {"xml.xlsx", "kein gültiges XML"},
                                           {"ref.xlsx", "Zellbezug"},
                                           {"zahl.xlsx", "Zahl"},
                                           {"ohneblatt.xlsx", "fehlt im Paket"},
                                           {"excel2.xls", "Arbeitsmappen von Excel 2 werden nicht gelesen."},
                                           {fremd("too_small.xls"), "Dateiformat"},
                                           // Declares far more sectors than the file holds.
                                           {fremd("OOM_alloc3.xls"), "Verbunddatei"}}) {
        SCOPED_TRACE(f.datei);
        std::string text;
        std::string pfad = (dir / f.datei).string();
        // The whole message must start with the fixed German prefix that names the path.
        // rfind(prefix, 0) == 0 tests exactly that.
        EXPECT_EQ(FehlerVon([&] { Application::Global()->Workbooks().Open(pfad); }, &text), 1004);
        EXPECT_EQ(text.rfind("Die Datei '" + pfad + "' konnte nicht geöffnet werden: ", 0), 0u) << text;
        EXPECT_NE(text.find(f.grund), std::string::npos) << text;
    }
    // An empty path is refused with the same error number.
    EXPECT_EQ(FehlerVon([] { Application::Global()->Workbooks().Open(""); }), 1004);
    // No refused Open may leave a workbook behind in the collection.
    EXPECT_EQ(Application::Global()->Workbooks().Count(), 0);
}

// The unpacked size of a part, not the file size, decides the refusal.
TEST_F(ExcelTest, ZuGroßerTeilWirdNichtEntpackt) {
    // Packs to about a tenth of a megabyte, unpacks to more than the bound.
    auto dir = test::Scratch();
    auto gut = dir / "gut.xlsx";
    test::XlsxSchreiben(gut, {{"a"}});
    auto bombe = dir / "bombe.xlsx";
    // One more than excel::MaxTeilGröße spaces. They compress so well that the package stays under
    // 2 MiB, which the next line asserts, so the refusal can only come from the unpacked size.
    test::TeilErsetzen(gut, bombe, "xl/sharedStrings.xml", std::string(excel::MaxTeilGröße + 1, ' '));
    ASSERT_LT(std::filesystem::file_size(bombe), 2u * 1024 * 1024);
    std::string text;
    EXPECT_EQ(FehlerVon([&] { Öffnen(bombe); }, &text), 1004);
    EXPECT_NE(text.find("zu groß"), std::string::npos) << text;
}

// ---- damaged .xls files and what the readers log ----

// What the trapped failures of the layer hand to the error log, as "module.procedure: text".
std::vector<std::string>& Protokoll() {
    // A function-local static: one list for the whole process, emptied by each ProtokollTest in
    // SetUp and again per case where a test needs it.
    static std::vector<std::string> p;
    return p;
}

void Mitschreiben(const std::string& modul, const std::string& prozedur) {
    // Err().Beschreibung is read at the moment the layer calls the logger, so each entry carries
    // the error being logged, behind "module.procedure: ".
    Protokoll().push_back(modul + "." + prozedur + ": " + Err().Beschreibung);
}

// Fixture for tests that check what the layer logs: it routes the log into Protokoll for the
// test's duration.
class ProtokollTest : public ExcelTest {
protected:
    // Saves the logger in place, empties the list, then installs Mitschreiben. TearDown puts the
    // saved logger back before the base class closes the workbooks.
    void SetUp() override {
        vorher_ = AktuellerProtokollierer();
        Protokoll().clear();
        SetzeProtokollierer(Mitschreiben);
    }
    void TearDown() override {
        SetzeProtokollierer(vorher_);
        ExcelTest::TearDown();
    }
    // The logger that was active before SetUp; null until SetUp runs.
    Protokollierer vorher_ = nullptr;
};

// A copy of a file with the first occurrence of `alt` replaced by `neu` (of the same length).
std::filesystem::path Verändert(const char* datei, const std::string& alt, const std::string& neu) {
    // Replacing with the same length keeps every offset and record length in the file valid, so
    // only the chosen bytes differ. A missing pattern or a length mismatch throws "Muster fehlt"
    // instead. The copy goes into scratch under the fixture's own name, replacing any earlier
    // copy.
    std::string inhalt = test::DateiLesen(test::Fixtures() / "foreign-workbooks" / datei);
    size_t o = inhalt.find(alt);
    if (o == std::string::npos || alt.size() != neu.size()) throw std::runtime_error("Muster fehlt");
    inhalt.replace(o, alt.size(), neu);
    auto p = test::Scratch() / datei;
    test::DateiSchreiben(p, inhalt);
    return p;
}

TEST_F(ProtokollTest, BeschädigteXlsWerdenAbgewiesenOderProtokolliert) {
    FLAVO_BRAUCHT_FIXTURES();
    using namespace std::string_literals;
    // merge_cells.xls: its code page record, the sheet's entry in the globals and the record of
    // cell A1 ("Row Merge", the second shared string).
    const std::string codeseite = "\x42\x00\x02\x00\xb0\x04"s;
    // A sheet entry: two bytes of type, two of length, then the sheet's stream offset. The case
    // below replaces the eighth byte, the offset's highest, so the offset points far beyond the
    // stream.
    const std::string blatt = "\x85\x00\x0e\x00\x27\x3b\x00\x00"s;
    // The record of A1. Its last four bytes are the shared-string index, which "Zeichenfolge
    // fehlt" overwrites with a far too large one.
    const std::string a1 = "\xfd\x00\x0a\x00\x00\x00\x00\x00\x3e\x00\x01\x00\x00\x00"s;
    struct Fall {
        const char* was;
        std::string alt, neu;
        // When set, Open must fail and the log must stay empty; when null, Open must succeed with
        // exactly one log entry.
        const char* abgewiesen;  // part of the refusal, or nullptr when the workbook opens
        const char* protokoll;   // part of the logged text when it opens
    };
    // The code-page and record-length cases change the first bytes of a record: its type, or its
    // declared length. The Excel 2 case swaps the type of A1's record for another.
    const std::vector<Fall> fälle{
        {"verschlüsselt", codeseite, "\x2f"s + codeseite.substr(1), "Kennwort", nullptr},
        {"Blatt außerhalb des Stroms", blatt, blatt.substr(0, 7) + "\x70", "nicht zu finden", nullptr},
        {"Satz länger als der Strom", a1, a1.substr(0, 2) + "\xff\xff" + a1.substr(4), "unvollständig", nullptr},
        {"Zeichenfolge fehlt", a1, a1.substr(0, 10) + "\xff\xff\xff\x00"s, nullptr,
         "Excel.Workbooks.Open: Datei '*': Blatt 'Sheet1', Zelle A1: "},
        {"Zelleintrag von Excel 2", a1, "\x04"s + a1.substr(1), nullptr,
         "Blatt 'Sheet1', Zelle A1: Ein Zelleintrag im Format von Excel 2 wird nicht gelesen."},
        {"Zelleintrag zu kurz", a1, "\xfd\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, nullptr,
         "Ein Zelleintrag ist unvollständig"},
    };
    for (const auto& f : fälle) {
        SCOPED_TRACE(f.was);
        // Cleared per case, so the single-entry check sees only this case's log.
        Protokoll().clear();
        auto p = Verändert("merge_cells.xls", f.alt, f.neu);
        // Opening must leave the file byte for byte as it was.
        const std::string vorher = test::DateiLesen(p);
        std::string text;
        int32_t nr = FehlerVon([&] { Öffnen(p); }, &text);
        EXPECT_EQ(test::DateiLesen(p), vorher);
        if (f.abgewiesen) {
            EXPECT_EQ(nr, 1004);
            EXPECT_NE(text.find(f.abgewiesen), std::string::npos) << text;
            // A refused workbook is reported only through the error, not also through the log.
            EXPECT_TRUE(Protokoll().empty());
            continue;
        }
        ASSERT_EQ(nr, 0) << text;
        // Exactly one entry: the damage to A1 must not make other cells report too.
        ASSERT_EQ(Protokoll().size(), 1u);
        std::string erwartet = f.protokoll;
        size_t stern = erwartet.find('*');
        // The '*' in the expected text stands for the file's path, known only once Verändert has
        // written the copy.
        if (stern != std::string::npos) erwartet.replace(stern, 1, p.string());
        EXPECT_NE(Protokoll()[0].find(erwartet), std::string::npos) << Protokoll()[0];
        // The damaged cell reads as empty, the rest of the sheet as it stands.
        auto blatt1 = Application::Global()->Worksheets("Sheet1");
        EXPECT_EQ(blatt1->Cells(1, 1).Value(), Variant());
        EXPECT_EQ(blatt1->Cells(1, 3).Value(), Variant("Not Merged"));
        EXPECT_EQ(blatt1->Cells(2, 2).Value(), Variant("Chunk Merged"));
    }
}

// Two links bent so the directory is no longer a valid tree: the root's right sibling set to entry
// 1, and the workbook entry's left sibling set to the root. Both must be refused.
TEST_F(ExcelTest, VerbunddateiMitVerdrehtemVerzeichnisWirdAbgewiesen) {
    FLAVO_BRAUCHT_FIXTURES();
    // A directory entry's links (left, right sibling) set to point where no entry may: the
    // second entry beside the root, and the root beside the workbook stream.
    const std::string xls = test::DateiLesen(test::Fixtures() / "foreign-workbooks" / "merge_cells.xls");
    auto utf16 = [](const std::string& name) {
        std::string r;
        // Each ASCII character followed by a zero byte gives the little-endian UTF-16 in which the
        // directory stores names. That is enough for these ASCII entry names.
        for (char c : name) r += {c, '\0'};
        return r;
    };
    struct Fall {
        const char* eintrag;
        size_t feld;  // 0x44 left, 0x48 right
        char ziel;    // the entry linked to
    };
    for (const auto& f : {Fall{"Root Entry", 0x48, 1}, Fall{"Workbook", 0x44, 0}}) {
        SCOPED_TRACE(f.eintrag);
        std::string inhalt = xls;
        // The name starts its entry, so o is the entry's start and o + feld the link field.
        size_t o = inhalt.find(utf16(f.eintrag));
        ASSERT_NE(o, std::string::npos);
        // The new link as 4 little-endian bytes: entry 1 or entry 0.
        inhalt.replace(o + f.feld, 4, std::string{f.ziel, '\0', '\0', '\0'});
        auto p = test::Scratch() / "verzeichnis.xls";
        test::DateiSchreiben(p, inhalt);
        std::string text;
        EXPECT_EQ(FehlerVon([&] { Öffnen(p); }, &text), 1004);
        EXPECT_NE(text.find("Verzeichnis der Verbunddatei"), std::string::npos) << text;
    }
}

// A2 and E2 are formulas without a stored <v>. They must read as empty and each be logged once, in
// sheet order. B2, C2 and D2 carry results and read as number, text and truth value.
TEST_F(ProtokollTest, XlsxFormelOhneErgebnisIstLeerUndProtokolliert) {
    auto dir = test::Scratch();
    auto gut = dir / "gut.xlsx";
    test::XlsxSchreiben(gut, {{"a", 1.0}});
    auto p = dir / "formeln.xlsx";
    // The replaced sheet part keeps the name xl/worksheets/sheet1.xml, so the workbook still calls
    // the sheet ALB.
    test::TeilErsetzen(gut, p, "xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"2\"><c r=\"A2\"><f>1+1</f></c><c r=\"B2\"><f>2+2</f><v>4</v></c>"
                       "<c r=\"C2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                       "<c r=\"D2\" t=\"b\"><f>1=1</f><v>1</v></c><c r=\"E2\" t=\"str\"><f>C2</f></c></row>"
                       "</sheetData></worksheet>");
    auto mappe = Öffnen(p);
    PrüfeZellen(mappe->Worksheets("ALB"), {{2, 1, Variant()}, {2, 2, 4.0}, {2, 3, "ab"}, {2, 4, true}, {2, 5, Variant()}},
                "formeln.xlsx");
    // Two entries, one per formula without a result, in the order A2, then E2.
    ASSERT_EQ(Protokoll().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        std::string zelle = i == 0 ? "A2" : "E2";
        EXPECT_EQ(Protokoll()[i], "Excel.Workbooks.Open: Datei '" + p.string() + "': Blatt 'ALB', Zelle " + zelle +
                                      ": Die Formel hat kein gespeichertes Ergebnis; die Zelle wird leer gelesen.");
    }
}

// ---- life cycle ----

TEST_F(ExcelTest, GeschlosseneMappeIstGetrennt) {
    // Checks the life cycle: what is active after each open and close, and what every handle to a
    // closed workbook does.
    auto app = Application::Global();
    // With no workbook open there is no active one: error 91.
    EXPECT_EQ(FehlerVon([&] { app->ActiveWorkbook(); }), 91);
    auto p1 = test::Scratch() / "eins.xlsx";
    test::XlsxSchreiben(p1, {{"eins"}});
    auto p2 = p1.parent_path() / "zwei.xls";
    FLAVO_BRAUCHT_FIXTURES();
    // A .xls beside the .xlsx, so the two workbooks come from different readers.
    std::filesystem::copy_file(test::Fixtures() / "foreign-workbooks" / "merge_cells.xls", p2);

    auto eins = Öffnen(p1);
    auto zwei = Öffnen(p2);
    EXPECT_EQ(app->Workbooks().Count(), 2);
    // The workbook opened last is the active one.
    EXPECT_EQ(app->ActiveWorkbook().get(), zwei.get());
    EXPECT_EQ(app->Worksheets("Sheet1")->Cells(1, 1).Value(), Variant("Row Merge"));

    // A sheet handle taken before Close; it must stop working afterwards too.
    auto blatt = zwei->Worksheets("Sheet1");
    zwei->Close();
    EXPECT_EQ(app->Workbooks().Count(), 1);
    // Closing the active workbook makes the one remaining the active one.
    EXPECT_EQ(app->ActiveWorkbook().get(), eins.get());
    EXPECT_EQ(app->Worksheets("ALB")->Cells(1, 1).Value(), Variant("eins"));
    // Every listed call fails with ObjektGetrennt after Close: a second Close, calls on the
    // workbook, and calls on the sheet and cells reached before it was closed.
    for (auto& [was, f] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"Close", [&] { zwei->Close(); }},
             {"Name", [&] { zwei->Name(); }},
             {"ActiveSheet", [&] { zwei->ActiveSheet(); }},
             {"Blatt", [&] { blatt->Name(); }},
             {"Cells", [&] { blatt->Cells(1, 1).Value(); }}}) {
        SCOPED_TRACE(was);
        EXPECT_EQ(FehlerVon(f), excel::fehler::ObjektGetrennt);
    }
    eins->Close();
    // Once the last workbook is closed, the application has nothing to look in: 91 again.
    EXPECT_EQ(FehlerVon([&] { app->Worksheets("ALB"); }), 91);
}

// The bounds are the formats' own sizes: 1048576 × 16384 for .xlsx, 65536 × 256 for .xls. The last
// cell reads as Empty, while zero, negative and one-past-the-bound indexes give 1004.
TEST_F(ExcelTest, ZellenAußerhalbDesBlatts) {
    FLAVO_BRAUCHT_FIXTURES();
    struct Fall {
        const char* datei;
        int32_t zeilen, spalten;
    };
    for (const auto& f : {Fall{"any_sheets.xlsx", 1048576, 16384}, Fall{"any_sheets.xls", 65536, 256}}) {
        SCOPED_TRACE(f.datei);
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / f.datei);
        auto blatt = mappe->Worksheets("Visible");
        EXPECT_EQ(blatt->Cells(f.zeilen, f.spalten).Value(), Variant());
        for (auto zs : {std::pair{0, 1}, {1, 0}, {f.zeilen + 1, 1}, {1, f.spalten + 1}, {-1, -1}}) {
            int32_t z = zs.first, s = zs.second;
            EXPECT_EQ(FehlerVon([&] { blatt->Cells(z, s); }), 1004) << z << "," << s;
        }
        // A default-constructed Range belongs to no sheet, so reading it gives 91.
        EXPECT_EQ(FehlerVon([] { excel::Range().Value(); }), 91);
        mappe->Close();
    }
}

// ---- what other programs read of odd workbooks ----

// LibreOffice's reading of the first sheet of each file, one run for all, as rows of CSV fields.
std::map<std::string, std::vector<std::vector<std::string>>> LibreOfficeLiest(const std::vector<std::filesystem::path>& dateien) {
    // Output and LibreOffice's profile go into "lo" beside the first file. dateien.at(0) throws on
    // an empty list.
    auto aus = dateien.at(0).parent_path() / "lo";
    // One soffice run converts every file. The private profile directory keeps it apart from any
    // other LibreOffice instance. In the filter options, 44 and 34 are the ASCII codes of comma
    // and double quote, the separators the parser below splits on.
    std::string befehl = "timeout 300 soffice --headless --norestore -env:UserInstallation=file://" +
                         (aus / "profil").string() + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir " +
                         aus.string();
    // Each path is put in single quotes for the shell.
    for (const auto& d : dateien) befehl += " '" + d.string() + "'";
    befehl += " > '" + (aus / "soffice.log").string() + "' 2>&1";
    std::filesystem::create_directories(aus);
    std::map<std::string, std::vector<std::vector<std::string>>> r;
    // A failed or timed-out run (timeout gives a nonzero status) returns an empty map. Callers
    // then fail on lo.count with their own message.
    if (std::system(befehl.c_str()) != 0) return r;
    for (const auto& d : dateien) {
        // LibreOffice names each output after its input's stem. The map is keyed by the full file
        // name, as callers look it up.
        auto csv = aus / (d.stem().string() + ".csv");
        if (!std::filesystem::exists(csv)) continue;
        auto& zeilen = r[d.filename().string()];
        std::istringstream in(test::DateiLesen(csv));
        std::string zeile;
        while (std::getline(in, zeile)) {
            std::vector<std::string> felder;
            std::string feld;
            bool zitat = false;
            for (char c : zeile) {
                // A quote toggles the quoted state, so a comma inside quotes stays in the field.
                // Carriage returns are dropped so CRLF lines match.
                if (c == '"') zitat = !zitat;
                else if (c == ',' && !zitat) felder.push_back(std::exchange(feld, {}));
                else if (c != '\r') feld += c;
            }
            felder.push_back(feld);
            zeilen.push_back(felder);
        }
    }
    return r;
}

// A cell as LibreOffice's CSV shows it, compared with the value the layer reads.
void WieLibreOffice(const Variant& v, const std::vector<std::vector<std::string>>& lo, int32_t zeile, int32_t spalte) {
    std::string feld;
    // The field is left empty when the row or column lies beyond the CSV. Short-circuiting reads
    // lo[zeile - 1] only when that row exists.
    if (zeile <= static_cast<int32_t>(lo.size()) && spalte <= static_cast<int32_t>(lo[zeile - 1].size()))
        feld = lo[zeile - 1][spalte - 1];
    SCOPED_TRACE("LibreOffice: '" + feld + "'");
    switch (v.Typ()) {
        case VarTyp::Empty: EXPECT_EQ(feld, ""); break;
        // Doubles are compared as numbers within 1e-9, since LibreOffice's text may show a
        // different number of digits than the value's own.
        case VarTyp::Double: EXPECT_NEAR(std::stod(feld), CDbl(v), 1e-9); break;
        // LibreOffice keeps a truth value as a number; a cell without the boolean format shows it as one.
        case VarTyp::Boolean: EXPECT_TRUE(feld == (CBool(v) ? "TRUE" : "FALSE") || feld == (CBool(v) ? "1" : "0")); break;
        // Texts, and any other type, must show exactly as the layer's Text gives them.
        default: EXPECT_EQ(feld, v.Text()); break;
    }
}

// The SpreadsheetML namespace, put on every hand-made sheet and shared-strings part.
const char* const Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Wraps rows in the minimal worksheet part; an empty argument gives a sheet with no cells.
std::string Blattxml(const std::string& zeilen) {
    return std::string("<worksheet ") + Ns + "><sheetData>" + zeilen + "</sheetData></worksheet>";
}

// A package of two worksheets "Eins" (active) and "Zwei" with the given sheet parts; an empty
// part is left out of the package. The shared strings are `sst`, by default "Hallo" alone.
void ZweiBlätter(const std::filesystem::path& p, const std::string& eins, const std::string& zwei,
                 const std::string& sst = "<si><t>Hallo</t></si>") {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Names and contents of every part. The content types and relationships are fixed; only the
    // two sheet parts and the shared strings vary with the arguments.
    std::vector<std::pair<std::string, std::string>> teile{
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook ") + Ns + " xmlns:r=\"" + rel + "\"><sheets>"
                            "<sheet name=\"Eins\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Zwei\" sheetId=\"2\" r:id=\"rId2\"/>"
                            "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", std::string("<sst ") + Ns + ">" + sst + "</sst>"},
        {"xl/worksheets/sheet1.xml", eins},
        {"xl/worksheets/sheet2.xml", zwei}};
    // ZIP_CREATE opens an existing archive instead of replacing it, and adding a name that is
    // already there would fail. The old file is removed first for that reason.
    std::filesystem::remove(p);
    int fehler = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE, &fehler);
    // An ASSERT in this void helper returns from ZweiBlätter only; the calling test goes on with
    // whatever file is there.
    ASSERT_TRUE(z);
    for (const auto& [name, inhalt] : teile) {
        // This is how a caller leaves a sheet part missing from the package.
        if (inhalt.empty()) continue;
        // With freep 0, libzip reads these bytes only at zip_close. That works because the strings
        // in teile live until the function returns.
        zip_source_t* q = zip_source_buffer(z, inhalt.data(), inhalt.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), q, 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The package with a second copy of sheet 1 behind the first: an entry "xl/worksheets/sheetX.xml"
// added with `inhalt` and renamed in place, in its local header and in the central directory.
void ZweiteKopie(const std::filesystem::path& p, const std::string& inhalt) {
    int fehler = 0;
    zip_t* z = zip_open(p.c_str(), 0, &fehler);
    ASSERT_TRUE(z);
    // The buffer must stay alive until zip_close, when libzip reads it, hence the heap copy.
    auto* puffer = new std::string(inhalt);
    // libzip would not add a second entry under an existing name, so the copy is added as
    // sheetX.xml and renamed in the bytes below.
    ASSERT_GE(zip_file_add(z, "xl/worksheets/sheetX.xml", zip_source_buffer(z, puffer->data(), puffer->size(), 0), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    delete puffer;
    std::string d = test::DateiLesen(p);
    // In "xl/worksheets/sheetX.xml", 'X' is at offset 19: 3 + 11 + 5 characters come before it.
    // Setting it to '1' renames both the local header and the central directory entry, where zip
    // stores names uncompressed. After the change, find no longer matches at o, so the loop moves
    // on.
    for (size_t o = 0; (o = d.find("xl/worksheets/sheetX.xml", o)) != std::string::npos;) d[o + 19] = '1';
    test::DateiSchreiben(p, d);
}

// Each package is read by the layer and by LibreOffice, and its cells on "Eins" must agree. Sheet
// "Zwei" is then asked for separately, and the log must hold exactly the expected entries, each
// behind "Datei '<path>': ".
TEST_F(ProtokollTest, XlsxEigenheitenLesenWieLibreOffice) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    const Variant leer;
    // A1 holds 1, and B1 holds shared string 0, "Hallo", the default of ZweiBlätter.
    const std::string gut = Blattxml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>");
    struct Fall {
        const char* datei;
        std::string eins, zwei;
        bool kopie;                     // sheet 1 once more, reading 2 in A1
        std::vector<Erwartet> zellen;   // of sheet "Eins"
        const char* zweiKaputt;         // part of the refusal of sheet "Zwei", or nullptr
        std::vector<std::string> protokoll;
        const char* andereSchreibung = nullptr;  // a part beside sheet 1, named as it but for case, reading 2 in A1
    };
    // The expected values follow LibreOffice: a reference that is empty or beyond the string table
    // gives an empty cell and one log entry. In the duplicate case, A1 reads 2 from the second
    // copy of sheet 1.
    const std::vector<Fall> fälle{
        {"leerer-verweis.xlsx", Blattxml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v/></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"),
         gut, false, {{1, 1, leer}, {1, 2, "Hallo"}}, nullptr, {"Blatt 'Eins', Zelle A1: Der Verweis"}},
        {"verweis-außerhalb.xlsx",
         Blattxml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>7</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"),
         gut, false, {{1, 1, 1.0}, {1, 2, leer}, {1, 3, "Hallo"}}, nullptr, {"Blatt 'Eins', Zelle B1: Der Verweis"}},
        {"doppelt.xlsx", gut, gut, true, {{1, 1, 2.0}, {1, 2, leer}}, nullptr, {}},
        {"zwei-kaputt.xlsx", gut, "<worksheet><sheetData><row>", false, {{1, 1, 1.0}, {1, 2, "Hallo"}},
         "kein gültiges XML", {"Blatt 'Zwei': Der Teil 'xl/worksheets/sheet2.xml' ist kein gültiges XML"}},
        {"zwei-fehlt.xlsx", gut, "", false, {{1, 1, 1.0}, {1, 2, "Hallo"}}, "fehlt",
         {"Blatt 'Zwei': Der Teil 'xl/worksheets/sheet2.xml' fehlt."}},
        // A number cell whose value element is empty is an empty cell, not a damaged sheet.
        {"leere-zahl.xlsx", Blattxml("<row r=\"1\"><c r=\"A1\"><v/></c><c r=\"B1\" t=\"n\"><v></v></c>"
                                     "<c r=\"C1\" t=\"s\"><v>0</v></c></row>"),
         gut, false, {{1, 1, leer}, {1, 2, leer}, {1, 3, "Hallo"}}, nullptr, {}},
        // The part named exactly wins over a later one whose name differs in case.
        {"schreibung.xlsx", gut, gut, false, {{1, 1, 1.0}, {1, 2, "Hallo"}}, nullptr, {}, "xl/worksheets/Sheet1.xml"},
    };
    std::vector<std::filesystem::path> dateien;
    auto dir = test::Scratch();
    // All packages are built first, so that one LibreOffice run can read them together.
    for (const auto& f : fälle) {
        dateien.push_back(dir / f.datei);
        ZweiBlätter(dateien.back(), f.eins, f.zwei);
        if (f.kopie) ZweiteKopie(dateien.back(), Blattxml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
        if (f.andereSchreibung) {
            auto p = dateien.back();
            // TeilErsetzen copies its source onto the target, so it cannot write onto the file it
            // reads. It writes a ".neu" copy, which then takes the original's place. Zip names
            // differ by case, so Sheet1.xml is added beside sheet1.xml, not replacing it.
            test::TeilErsetzen(p, p.string() + ".neu", f.andereSchreibung, Blattxml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
            std::filesystem::rename(p.string() + ".neu", p);
        }
    }
    const auto lo = LibreOfficeLiest(dateien);
    for (size_t i = 0; i < fälle.size(); ++i) {
        const Fall& f = fälle[i];
        SCOPED_TRACE(f.datei);
        // Cleared per file, so the count below sees only this file's entries.
        Protokoll().clear();
        auto mappe = Öffnen(dateien[i]);
        EXPECT_EQ(mappe->ActiveSheet()->Name(), "Eins");
        auto eins = Application::Global()->Worksheets(mappe->ActiveSheet()->Name());
        PrüfeZellen(eins, f.zellen, f.datei);
        ASSERT_TRUE(lo.count(f.datei)) << "LibreOffice did not read it";
        for (const auto& e : f.zellen) WieLibreOffice(eins->Cells(e.zeile, e.spalte).Value(), lo.at(f.datei), e.zeile, e.spalte);
        std::string text;
        // Sheet "Zwei" is only loaded when asked for: its failure shows here, after the workbook
        // opened.
        int32_t nr = FehlerVon([&] { mappe->Worksheets("Zwei"); }, &text);
        if (f.zweiKaputt) {
            EXPECT_EQ(nr, 1004);
            EXPECT_NE(text.find(f.zweiKaputt), std::string::npos) << text;
        } else {
            EXPECT_EQ(nr, 0) << text;
        }
        // Counts first, then each expected text must appear in its entry, in order.
        ASSERT_EQ(Protokoll().size(), f.protokoll.size());
        for (size_t k = 0; k < f.protokoll.size(); ++k)
            EXPECT_NE(Protokoll()[k].find("Datei '" + dateien[i].string() + "': " + f.protokoll[k]), std::string::npos)
                << Protokoll()[k];
        mappe->Close();
    }
    // With no sound worksheet there is nothing to open.
    ZweiBlätter(dir / "beide.xlsx", "<worksheet><sheetData><row>", "");
    // With sheet 1 invalid and sheet 2 missing, there is no sheet to open, and the whole workbook
    // is refused.
    std::string text;
    EXPECT_EQ(FehlerVon([&] { Öffnen(dir / "beide.xlsx"); }, &text), 1004);
    EXPECT_NE(text.find("kein gültiges XML"), std::string::npos) << text;
}

// Sets FLAVO_EXCEL_SPEICHER_MB for the test's duration.
class Speichergrenze {
public:
    // Overwrites any value already set. The destructor then unsets the variable, so later tests
    // run with no budget from it.
    explicit Speichergrenze(const char* mb) { setenv("FLAVO_EXCEL_SPEICHER_MB", mb, 1); }
    ~Speichergrenze() { unsetenv("FLAVO_EXCEL_SPEICHER_MB"); }
};

// One shared string of 1 MiB referenced by 2000 cells must fit in a 16 MB budget, whereas 2000
// copies would take about 2000 MiB. The same file must then be refused under a 1 MB budget, which
// the one string alone exceeds.
TEST_F(ExcelTest, GeteilterTextWirdEinmalGehaltenUndDieGrenzeGilt) {
    // 2000 cells of one 1 MB text: held once, they fit a budget of 16 MB; a copy per cell
    // would need 2 GB.
    const std::string lang(1 << 20, 'x');
    std::string zellen;
    // The cells carry no r attribute, so each lands in column A of its row, and all refer to
    // shared string 0.
    for (int i = 1; i <= 2000; ++i) zellen += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>0</v></c></row>";
    auto p = test::Scratch() / "lang.xlsx";
    ZweiBlätter(p, Blattxml(zellen), Blattxml(""), "<si><t>" + lang + "</t></si>");
    {
        // The inner scope ends the 16 MB budget before the 1 MB one is set.
        Speichergrenze grenze("16");
        auto mappe = Öffnen(p);
        auto blatt = mappe->Worksheets("Eins");
        EXPECT_EQ(blatt->Cells(1, 1).Value(), Variant(lang));
        EXPECT_EQ(blatt->Cells(2000, 1).Value(), Variant(lang));
        mappe->Close();
    }
    Speichergrenze grenze("1");
    std::string text;
    EXPECT_EQ(FehlerVon([&] { Öffnen(p); }, &text), 1004);
    EXPECT_NE(text.find("Der Speicher reicht nicht aus: die Arbeitsmappe braucht mehr als 1 MB."), std::string::npos)
        << text;
    // The refused open leaves nothing in the collection.
    EXPECT_EQ(Application::Global()->Workbooks().Count(), 0);
}

// The same check for a .xls written by LibreOffice: 20000 cells × 32000 characters would be
// 640,000,000 bytes if each cell kept its own copy.
TEST_F(ExcelTest, GeteilterTextEinerXlsWirdEinmalGehalten) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    // 20,000 cells of one text of 32,000 characters (the longest a cell of the format holds),
    // saved as .xls by LibreOffice: held once, they fit 16 MB; a copy per cell would need 640 MB.
    const std::string lang(32000, 'x');
    std::string zellen;
    for (int i = 1; i <= 20000; ++i) zellen += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>0</v></c></row>";
    auto dir = test::Scratch();
    ZweiBlätter(dir / "lang.xlsx", Blattxml(zellen), Blattxml(""), "<si><t>" + lang + "</t></si>");
    // LibreOffice writes lang.xls next to lang.xlsx, inside the scratch directory.
    const std::string befehl = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (dir / "profil").string() + " --headless --norestore --convert-to xls lang.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(dir / "soffice.log");
    Speichergrenze grenze("16");
    auto mappe = Öffnen(dir / "lang.xls");
    auto blatt = mappe->Worksheets("Eins");
    EXPECT_EQ(blatt->Cells(1, 1).Value(), Variant(lang));
    EXPECT_EQ(blatt->Cells(20000, 1).Value(), Variant(lang));
    // Row 20001 lies past the data and must read as Empty.
    EXPECT_EQ(blatt->Cells(20001, 1).Value(), Variant());
}

// LibreOffice saves the formulas as .xls; the test then rewrites the type of three formula records
// to the Excel 3 and 4 types. The layer must read each cell's stored result as LibreOffice does,
// and log nothing.
TEST_F(ProtokollTest, FormelsätzeVonExcel3Und4GebenIhrErgebnis) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    // LibreOffice saves the formulas as .xls; their records then get the types of Excel 3 and 4.
    auto dir = test::Scratch();
    ZweiBlätter(dir / "formeln.xlsx",
                Blattxml("<row r=\"2\"><c r=\"A2\"><v>7</v></c><c r=\"B2\"><f>A2*6</f><v>42</v></c>"
                         "<c r=\"C2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                         "<c r=\"D2\" t=\"b\"><f>A2=7</f><v>1</v></c></row>"),
                Blattxml(""));
    const std::string befehl = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (dir / "profil").string() + " --headless --norestore --convert-to xls formeln.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(dir / "soffice.log");
    std::string xls = test::DateiLesen(dir / "formeln.xls");
    // A formula record of the cell at row 2 (from 0: 1) and `spalte`: type, length, row, column.
    auto umtaufen = [&](uint16_t spalte, char typHoch) {
        for (size_t o = 0; o + 8 < xls.size(); ++o)
            if (xls[o] == 0x06 && xls[o + 1] == 0 && xls[o + 3] == 0 && xls[o + 4] == 1 && xls[o + 5] == 0 &&
                xls[o + 6] == static_cast<char>(spalte) && xls[o + 7] == 0 && xls[o + 2] >= 20) {
                xls[o + 1] = typHoch;
                return true;
            }
        return false;
    };
    // Types 0x0206 for B2 and D2 and 0x0406 for C2: the Excel 3 and Excel 4 formula types that
    // AltesBlatt also writes.
    ASSERT_TRUE(umtaufen(1, 0x02));
    ASSERT_TRUE(umtaufen(2, 0x04));
    ASSERT_TRUE(umtaufen(3, 0x02));
    auto p = dir / "alt.xls";
    test::DateiSchreiben(p, xls);
    // LibreOffice reads the changed file, so its view of the old record types is the reference.
    const auto lo = LibreOfficeLiest({p});
    ASSERT_TRUE(lo.count("alt.xls"));
    auto mappe = Öffnen(p);
    auto blatt = mappe->Worksheets("Eins");
    PrüfeZellen(blatt, {{2, 1, 7.0}, {2, 2, 42.0}, {2, 3, "ab"}, {2, 4, true}}, "alt.xls");
    for (int32_t s = 1; s <= 4; ++s) WieLibreOffice(blatt->Cells(2, s).Value(), lo.at("alt.xls"), 2, s);
    // Protokoll()[0] is only evaluated when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(Protokoll().empty()) << Protokoll()[0];
}

// The workbook is written unencrypted, saved as .xls by LibreOffice, and then encrypted in six
// ways. Each encrypted file must read like the clear one, both directly and after msoffcrypto-tool
// decrypts it. A copy under another password must be refused.
TEST_F(ExcelTest, MitDemStandardkennwortVerschlüsselteMappenWerdenGelesen) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    if (std::system("command -v msoffcrypto-tool > /dev/null 2>&1") != 0) GTEST_SKIP() << "no msoffcrypto-tool";
    using test::kennwort::Rc4Art;
    auto dir = test::Scratch();
    test::XlsxSchreiben(dir / "klar.xlsx", {{"Flurstück", "Fläche"}, {"12/3", 1250.0}, {"frei", true}});
    const std::string befehl = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (dir / "profil").string() + " --headless --norestore --convert-to xls klar.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(dir / "soffice.log");
    const std::vector<Erwartet> zellen{{1, 1, "Flurstück"}, {1, 2, "Fläche"}, {2, 1, "12/3"},
                                       {2, 2, 1250.0},      {3, 1, "frei"},   {3, 2, true}};
    struct Fall {
        const char* name;
        std::function<void(const std::filesystem::path&, const std::string&)> schreiben;
        // Cases with false skip only the LibreOffice comparison, not the layer's own reading.
        bool libreOffice = true;  // LibreOffice 7.4 opens no workbook with a 40-bit CryptoAPI key
    };
    // art is captured by value. dir is captured by reference, which stays valid since the returned
    // lambdas run within this test.
    auto xls = [&](Rc4Art art) {
        return [&, art](const std::filesystem::path& p, const std::string& kw) {
            test::kennwort::XlsVerschlüsseln(dir / "klar.xls", p, kw, art);
        };
    };
    // agil picks the agile method of .xlsx encryption; version is passed on to XlsxVerschlüsseln,
    // 4 unless given.
    auto xlsx = [&](bool agil, uint16_t version = 4) {
        return [&, agil, version](const std::filesystem::path& p, const std::string& kw) {
            test::kennwort::XlsxVerschlüsseln(dir / "klar.xlsx", p, kw, agil, version);
        };
    };
    const std::vector<Fall> fälle{{"rc4.xls", xls(Rc4Art::Einfach)},
                                  {"standard22.xlsx", xlsx(false, 2)},
                                  {"cryptoapi40.xls", xls(Rc4Art::CryptoApi40), false},
                                  {"cryptoapi128.xls", xls(Rc4Art::CryptoApi128)},
                                  {"standard.xlsx", xlsx(false)},
                                  {"agil.xlsx", xlsx(true)}};
    std::vector<std::filesystem::path> standard;
    for (const auto& f : fälle) {
        standard.push_back(dir / f.name);
        // VelvetSweatshop is Excel's well-known default encryption password. The layer must open
        // files under it without being told a password.
        f.schreiben(standard.back(), "VelvetSweatshop");
        f.schreiben(dir / (std::string("geheim-") + f.name), "geheim");
    }
    // Only the files under the default password go to LibreOffice.
    const auto lo = LibreOfficeLiest(standard);
    for (size_t i = 0; i < fälle.size(); ++i) {
        const std::string name = fälle[i].name;
        SCOPED_TRACE(name);
        // A reader we did not write takes the file for what it claims to be.
        auto entschlüsselt = dir / ("entschlüsselt-" + name);
        // The decrypted copy is written by a separate program. Reading it too shows that the
        // layer's result matches the file's real content.
        std::string msoff = "msoffcrypto-tool -p VelvetSweatshop '" + standard[i].string() + "' '" +
                            entschlüsselt.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(msoff.c_str()), 0);
        for (const auto& p : {standard[i], entschlüsselt}) {
            auto mappe = Öffnen(p);
            auto blatt = mappe->Worksheets("ALB");
            PrüfeZellen(blatt, zellen, p.filename().string());
            // LibreOffice's reading is compared only for the encrypted file, and only where the
            // case allows it.
            if (p == standard[i] && fälle[i].libreOffice) {
                ASSERT_TRUE(lo.count(name)) << "LibreOffice did not read it";
                for (const auto& e : zellen) WieLibreOffice(blatt->Cells(e.zeile, e.spalte).Value(), lo.at(name), e.zeile, e.spalte);
            }
            mappe->Close();
        }
        std::string text;
        // Under any password other than the default, the workbook is refused with its own message.
        EXPECT_EQ(FehlerVon([&] { Öffnen(dir / ("geheim-" + name)); }, &text), 1004);
        EXPECT_NE(text.find("Die Arbeitsmappe ist mit einem Kennwort verschlüsselt."), std::string::npos) << text;
    }
}

// ---- parts with a DTD, the parsers' messages ----

// True in the sanitizer build, whose memory use says nothing about the layer's.
constexpr bool MitAdressprüfung() {
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines __SANITIZE_ADDRESS__ under -fsanitize=address. Clang reports it through
    // __has_feature instead, which the next branch tests.
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The resident size of this process in MiB.
double ResidentMiB() {
    // The second field of /proc/self/statm is the resident size in pages. For example, 2560 pages
    // of 4096 bytes give 10 MiB.
    std::ifstream statm("/proc/self/statm");
    long seiten = 0, resident = 0;
    statm >> seiten >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A DOCTYPE declaring `n` entities that no cell uses.
std::string Dtd(const char* wurzel, int n) {
    // Entities e0 … e(n-1), each with the value "Wert i", declared ahead of the root element named
    // wurzel.
    std::string d = std::string("<?xml version=\"1.0\"?><!DOCTYPE ") + wurzel + " [";
    for (int i = 0; i < n; ++i) d += "<!ENTITY e" + std::to_string(i) + " \"Wert " + std::to_string(i) + "\">";
    return d + "]>";
}

TEST_F(ExcelTest, MappeMitDtdGibtAllesWiederFrei) {
    // 20,000 declared entities in the sheet and in the shared strings: the parser's document of
    // them takes some 6 MB per open if it were kept.
    auto p = test::Scratch() / "dtd.xlsx";
    // The sheet part carries the DTD. The shared-strings part is given one of its own just below,
    // through a ".neu" copy for the same reason as elsewhere.
    ZweiBlätter(p, Dtd("worksheet", 20000) + Blattxml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>4</v></c></row>"),
                Blattxml(""), "<si><t>Hallo</t></si>");
    test::TeilErsetzen(p, p.string() + ".neu", "xl/sharedStrings.xml", Dtd("sst", 20000) + "<sst " + Ns + "><si><t>Hallo</t></si></sst>");
    std::filesystem::rename(p.string() + ".neu", p);
    // One full round: open, read a shared string and a number, close.
    auto einmal = [&] {
        auto mappe = Öffnen(p);
        auto blatt = mappe->Worksheets("Eins");
        EXPECT_EQ(blatt->Cells(1, 1).Value(), Variant("Hallo"));
        EXPECT_EQ(blatt->Cells(1, 2).Value(), Variant(4.0));
        mappe->Close();
    };
    // Five rounds first, so the allocator's pools and caches reach their steady size before
    // measuring.
    for (int i = 0; i < 5; ++i) einmal();
    const double vorher = ResidentMiB();
    // 45 measured rounds. At some 6 MB kept per open, the growth would come to about 270 MB
    // against the bound of 16.
    for (int i = 0; i < 45; ++i) einmal();
    const double nachher = ResidentMiB();
    // The growth goes into the test report whether or not it is checked.
    RecordProperty("Zuwachs_MiB", std::to_string(nachher - vorher));
    // Under the sanitizer, freed memory stays in its quarantine; LeakSanitizer checks that build.
    if (!MitAdressprüfung()) {
        EXPECT_LT(nachher - vorher, 16.0) << "resident " << vorher << " MiB before, " << nachher << " MiB after 45 opens";
    }
}

// Three broken sheet parts, read through the streaming parser when "Eins" is asked for, and one
// broken workbook part read through the tree parser. The message must name the part, a German
// reason, the line or byte, and the parser's own words, all on one line ending in a period.
TEST_F(ProtokollTest, KaputtesXmlWirdAufDeutschBenannt) {
    struct Fall {
        const char* name;
        std::string blatt;                // the part of sheet "Eins"
        const char* deutsch;              // the reason in German
        const char* detail;               // the parser's own words behind it
    };
    const std::vector<Fall> fälle{
        {"entity.xlsx", Blattxml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&lol9;</v></c></row>"),
         "ein Entity ist nicht deklariert", "libxml2: Entity 'lol9' not defined"},
        {"tag.xlsx", std::string("<worksheet ") + Ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v x=\"1\"</v></c></row></sheetData></worksheet>",
         "ein Start-Tag ist nicht abgeschlossen", "libxml2: Couldn't find end of Start Tag v"},
        {"ende.xlsx", std::string("<worksheet ") + Ns + "><sheetData><row r=\"1\">", "der Teil endet nicht mit seinem Wurzelelement",
         "libxml2: Extra content at the end of the document"},
    };
    auto dir = test::Scratch();
    for (const auto& f : fälle) {
        SCOPED_TRACE(f.name);
        // Only sheet 1 is broken, so Open succeeds and the failure shows when "Eins" is asked for.
        ZweiBlätter(dir / f.name, f.blatt, Blattxml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
        auto mappe = Öffnen(dir / f.name);
        std::string text;
        EXPECT_EQ(FehlerVon([&] { mappe->Worksheets("Eins"); }, &text), 1004);
        // The expected text runs to the parser's detail. What follows it, up to the final period,
        // is not fixed.
        const std::string erwartet = "Der Teil 'xl/worksheets/sheet1.xml' ist kein gültiges XML: " + std::string(f.deutsch) + " (Zeile 1; " + f.detail;
        EXPECT_NE(text.find(erwartet), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(text.back(), '.') << text;
        mappe->Close();
    }
    // The small parts go through the tree parser.
    test::XlsxSchreiben(dir / "gut.xlsx", {{"a"}});
    // A workbook part holding only the XML declaration has no root element, and the whole Open
    // fails.
    test::TeilErsetzen(dir / "gut.xlsx", dir / "leer.xlsx", "xl/workbook.xml", "<?xml version=\"1.0\"?>");
    std::string text;
    EXPECT_EQ(FehlerVon([&] { Öffnen(dir / "leer.xlsx"); }, &text), 1004);
    EXPECT_NE(text.find("Der Teil 'xl/workbook.xml' ist kein gültiges XML: es fehlt das Wurzelelement (Byte "), std::string::npos)
        << text;
    EXPECT_NE(text.find("; pugixml: No document element found)."), std::string::npos) << text;
}

// ---- the memory budget ----

TEST_F(ExcelTest, DreiBlätterBleibenImSpeicherbudget) {
    // 3 x 30,000 rows of 16 texts: some 115 MB of cells and texts. Read in a child process each,
    // under a budget it passes and under one it fits; the resident peak of the read must stay
    // within the budget and 5 percent.
    auto p = test::Scratch() / "drei.xlsx";
    // 30000 rows of 16 inline texts of 16 characters each: 480,000 cells per sheet, 1,440,000 over
    // the three sheets.
    std::string blatt = std::string("<worksheet ") + Ns + "><sheetData>";
    for (int z = 1; z <= 30000; ++z) {
        blatt += "<row>";
        for (int s = 0; s < 16; ++s) blatt += "<c t=\"str\"><v>Flur 0123456789A</v></c>";
        blatt += "</row>";
    }
    blatt += "</sheetData></worksheet>";
    // The same part for sheets 1 and 2; the block below adds a third.
    ZweiBlätter(p, blatt, blatt);
    auto mitDrittem = p.string() + ".drei";
    {
        // A third worksheet beside the two.
        std::string wb = std::string("<workbook ") + Ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                         "<sheet name=\"Eins\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Zwei\" sheetId=\"2\" r:id=\"rId2\"/>"
                         "<sheet name=\"Drei\" sheetId=\"3\" r:id=\"rId4\"/></sheets></workbook>";
        // The relationships keep rId1 to rId3 as ZweiBlätter wrote them and add rId4 for
        // sheet3.xml.
        const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                           "<Relationship Id=\"rId2\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                           "<Relationship Id=\"rId3\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                           "<Relationship Id=\"rId4\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet3.xml\"/></Relationships>";
        // TeilErsetzen cannot write onto its own source, so the steps alternate between p and the
        // ".drei" copy: first add sheet3.xml, then the workbook with three sheets, then the
        // relationships. The last copy then takes p's place.
        test::TeilErsetzen(p, mitDrittem, "xl/worksheets/sheet3.xml", blatt);
        test::TeilErsetzen(mitDrittem, p, "xl/workbook.xml", wb);
        test::TeilErsetzen(p, mitDrittem, "xl/_rels/workbook.xml.rels", rels);
        std::filesystem::rename(mitDrittem, p);
    }
    struct Fall {
        const char* mb;
        bool gelesen;
    };
    // 64 MB is too little and must give the budget message; 160 MB must read the last cell of
    // "Drei".
    for (const Fall& f : {Fall{"64", false}, Fall{"160", true}}) {
        SCOPED_TRACE(std::string("budget ") + f.mb + " MB");
        // The child gives the free memory it took over from this process back to the system and
        // starts its peak afresh, so that what it measures is the read's alone.
        int rohr[2];
        ASSERT_EQ(pipe(rohr), 0);
        // The read runs in a forked child, so its peak covers this one read and not what earlier
        // tests left in this process.
        pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            close(rohr[0]);
            setenv("FLAVO_EXCEL_SPEICHER_MB", f.mb, 1);
            // Gives free heap pages inherited from the parent back to the system before the
            // baseline is taken.
            malloc_trim(0);
            // Writing 5 to clear_refs resets the kernel's record of the process's peak resident
            // size.
            std::ofstream("/proc/self/clear_refs") << "5";
            const double vorher = ResidentMiB();
            // 0: read and value right; 3: read but value wrong; 1: the expected budget message; 4:
            // another Laufzeitfehler; 2 stays only if no branch set it.
            int ergebnis = 2;
            try {
                auto mappe = Öffnen(p);
                auto drei = mappe->Worksheets("Drei");
                // Row 30000, column 16 is the last cell of the sheet.
                ergebnis = drei->Cells(30000, 16).Value() == Variant("Flur 0123456789A") ? 0 : 3;
            } catch (const Laufzeitfehler& e) {
                ergebnis = e.Beschreibung().find("Der Speicher reicht nicht aus: die Arbeitsmappe braucht mehr als " +
                                                 std::string(f.mb) + " MB.") != std::string::npos
                               ? 1
                               : 4;
            }
            rusage nutzung{};
            getrusage(RUSAGE_SELF, &nutzung);
            // Code, resident MiB before, and peak MiB. ru_maxrss is in KiB on Linux, so dividing
            // by 1024 gives MiB.
            const std::string bericht = std::to_string(ergebnis) + " " + std::to_string(vorher) + " " +
                                        std::to_string(static_cast<double>(nutzung.ru_maxrss) / 1024.0);
            // _exit skips atexit handlers and the test framework's teardown in the child. Exit 5
            // marks a failed write, which the parent then rejects through the exit status.
            if (write(rohr[1], bericht.data(), bericht.size()) < 0) _exit(5);
            _exit(0);
        }
        // The parent must close its own write end, or read would never see end of file once the
        // child exits.
        close(rohr[1]);
        std::string bericht;
        char puffer[256];
        for (ssize_t n; (n = read(rohr[0], puffer, sizeof puffer)) > 0;) bericht.append(puffer, static_cast<size_t>(n));
        close(rohr[0]);
        int status = 0;
        ASSERT_EQ(waitpid(kind, &status, 0), kind);
        // A crash or exit 5 in the child fails here before the report is parsed.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        int ergebnis = -1;
        double vorher = 0, spitze = 0;
        std::istringstream(bericht) >> ergebnis >> vorher >> spitze;
        EXPECT_EQ(ergebnis, f.gelesen ? 0 : 1) << bericht;
        RecordProperty(std::string("Spitze_MiB_bei_") + f.mb, std::to_string(spitze - vorher));
        if (!MitAdressprüfung()) {
            // Peak minus baseline must stay below the budget plus 5 percent: 168 MiB for 160, 67.2
            // for 64.
            EXPECT_LT(spitze - vorher, std::stod(f.mb) * 1.05) << "resident " << vorher << " MiB before the read, peak " << spitze;
        }
    }
}

// ---- XOR obfuscation ----

// Every cell of the first rows of LibreOffice's CSV compared with the sheet; returns how many
// were not empty. Dates are left out: LibreOffice shows them in the file's own format.
int32_t WieLibreOfficeAlle(const ComPtr<excel::Worksheet>& blatt, const std::vector<std::vector<std::string>>& lo) {
    int32_t verglichen = 0;
    // Rows run to one past the CSV's last row, capped at 40, so the row after the data must read
    // as empty too. For example, a 3-row CSV checks rows 1 to 4 in columns 1 to 8.
    for (int32_t z = 1; z <= std::min<int32_t>(static_cast<int32_t>(lo.size()) + 1, 40); ++z)
        for (int32_t sp = 1; sp <= 8; ++sp) {
            const Variant v = blatt->Cells(z, sp).Value();
            // Dates are skipped because LibreOffice's CSV shows them in the file's format, not as
            // a serial.
            if (v.Typ() == VarTyp::Date) continue;
            SCOPED_TRACE("(" + std::to_string(z) + "," + std::to_string(sp) + ")");
            WieLibreOffice(v, lo, z, sp);
            // Only non-empty cells count, so an all-empty sheet cannot pass the callers' minimum.
            if (v.Typ() != VarTyp::Empty) ++verglichen;
        }
    return verglichen;
}

TEST_F(ExcelTest, MitDemStandardkennwortVerschleierteXlsWerdenGelesen) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    FLAVO_BRAUCHT_FIXTURES();
    // No program at hand writes the obfuscation (LibreOffice writes no 5/95 workbook at all, and
    // msoffcrypto-tool does not read the obfuscation): the files are made by the test's own
    // writer, from LibreOffice's .xls of 97-2003 and from another program's 5/95 workbook, and
    // LibreOffice reads them back as the check.
    auto dir = test::Scratch();
    test::XlsxSchreiben(dir / "klar.xlsx", {{"Flurstück", "Fläche"}, {"12/3", 1250.0}, {"frei", true}});
    const std::string befehl = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (dir / "profil").string() + " --headless --norestore --convert-to xls klar.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(dir / "soffice.log");
    struct Fall {
        const char* name;
        std::filesystem::path quelle;
        std::vector<Erwartet> zellen;
    };
    const std::vector<Fall> fälle{
        {"xor97.xls", dir / "klar.xls",
         {{1, 1, "Flurstück"}, {1, 2, "Fläche"}, {2, 1, "12/3"}, {2, 2, 1250.0}, {3, 1, "frei"}, {3, 2, true}}},
        {"xor95.xls", test::Fixtures() / "foreign-workbooks" / "biff5-rich-text-string.xls",
         {{4, 1, 1788.0}, {4, 2, "McNally"}, {4, 3, "Henry"}}}};
    std::vector<std::filesystem::path> verschleiert;
    for (const auto& f : fälle) {
        verschleiert.push_back(dir / f.name);
        test::kennwort::XlsVerschleiern(f.quelle, verschleiert.back(), "VelvetSweatshop");
        test::kennwort::XlsVerschleiern(f.quelle, dir / (std::string("geheim-") + f.name), "Kennwort4711abc");
        test::kennwort::XlsVerschleiern(f.quelle, dir / (std::string("zweimal-") + f.name), "VelvetSweatshop", true);
    }
    const auto lo = LibreOfficeLiest(verschleiert);
    for (size_t i = 0; i < fälle.size(); ++i) {
        const std::string name = fälle[i].name;
        SCOPED_TRACE(name);
        auto mappe = Öffnen(verschleiert[i]);
        // The sheet is reached through the active workbook by the active sheet's name, as an
        // import would.
        auto blatt = Application::Global()->Worksheets(mappe->ActiveSheet()->Name());
        PrüfeZellen(blatt, fälle[i].zellen, name);
        ASSERT_TRUE(lo.count(name)) << "LibreOffice did not read it";
        // At least as many non-empty cells must agree with LibreOffice as the case lists
        // explicitly.
        EXPECT_GE(WieLibreOfficeAlle(blatt, lo.at(name)), static_cast<int32_t>(fälle[i].zellen.size()));
        mappe->Close();
        std::string text;
        EXPECT_EQ(FehlerVon([&] { Öffnen(dir / ("geheim-" + name)); }, &text), 1004);
        EXPECT_NE(text.find("Die Arbeitsmappe ist mit einem Kennwort verschlüsselt."), std::string::npos) << text;
        // A second FILEPASS record would decrypt what is already clear: the workbook is refused.
        EXPECT_EQ(FehlerVon([&] { Öffnen(dir / ("zweimal-" + name)); }, &text), 1004);
        EXPECT_NE(text.find("Die Arbeitsmappe ist zweimal verschlüsselt."), std::string::npos) << text;
    }
}

// ---- Excel 3 and 4 ----

TEST_F(ProtokollTest, TabellenVonExcel3Und4LesenWieLibreOffice) {
    // Cells are given from 0 to AltesBlatt and read from 1. For example, {3, 0, 45352.0, false, 2}
    // becomes A4, a Date through format 2, and row 5 must be empty.
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    FLAVO_BRAUCHT_FIXTURES();
    // Excel 3 and 4 worksheets assembled at test time (no program at hand writes them), and an
    // Excel 4 worksheet of another program's tests, each compared cell by cell with LibreOffice.
    const std::vector<test::AlteZelle> zellen{
        {0, 0, "Flurstück"}, {0, 1, "Fläche"},     {0, 2, "frei"},
        {1, 0, "12/3"},      {1, 1, 1250.5, false, 1}, {1, 2, true},
        {2, 0, "ab", true},  {2, 1, 42.0, true},   {2, 2, false, true},
        {3, 0, 45352.0, false, 2}};
    auto dir = test::Scratch();
    // The two files built here, plus an Excel 4 fixture written by another program.
    std::vector<std::filesystem::path> dateien{dir / "excel3.xls", dir / "excel4.xls", dir / "fremd4.xls"};
    test::DateiSchreiben(dateien[0], test::AltesBlatt(3, zellen));
    test::DateiSchreiben(dateien[1], test::AltesBlatt(4, zellen));
    std::filesystem::copy_file(test::Fixtures() / "foreign-workbooks" / "biff4_no_format_no_window2.xls", dateien[2]);
    const auto lo = LibreOfficeLiest(dateien);
    for (const auto& p : dateien) {
        const std::string name = p.filename().string();
        SCOPED_TRACE(name);
        auto mappe = Öffnen(p);
        ASSERT_EQ(mappe->SheetCount(), 1);
        // The sheet has no name in these files, so it takes the file's stem: excel3, excel4,
        // fremd4.
        EXPECT_EQ(mappe->ActiveSheet()->Name(), p.stem().string());  // the file's name, as the sheet has none
        auto blatt = Application::Global()->Worksheets(mappe->ActiveSheet()->Name());
        // The fixture's contents are only compared with LibreOffice, not with a fixed list.
        if (name != "fremd4.xls")
            PrüfeZellen(blatt, {{1, 1, "Flurstück"}, {2, 2, 1250.5}, {2, 3, true}, {3, 1, "ab"}, {3, 2, 42.0}, {3, 3, false},
                                {4, 1, Datum{45352.0}}, {5, 1, Variant()}},
                        name);
        ASSERT_TRUE(lo.count(name)) << "LibreOffice did not read it";
        // More than three agreeing non-empty cells per file.
        EXPECT_GT(WieLibreOfficeAlle(blatt, lo.at(name)), 3);
        mappe->Close();
    }
    // Reading must log nothing. Protokoll()[0] is only evaluated when the list is not empty.
    EXPECT_TRUE(Protokoll().empty()) << Protokoll()[0];
}

// ---- sheets that are not where the workbook says ----

TEST_F(ProtokollTest, BlattAußerhalbSeinesPlatzesWirdAbgewiesen) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    auto dir = test::Scratch();
    ZweiBlätter(dir / "zwei.xlsx", Blattxml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"),
                Blattxml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
    const std::string befehl = "cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (dir / "profil").string() + " --headless --norestore --convert-to xls zwei.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(dir / "soffice.log");
    // The streams of LibreOffice's compound file, by name; only "Workbook" is changed and written
    // back.
    const auto ströme = test::kennwort::VerbundLesen(dir / "zwei.xls");
    const std::string strom = ströme.at("Workbook");
    // The sheet entries (BOUNDSHEET), in order; each begins with its sheet's stream offset.
    std::vector<size_t> einträge;
    // Walks the records by their length field: each record is 4 header bytes plus its data. For
    // each sheet entry (0x0085), the position of its data is kept, where the sheet's 32-bit stream
    // offset begins.
    for (size_t o = 0; o + 4 <= strom.size(); o += 4 + test::kennwort::U16(strom, o + 2))
        if (test::kennwort::U16(strom, o) == 0x0085) einträge.push_back(o + 4);
    ASSERT_EQ(einträge.size(), 2u);
    struct Fall {
        const char* name;
        std::vector<std::pair<size_t, uint32_t>> versätze;  // entry, offset written into it
        const char* wohin;                                  // nullptr: the workbook is refused
    };
    const uint32_t hinterDemEnde = static_cast<uint32_t>(strom.size()) + 100;
    // Sheet 1's offset, put together from two little-endian 16-bit halves: low | high << 16.
    const uint32_t blatt1 = static_cast<uint32_t>(test::kennwort::U16(strom, einträge[0])) |
                            (static_cast<uint32_t>(test::kennwort::U16(strom, einträge[0] + 2)) << 16);
    // Sheet 2's offset is bent three ways: to 0, inside the globals; 100 past the stream's end;
    // and 4 bytes into sheet 1, which is not a sheet start. In the last case both offsets are set
    // to 0.
    for (const Fall& f : {Fall{"in-die-globalen.xls", {{1, 0}}, "in deren eigene Daten."},
                          Fall{"hinter-das-ende.xls", {{1, hinterDemEnde}}, "hinter das Ende der Datei."},
                          Fall{"kein-anfang.xls", {{1, blatt1 + 4}}, "auf keinen Blattanfang."},
                          Fall{"beide.xls", {{0, 0}, {1, 0}}, nullptr}}) {
        SCOPED_TRACE(f.name);
        std::string s = strom;
        for (auto [e, v] : f.versätze) s.replace(einträge[e], 4, test::kennwort::Le32(v));
        const auto p = dir / f.name;
        // The compound file is rewritten with the changed Workbook stream as its only stream.
        test::kennwort::VerbundSchreiben(p, {{"Workbook", s}});
        Protokoll().clear();
        std::string text;
        // With both entries bad, the first sheet's failure refuses the whole workbook, and its
        // message names "Eins".
        if (!f.wohin) {
            EXPECT_EQ(FehlerVon([&] { Öffnen(p); }, &text), 1004);
            EXPECT_NE(text.find("Das Blatt 'Eins' ist nicht zu finden: sein Eintrag in der Arbeitsmappe zeigt in deren eigene Daten."),
                      std::string::npos)
                << text;
            continue;
        }
        // With only "Zwei" bad, the workbook opens and "Eins" reads. Asking for "Zwei" fails, and
        // the same reason is logged once behind the sheet's name.
        auto mappe = Öffnen(p);
        EXPECT_EQ(mappe->Worksheets("Eins")->Cells(1, 1).Value(), Variant(1.0));
        const std::string grund = "Das Blatt 'Zwei' ist nicht zu finden: sein Eintrag in der Arbeitsmappe zeigt " + std::string(f.wohin);
        EXPECT_EQ(FehlerVon([&] { mappe->Worksheets("Zwei"); }, &text), 1004);
        EXPECT_NE(text.find(grund), std::string::npos) << text;
        ASSERT_EQ(Protokoll().size(), 1u);
        EXPECT_NE(Protokoll()[0].find("Blatt 'Zwei': " + grund), std::string::npos) << Protokoll()[0];
        mappe->Close();
    }
}

// Only the relationship types change; the parts stay as ZweiBlätter wrote them.
TEST_F(ExcelTest, MappeOhneTabellenblattSagtEs) {
    // Both sheets of the package are chart sheets: the workbook opens, as in the spreadsheet,
    // but no name finds a worksheet, and the failure says why.
    auto dir = test::Scratch();
    ZweiBlätter(dir / "zwei.xlsx", Blattxml(""), Blattxml(""));
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Both sheets' relationships now have the chartsheet type, so neither sheet counts as a
    // worksheet.
    test::TeilErsetzen(dir / "zwei.xlsx", dir / "diagramme.xlsx", "xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rel + "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" + rel + "/chartsheet\" Target=\"chartsheets/sheet2.xml\"/></Relationships>");
    auto mappe = Öffnen(dir / "diagramme.xlsx");
    // The active tab is then a chart.
    EXPECT_EQ(mappe->ActiveSheet()->Type(), excel::xlChart);
    // Every name, even an empty one, gets this one exact text instead of the usual not-found
    // error.
    for (const std::string name : {"Eins", "Zwei", ""}) {
        SCOPED_TRACE(name);
        std::string text;
        EXPECT_EQ(FehlerVon([&] { mappe->Worksheets(name); }, &text), 1004);
        EXPECT_EQ(text, "Die Arbeitsmappe enthält kein Tabellenblatt.");
    }
    mappe->Close();
}

}  // namespace

// The workbook layer: workbooks made by the office suites, workbooks written by libxlsxwriter,
// damaged files and the objects' life cycle.
#include <gtest/gtest.h>

#include "Mappenschreiber.h"
#include "platform/excel/Excel.h"
#include "runtime/Datum.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using excel::Application;

namespace {

ComPtr<excel::Workbook> Öffnen(const std::filesystem::path& p) {
    return Application::Global()->Workbooks().Open(p.string());
}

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
    int32_t zeile, spalte;
    Variant wert;
    bool fehlerwert = false;
};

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

class ExcelTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The application is the process's: leave no workbook open for the next test.
        auto& mappen = Application::Global()->Workbooks();
        while (mappen.Count() > 0) mappen.Item(1)->Close();
    }
};

// ---- workbooks made by Excel and LibreOffice ----

struct Fremd {
    const char* datei;
    const char* aktiv;
    std::vector<Erwartet> zellen;
};

TEST_F(ExcelTest, FremdeMappenGebenIhreWerte) {
    FLAVO_BRAUCHT_FIXTURES();
    const Variant leer;
    const Datum neujahr = DatumAus(2021, 1, 1), zweiter = DatumAus(2021, 1, 2);
    const std::vector<Erwartet> anySheets{{1, 1, 1.0}, {1, 2, 2.0}, {2, 1, 3.0}, {3, 2, 6.0}, {4, 1, leer},
                                          {5, 1, "This workbook contains 4 sheets: Visible, Hidden, VeryHidden and Chart"},
                                          {5, 2, leer}, {6, 1, leer}};
    const std::vector<Fremd> fälle{
        {"any_sheets.xlsx", "Visible", anySheets},
        {"any_sheets.xls", "Visible", anySheets},
        // Dates by their number format; a plain number beside them stays a Double. The elapsed
        // time of 10 days 15:10:10 is a time by its [hh] format.
        {"date.xlsx", "Sheet1",
         {{1, 1, neujahr}, {2, 1, zweiter}, {1, 2, 15.0}, {3, 2, 17.0}, {3, 1, Datum{11.632060185185200}}}},
        // The older format's reader hands times out without their whole days.
        {"date.xls", "Sheet1", {{1, 1, neujahr}, {2, 1, zweiter}, {1, 2, 15.0}, {3, 1, Datum{0.632060185185185}}}},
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
    };
    for (const auto& f : fälle) {
        SCOPED_TRACE(f.datei);
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / f.datei);
        EXPECT_EQ(mappe->Name(), f.datei);
        auto aktiv = mappe->ActiveSheet();
        EXPECT_EQ(aktiv->Name(), f.aktiv);
        EXPECT_EQ(aktiv->Type(), excel::xlWorksheet);
        // As the import reaches it: Worksheets of the application's active workbook.
        PrüfeZellen(Application::Global()->Worksheets(aktiv->Name()), f.zellen, f.datei);
        mappe->Close();
    }
}

TEST_F(ExcelTest, WorksheetsNenntNurArbeitsblätter) {
    FLAVO_BRAUCHT_FIXTURES();
    for (const char* datei : {"any_sheets.xlsx", "any_sheets.xls"}) {
        SCOPED_TRACE(datei);
        auto mappe = Öffnen(test::Fixtures() / "foreign-workbooks" / datei);
        EXPECT_EQ(mappe->SheetCount(), 4);
        // Hidden sheets are worksheets all the same; names compare without case.
        EXPECT_EQ(mappe->Worksheets("hidden")->Name(), "Hidden");
        EXPECT_EQ(mappe->Worksheets("VeryHidden")->Cells(1, 1).Value(), Variant());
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
    const std::vector<std::vector<Variant>> zeilen{
        {"Flurstück", "Fläche", "Bodenwert", "Anteil"},
        {"12/3", 1250.0, 85.5, 500.0},
        {"12/4", 0.125, "frei", leer},
        {leer, leer, leer, leer},
        {"nach Lücke", true, false, Datum{DatumAus(2024, 2, 29).Wert}},
    };
    const std::vector<Erwartet> erwartet{
        {1, 1, "Flurstück"}, {1, 4, "Anteil"}, {2, 1, "12/3"}, {2, 2, 1250.0}, {2, 3, 85.5}, {2, 4, 500.0},
        {3, 2, 0.125}, {3, 3, "frei"}, {3, 4, leer}, {4, 1, leer}, {5, 1, "nach Lücke"}, {5, 2, true},
        {5, 3, false}, {5, 4, DatumAus(2024, 2, 29)}, {6, 1, leer}};
    for (bool inlineText : {false, true}) {
        SCOPED_TRACE(inlineText ? "inline strings" : "shared strings");
        auto p = test::Scratch() / "alb.xlsx";
        test::MappenArt art;
        art.inlineText = inlineText;
        test::XlsxSchreiben(p, zeilen, art);
        auto mappe = Öffnen(p);
        EXPECT_EQ(mappe->ActiveSheet()->Name(), "ALB");
        PrüfeZellen(mappe->Worksheets("ALB"), erwartet, "alb.xlsx");
        mappe->Close();
    }
}

TEST_F(ExcelTest, TextMitFormatiertenAbschnittenIstEinText) {
    auto p = test::Scratch() / "rich.xlsx";
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* fett = workbook_add_format(wb);
    format_set_bold(fett);
    lxw_rich_string_tuple a{nullptr, const_cast<char*>("Flur ")}, b{fett, const_cast<char*>("12")},
        c{nullptr, const_cast<char*>(" Stück")};
    lxw_rich_string_tuple* teile[] = {&a, &b, &c, nullptr};
    worksheet_write_rich_string(ws, 0, 0, teile, nullptr);
    // A control character is kept in the file as an escape of the format.
    worksheet_write_string(ws, 1, 0, "Zeile\x01" "Ende", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    auto mappe = Öffnen(p);
    auto blatt = mappe->Worksheets(mappe->ActiveSheet()->Name());
    EXPECT_EQ(blatt->Cells(1, 1).Value(), Variant("Flur 12 Stück"));
    EXPECT_EQ(blatt->Cells(2, 1).Value(), Variant("Zeile\x01" "Ende"));
}

TEST_F(ExcelTest, AktivesBlattNachDerMappe) {
    struct Fall {
        const char* was;
        test::MappenArt art;
        const char* aktiv;
        int32_t typ;
    };
    test::MappenArt diagramm, zweites;
    diagramm.diagrammAktiv = true;
    zweites.zweitesBlattAktiv = true;
    for (const auto& f : {Fall{"Diagramm", diagramm, "Diagramm", excel::xlChart},
                          Fall{"zweites Blatt", zweites, "Leer", excel::xlWorksheet}}) {
        SCOPED_TRACE(f.was);
        auto p = test::Scratch() / "aktiv.xlsx";
        test::XlsxSchreiben(p, {{"Flurstück"}, {"1/1", 10.0, 2.0}, {"1/2", 20.0, 3.0}, {"1/3", 30.0, 4.0}}, f.art);
        auto mappe = Öffnen(p);
        auto aktiv = mappe->ActiveSheet();
        EXPECT_EQ(aktiv->Name(), f.aktiv);
        EXPECT_EQ(aktiv->Type(), f.typ);
        if (f.typ == excel::xlChart) {
            EXPECT_FALSE(Abfragen<excel::Worksheet>(aktiv.get()));
            EXPECT_TRUE(Abfragen<excel::Chart>(aktiv.get()));
            EXPECT_EQ(FehlerVon([&] { Application::Global()->Worksheets(aktiv->Name()); }), 9);
        }
        // The data sheet stays readable by its name.
        EXPECT_EQ(mappe->Worksheets("ALB")->Cells(4, 2).Value(), Variant(30.0));
        mappe->Close();
    }
}

// ---- refused files ----

TEST_F(ExcelTest, UnlesbareDateienWerdenAbgewiesen) {
    auto dir = test::Scratch();
    auto gut = dir / "gut.xlsx";
    test::XlsxSchreiben(gut, {{"a", 1.0}});
    std::string gutInhalt = test::DateiLesen(gut);
    FLAVO_BRAUCHT_FIXTURES();
    std::string xls = test::DateiLesen(test::Fixtures() / "foreign-workbooks" / "any_sheets.xls");

    test::DateiSchreiben(dir / "halb.xlsx", gutInhalt.substr(0, gutInhalt.size() / 2));
    test::DateiSchreiben(dir / "leer.xlsx", "");
    test::DateiSchreiben(dir / "text.xls", "Flurstück;Fläche\n1/1;100\n");
    test::DateiSchreiben(dir / "halb.xls", xls.substr(0, 1536));
    std::string kopfKaputt = xls;
    kopfKaputt[0x1E] = 20;  // sector shift no compound file has
    test::DateiSchreiben(dir / "kopf.xls", kopfKaputt);
    test::TeilErsetzen(gut, dir / "xml.xlsx", "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>");
    test::TeilErsetzen(gut, dir / "sst.xlsx", "xl/worksheets/sheet1.xml",
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row></sheetData></worksheet>");
    test::TeilErsetzen(gut, dir / "ref.xlsx", "xl/worksheets/sheet1.xml",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A0\"><v>1</v></c></row></sheetData></worksheet>");
    test::TeilErsetzen(gut, dir / "zahl.xlsx", "xl/worksheets/sheet1.xml",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row></sheetData></worksheet>");
    test::TeilErsetzen(gut, dir / "ohneblatt.xlsx", "xl/workbook.xml",
                       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                       "<sheets><sheet name=\"X\" sheetId=\"1\" r:id=\"rId99\"/></sheets></workbook>");
    std::filesystem::create_directory(dir / "ordner.xlsx");

    struct Fall {
        std::string datei;
        const char* grund;  // part of the message
    };
    for (const auto& f : std::vector<Fall>{{"fehlt.xlsx", "nicht gefunden"},
                                           {"ordner.xlsx", "keine Datei"},
                                           {"halb.xlsx", "Zip-Paket"},
                                           {"leer.xlsx", "Dateiformat"},
                                           {"text.xls", "Dateiformat"},
                                           {"halb.xls", ""},
                                           {"kopf.xls", "Kopf"},
                                           {"xml.xlsx", "kein gültiges XML"},
                                           {"sst.xlsx", "gemeinsamen Zeichenfolgen"},
                                           {"ref.xlsx", "Zellbezug"},
                                           {"zahl.xlsx", "Zahl"},
                                           {"ohneblatt.xlsx", "fehlt im Paket"}}) {
        SCOPED_TRACE(f.datei);
        std::string text;
        std::string pfad = (dir / f.datei).string();
        EXPECT_EQ(FehlerVon([&] { Application::Global()->Workbooks().Open(pfad); }, &text), 1004);
        EXPECT_EQ(text.rfind("Die Datei '" + pfad + "' konnte nicht geöffnet werden: ", 0), 0u) << text;
        EXPECT_NE(text.find(f.grund), std::string::npos) << text;
    }
    EXPECT_EQ(FehlerVon([] { Application::Global()->Workbooks().Open(""); }), 1004);
    EXPECT_EQ(Application::Global()->Workbooks().Count(), 0);
}

TEST_F(ExcelTest, ZuGroßerTeilWirdNichtEntpackt) {
    // Packs to about a tenth of a megabyte, unpacks to more than the bound.
    auto dir = test::Scratch();
    auto gut = dir / "gut.xlsx";
    test::XlsxSchreiben(gut, {{"a"}});
    auto bombe = dir / "bombe.xlsx";
    test::TeilErsetzen(gut, bombe, "xl/sharedStrings.xml", std::string(excel::MaxTeilGröße + 1, ' '));
    ASSERT_LT(std::filesystem::file_size(bombe), 2u * 1024 * 1024);
    std::string text;
    EXPECT_EQ(FehlerVon([&] { Öffnen(bombe); }, &text), 1004);
    EXPECT_NE(text.find("zu groß"), std::string::npos) << text;
}

// ---- life cycle ----

TEST_F(ExcelTest, GeschlosseneMappeIstGetrennt) {
    auto app = Application::Global();
    EXPECT_EQ(FehlerVon([&] { app->ActiveWorkbook(); }), 91);
    auto p1 = test::Scratch() / "eins.xlsx";
    test::XlsxSchreiben(p1, {{"eins"}});
    auto p2 = p1.parent_path() / "zwei.xls";
    FLAVO_BRAUCHT_FIXTURES();
    std::filesystem::copy_file(test::Fixtures() / "foreign-workbooks" / "merge_cells.xls", p2);

    auto eins = Öffnen(p1);
    auto zwei = Öffnen(p2);
    EXPECT_EQ(app->Workbooks().Count(), 2);
    // The workbook opened last is the active one.
    EXPECT_EQ(app->ActiveWorkbook().get(), zwei.get());
    EXPECT_EQ(app->Worksheets("Sheet1")->Cells(1, 1).Value(), Variant("Row Merge"));

    auto blatt = zwei->Worksheets("Sheet1");
    zwei->Close();
    EXPECT_EQ(app->Workbooks().Count(), 1);
    EXPECT_EQ(app->ActiveWorkbook().get(), eins.get());
    EXPECT_EQ(app->Worksheets("ALB")->Cells(1, 1).Value(), Variant("eins"));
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
    EXPECT_EQ(FehlerVon([&] { app->Worksheets("ALB"); }), 91);
}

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
        EXPECT_EQ(FehlerVon([] { excel::Range().Value(); }), 91);
        mappe->Close();
    }
}

}  // namespace

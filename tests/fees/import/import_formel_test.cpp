// The parcel data import from an .xls whose cells are formulas: the import reads the results
// the spreadsheet stored. The workbook is written by libxlsxwriter with formulas only and
// saved as .xls by LibreOffice, which computes and stores their results.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <cstdlib>

#include "../../platform/excel/Mappenschreiber.h"
#include "Formulartest.h"
#include "fees/kat1/frmKat1.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"

using namespace flavo;
using fees::frmKat1;

namespace {

const Variant leer;

struct Ergebnis {
    std::vector<std::vector<std::string>> zeilen;  // columns 1 to 5 of every grid line
    std::vector<double> gebühren;
};

class ImportFormel : public test::Formulartest<frmKat1, std::array<std::string, 5>> {
protected:
    void SetUp() override {
        Formulartest::SetUp();
        NeuesDokument();
        ui::SetzeMeldungsBeobachter([this](QMessageBox& box) {
            meldungen_.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
    }
    void TearDown() override {
        ui::CommonDialog::SetzeAntwort({});
        Formulartest::TearDown();
    }

    // The grid of a freshly opened form after importing `datei`.
    Ergebnis Importieren(const std::filesystem::path& datei) {
        frmKat1& form = Öffnen();
        ui::CommonDialog::SetzeAntwort([datei](ui::CommonDialog& d) {
            d.FileName = datei.string();
            return true;
        });
        form.cmdImport.click();
        Ergebnis e;
        for (int32_t r = 1; r <= form.Gitter.Rows(); ++r) {
            auto z = Lesen(form, r);
            e.zeilen.emplace_back(z.begin(), z.end());
        }
        e.gebühren = form.Gebühren;
        return e;
    }

    std::vector<std::string> meldungen_;
};

TEST_F(ImportFormel, FormelnGebenIhreErgebnisseUndDerenGebühren) {
    if (!test::LibreOfficeVorhanden()) GTEST_SKIP() << "no LibreOffice";
    // Areas as a product, a sum of part areas (in columns F and G) and a product again; parcels
    // as a text formula and a number formula. No results are stored in the .xlsx, so LibreOffice
    // computes them when it saves the .xls.
    const auto xlsx = ordner_ / "formeln.xlsx";
    test::XlsxSchreiben(ordner_ / "leer.xlsx", {{"x"}});
    test::TeilErsetzen(
        ordner_ / "leer.xlsx", xlsx, "xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Flurstück</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>Fläche</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1/1</t></is></c><c r=\"B2\"><f>C2*56</f></c>"
        "<c r=\"C2\"><v>12.5</v></c><c r=\"D2\"><v>500</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"1/\"&amp;\"2\"</f></c><c r=\"B3\"><f>SUM(F3:G3)</f></c>"
        "<c r=\"C3\"><v>12.5</v></c><c r=\"F3\"><v>300</v></c><c r=\"G3\"><v>400</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f>4700+11</f></c><c r=\"B4\"><f>150*2</f></c><c r=\"C4\"><v>30.5</v></c></row>"
        "</sheetData></worksheet>");
    const std::string befehl = "cd '" + ordner_.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                               (ordner_ / "lo-profil").string() +
                               " --headless --norestore --convert-to xls formeln.xlsx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << test::DateiLesen(ordner_ / "soffice.log");
    const auto xls = ordner_ / "formeln.xls";
    ASSERT_TRUE(std::filesystem::exists(xls)) << test::DateiLesen(ordner_ / "soffice.log");

    const Ergebnis formeln = Importieren(xls);
    EXPECT_TRUE(meldungen_.empty());
    ASSERT_EQ(formeln.zeilen.size(), 4u);  // the line that was there and three imported ones
    const std::vector<std::vector<std::string>> erwartet{
        {"1/1", "700", "12,5", "500"}, {"1/2", "700", "12,5", "1000"}, {"4711", "300", "30,5", "1000"}};
    for (size_t r = 1; r < 4; ++r) {
        auto z = formeln.zeilen[r];
        z.pop_back();
        EXPECT_EQ(z, erwartet[r - 1]) << "Zeile " << r + 1;
    }
    // The same lines typed in as values cost the same; none is priced at the minimum.
    const Ergebnis werte = Importieren([&] {
        auto p = ordner_ / "werte.xlsx";
        test::XlsxSchreiben(p, {{"Flurstück", "Fläche", "Bodenwert", "Anteil"},
                                {"1/1", 700.0, 12.5, 500.0},
                                {"1/2", 700.0, 12.5, leer},
                                {4711.0, 300.0, 30.5, leer}});
        return p;
    }());
    ASSERT_EQ(werte.zeilen.size(), 4u);
    ASSERT_EQ(werte.gebühren.size(), 5u);
    for (size_t r = 1; r < 4; ++r) {
        SCOPED_TRACE("Zeile " + std::to_string(r + 1));
        EXPECT_EQ(formeln.zeilen[r], werte.zeilen[r]);
        EXPECT_EQ(formeln.gebühren.at(r + 1), werte.gebühren[r + 1]);
        EXPECT_NE(formeln.zeilen[r][4], "  153,39");
    }
    EXPECT_EQ(Log(), "");

    // The .xlsx itself holds no results: its formula cells read as empty, and the log says
    // which they are.
    Importieren(xlsx);
    const std::string log = Log();
    EXPECT_NE(log.find("Blatt 'ALB', Zelle B2: Die Formel hat kein gespeichertes Ergebnis"), std::string::npos) << log;
}

}  // namespace

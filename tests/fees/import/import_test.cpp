// The parcel data import of the parcel-subdivision form, on real widgets (offscreen) with
// workbooks written by libxlsxwriter: the dialog and the message box are answered through the
// UI layer's test hooks.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "../../platform/excel/Mappenschreiber.h"
#include "component/sitzung/SitzungsDaten.h"
#include "fees/kat1/frmKat1.h"
#include "platform/excel/Excel.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"
#include "shared/Fehlerprotokoll.h"
#include "shared/Funktionen.h"
#include "shared/G_Funktionen.h"
#include "testsupport.h"

using namespace flavo;
using fees::frmKat1;

namespace {

const Variant leer;
const std::vector<Variant> Kopf{"Flurstück", "Fläche", "Bodenwert", "Anteil"};

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        ui::AnwendungSicherstellen();
        test::Deutsch();
        ordner_ = test::Scratch();
        FehlerprotokollEinrichten();
        SetzeProtokollOrdner(ordner_);
        auto& w = Sitzung().Werte;
        w.Flurstücksnummer = "12/3";
        w.Fläche = 500;
        w.Bodenwert = 5;
        Sitzung().Vorgaben.Zahlungsziel = false;
        mdi_ = std::make_unique<QMdiArea>();
        mdi_->resize(1000, 700);
        mdi_->show();
        Sitzung().hWndMDI = ui::FensterHandle(mdi_.get());
        auto doc = word::Document::Neu();
        doc->Content().InsertAfter("Rechnung");
        doc->SaveAs(ordner_ / "Auftrag.docx");
        Sitzung().Doc = doc;
        Sitzung().WordApp = doc->Application();
        ui::SetzeMeldungsBeobachter([this](QMessageBox& box) {
            meldungen_.push_back(box.text().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        form_ = std::make_unique<frmKat1>();
        form_->Show();
    }
    void TearDown() override {
        ui::SetzeMeldungsBeobachter({});
        ui::CommonDialog::SetzeAntwort({});
        form_.reset();
        Sitzung().Doc.reset();
        Sitzung().WordApp.reset();
        mdi_.reset();
        SetzeProtokollOrdner({});
    }

    // Clicks Import with the dialog answering `datei` (or cancelling for an empty path).
    void Importieren(const std::filesystem::path& datei) {
        ui::CommonDialog::SetzeAntwort([this, datei](ui::CommonDialog& d) {
            dialog_ = d;
            if (datei.empty()) return false;
            d.FileName = datei.string();
            return true;
        });
        form_->cmdImport.click();
    }
    std::filesystem::path Mappe(const std::vector<std::vector<Variant>>& zeilen, const test::MappenArt& art = {}) {
        auto p = ordner_ / ("alb" + std::to_string(++nummer_) + ".xlsx");
        test::XlsxSchreiben(p, zeilen, art);
        return p;
    }
    std::vector<std::string> Zeile(int32_t r) const {
        std::vector<std::string> z;
        for (int32_t c = 1; c <= 5; ++c) z.push_back(form_->Gitter.CellText(r, c));
        return z;
    }
    std::string Log() const {
        auto p = ordner_ / "Brex.log";
        return std::filesystem::exists(p) ? test::DateiLesen(p) : std::string();
    }
    // Every line's fee stands in the fee list and, formatted, in column 5.
    void PrüfeGebühren() const {
        ASSERT_EQ(form_->Gebühren.size(), static_cast<size_t>(form_->Gitter.Rows()) + 1);
        for (int32_t r = 1; r <= form_->Gitter.Rows(); ++r)
            EXPECT_EQ(form_->Gitter.CellText(r, 5), WertFormatieren(ZahlText(form_->Gebühren[static_cast<size_t>(r)]), 8, 2))
                << "Zeile " << r;
    }

    std::filesystem::path ordner_;
    std::unique_ptr<QMdiArea> mdi_;
    std::unique_ptr<frmKat1> form_;
    std::vector<std::string> meldungen_;
    ui::CommonDialog dialog_;
    int nummer_ = 0;
};

TEST_F(Import, DreiZeilenMitLeeremAnteil) {
    ASSERT_EQ(form_->Gitter.Rows(), 1);
    const std::vector<std::string> vorher = Zeile(1);
    Importieren(Mappe({Kopf, {"1/1", 700.0, 12.5, 500.0}, {"1/2", 700.0, 12.5, leer}, {4711.0, "300", "30,5", ""}}));

    EXPECT_TRUE(meldungen_.empty());
    EXPECT_EQ(dialog_.Filter, "Excel Daten (*.xls;*.xlsx)|*.xls;*.xlsx|Alle Dateien (*.*)|*.*");
    EXPECT_TRUE(dialog_.CancelError);
    EXPECT_EQ(dialog_.DialogTitle, "Datei mit ALB Daten auswählen");
    EXPECT_EQ(dialog_.InitDir, KomponentenOrdner().string());
    ASSERT_EQ(form_->Gitter.Rows(), 4);
    // The line that was there stays; the values are handed over unformatted, numbers as the
    // locale writes them, texts as they are; an empty share and an empty text give "1000".
    EXPECT_EQ(Zeile(1), vorher);
    const std::vector<std::vector<std::string>> erwartet{
        {"1/1", "700", "12,5", "500"}, {"1/2", "700", "12,5", "1000"}, {"4711", "300", "30,5", "1000"}};
    for (int32_t r = 2; r <= 4; ++r) {
        auto z = Zeile(r);
        z.pop_back();
        EXPECT_EQ(z, erwartet[static_cast<size_t>(r - 2)]) << "Zeile " << r;
        EXPECT_EQ(form_->Gitter.RowHeight(r), 300);
    }
    // Every line is priced after the import: half the share, half the fee.
    PrüfeGebühren();
    EXPECT_GT(form_->Gebühren[3], 0.0);
    EXPECT_DOUBLE_EQ(form_->Gebühren[2], form_->Gebühren[3] / 2);
    EXPECT_EQ(excel::Application::Global()->Workbooks().Count(), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(Import, LeereZweiteZeileGibtEineZeileZumMindestsatz) {
    Importieren(Mappe({Kopf, {}, {}, {"1/4", 100.0, 1.0}}));
    ASSERT_EQ(form_->Gitter.Rows(), 2);
    EXPECT_EQ(Zeile(2), (std::vector<std::string>{"", "", "", "1000", "  153,39"}));
    PrüfeGebühren();
}

TEST_F(Import, EndetAnDerErstenLeerenSpalteA) {
    Importieren(Mappe({Kopf, {"1/1", 10.0}, {"1/2", 20.0}, {leer, 30.0, 3.0, 300.0}, {"1/4", 40.0}}));
    ASSERT_EQ(form_->Gitter.Rows(), 3);
    EXPECT_EQ(form_->Gitter.CellText(2, 1), "1/1");
    EXPECT_EQ(form_->Gitter.CellText(3, 1), "1/2");
}

TEST_F(Import, ÄltereArbeitsmappe) {
    FLAVO_BRAUCHT_FIXTURES();
    // Two rows of numbers under a first row; the fourth row is empty.
    Importieren(test::Fixtures() / "foreign-workbooks" / "any_sheets.xls");
    ASSERT_EQ(form_->Gitter.Rows(), 3);
    auto z = Zeile(3);
    z.pop_back();
    EXPECT_EQ(z, (std::vector<std::string>{"5", "6", "", "1000"}));
    PrüfeGebühren();
}

TEST_F(Import, ZeilenKommenAnDieAktuelleZeile) {
    form_->Gitter.Rows(3);
    form_->Gebühren.assign(4, 0.0);
    for (int32_t r = 1; r <= 3; ++r) form_->Gitter.CellText(r, 1, "alt " + std::to_string(r));
    form_->Gitter.Row(2);
    Importieren(Mappe({Kopf, {"neu 1", 100.0, 2.0}, {"neu 2", 200.0, 2.0}}));
    ASSERT_EQ(form_->Gitter.Rows(), 5);
    std::vector<std::string> spalte1;
    for (int32_t r = 1; r <= 5; ++r) spalte1.push_back(form_->Gitter.CellText(r, 1));
    EXPECT_EQ(spalte1, (std::vector<std::string>{"alt 1", "alt 2", "neu 1", "neu 2", "alt 3"}));
    PrüfeGebühren();
}

TEST_F(Import, MappeOderBlattNichtZuÖffnen) {
    const auto text = ordner_ / "alb.xls";
    test::DateiSchreiben(text, "Flurstück;Fläche\n1/1;100\n");
    test::MappenArt diagramm;
    diagramm.diagrammAktiv = true;
    const auto mitDiagramm = Mappe({Kopf, {"1/1", 10.0, 1.0}, {"1/2", 20.0, 2.0}, {"1/3", 30.0, 3.0}}, diagramm);
    struct Fall {
        std::filesystem::path datei;
        std::string meldung;
    };
    for (const auto& f : {Fall{ordner_ / "fehlt.xls", "File '" + (ordner_ / "fehlt.xls").string() + "' konnte nicht geöffnet werden"},
                          Fall{text, "File '" + text.string() + "' konnte nicht geöffnet werden"},
                          Fall{mitDiagramm, "Tabellenblatt konnte nicht geöffnet werden"}}) {
        SCOPED_TRACE(f.datei.string());
        meldungen_.clear();
        Importieren(f.datei);
        EXPECT_EQ(meldungen_, std::vector<std::string>{f.meldung});
        EXPECT_EQ(form_->Gitter.Rows(), 1);
        EXPECT_EQ(excel::Application::Global()->Workbooks().Count(), 0);
    }
    // The failures are told, not logged.
    EXPECT_EQ(Log(), "");
}

TEST_F(Import, AbgebrochenerDialogImportiertNichts) {
    // Imported once; the dialog opened again still holds that file's name, and is cancelled.
    form_->Gitter.CellText(1, 1, "alt");
    const auto p = Mappe({Kopf, {"1/1", 10.0, 1.0}, {"1/2", 20.0, 2.0, 500.0}});
    Importieren(p);
    ASSERT_EQ(form_->Gitter.Rows(), 3);
    const auto zeilen = [this] {
        std::vector<std::vector<std::string>> z;
        for (int32_t r = 1; r <= form_->Gitter.Rows(); ++r) z.push_back(Zeile(r));
        return z;
    };
    const auto vorher = zeilen();
    const auto gebührenVorher = form_->Gebühren;
    const int32_t zeileVorher = form_->Gitter.Row();
    Importieren({});
    EXPECT_EQ(dialog_.FileName, p.string());
    EXPECT_EQ(zeilen(), vorher);
    EXPECT_EQ(form_->Gebühren, gebührenVorher);
    EXPECT_EQ(form_->Gitter.Row(), zeileVorher);
    EXPECT_TRUE(meldungen_.empty());
    EXPECT_EQ(excel::Application::Global()->Workbooks().Count(), 0);
    EXPECT_EQ(Log(), "");
    // Also the first import of a form, whose dialog holds no name yet, is cancelled silently.
    form_ = std::make_unique<frmKat1>();
    form_->Show();
    Importieren({});
    EXPECT_EQ(form_->Gitter.Rows(), 1);
    EXPECT_TRUE(meldungen_.empty());
}

TEST_F(Import, FormIstWährendDesImportsGesperrt) {
    // A click and a close request arriving among the pending messages of a row change nothing.
    std::vector<std::vector<Variant>> zeilen{Kopf, {"1/1", 10.0}, {"1/2", 20.0}};
    bool gesperrt = false, offen = false;
    ui::CommonDialog::SetzeAntwort([&](ui::CommonDialog& d) {
        d.FileName = Mappe(zeilen).string();
        QMetaObject::invokeMethod(
            form_.get(),
            [&] {
                gesperrt = !form_->isEnabled() && !form_->CommandEnde.isEnabled();
                form_->CommandAbbruch.click();  // disabled: no click
                form_->close();
                offen = form_->Visible() && form_->Loaded();
            },
            Qt::QueuedConnection);
        return true;
    });
    form_->cmdImport.click();
    EXPECT_TRUE(gesperrt);
    EXPECT_TRUE(offen);
    EXPECT_EQ(form_->Gitter.Rows(), 3);
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(form_->Gitter.updatesEnabled());
    EXPECT_TRUE(form_->Loaded());
}

// The form takes as many lines as its fee table can hold (the table's 32767 rows less the header
// and the reduction row); the rest of the sheet is counted in a message, and every line taken
// has its fee.
TEST_F(Import, EndetAnDerZeilengrenzeUndNenntDenRest) {
    struct Fall {
        int32_t vorher;  // lines in the grid before the import
        int32_t zeilen;  // parcel rows of the sheet, from row 2 on
        const char* meldung;
    } fälle[] = {
        {1, 32768, "Die Gebührentabelle im Dokument kann höchstens 32.765 Zeilen aufnehmen. 4 Zeilen der Datei wurden nicht übernommen."},
        {4, 32762, "Die Gebührentabelle im Dokument kann höchstens 32.765 Zeilen aufnehmen. 1 Zeile der Datei wurde nicht übernommen."},
    };
    for (const Fall& c : fälle) {
        SCOPED_TRACE(c.vorher);
        form_ = std::make_unique<frmKat1>();
        form_->Show();
        for (int32_t n = 1; n < c.vorher; ++n) form_->CommandNeu.click();
        ASSERT_EQ(form_->Gitter.Rows(), c.vorher);
        meldungen_.clear();
        std::vector<std::vector<Variant>> zeilen{Kopf};
        for (int r = 2; r < 2 + c.zeilen; ++r) zeilen.push_back({"F" + std::to_string(r), 700.0, 12.5});
        Importieren(Mappe(zeilen));
        EXPECT_EQ(form_->Gitter.Rows(), 32765);
        EXPECT_EQ(meldungen_, std::vector<std::string>{c.meldung});
        PrüfeGebühren();
        EXPECT_NE(form_->Gitter.CellText(form_->Gitter.Rows(), 5), "");
        EXPECT_EQ(excel::Application::Global()->Workbooks().Count(), 0);
        // Einfügen refuses a line beyond it.
        meldungen_.clear();
        form_->CommandNeu.click();
        EXPECT_EQ(form_->Gitter.Rows(), 32765);
        ASSERT_EQ(meldungen_.size(), 1u);
        EXPECT_NE(meldungen_[0].find("Es wurde keine Zeile eingefügt."), std::string::npos);
    }
    EXPECT_EQ(Log(), "");
}

}  // namespace

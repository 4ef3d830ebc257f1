// The example host end to end: the component created by ProgID through the COM layer, the fee
// forms opened by Show inside the host's MDI area, real widgets (offscreen), the example job.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTextTable>
#include <cstdlib>
#include <map>
#include <memory>

#include "Auftrag.h"
#include "Dokumentansicht.h"
#include "Hauptfenster.h"
#include "Tastendruck.h"
#include "Testformular.h"
#include "document/Abrechnungsdokument.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "runtime/Zeichenketten.h"
#include "testsupport.h"

using namespace flavo;
namespace fs = std::filesystem;

namespace {

// The category whose form the tests replace by their own small form where they need it.
constexpr int16_t Testindex = 3;

fs::path Beispiel(const char* name) { return test::BuildDir() / "examples" / name; }

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        ui::AnwendungSicherstellen();
        test::Deutsch();
        ordner_ = test::Scratch();
        if (!fs::exists(Beispiel("Rechnung.sqlite"))) GTEST_SKIP() << "the example database is not built";
        fs::copy_file(Beispiel("Rechnung.sqlite"), ordner_ / "Rechnung.sqlite");
        if (fs::exists(Beispiel("Rechnung.docx"))) {
            fs::copy_file(Beispiel("Rechnung.docx"), ordner_ / "Rechnung.docx");
        } else {
            // Until the example template is built: a letter with the insertion marker.
            auto doc = word::Document::Neu();
            doc->Content().InsertAfter("Rechnung\rLeistungen: hier\rMit freundlichen Grüßen");
            const std::string text = doc->Content().Text();
            const int32_t p = static_cast<int32_t>(Utf16(text.substr(0, text.find("hier"))).size());
            doc->Comments().Add(doc->Range(p, p + 4), "wynStart");
            doc->SaveAs(ordner_ / "Rechnung.docx");
        }
        // The server's registration goes to a registry of this test only.
        setenv("XDG_CONFIG_HOME", (ordner_ / "config").c_str(), 1);
        // Categories whose form the fee layer does not register show the test form.
        for (int16_t i = 1; i <= 3; ++i) fees::FormularRegistrieren<test::Testformular>(i);
        auftrag_ = std::make_unique<host::Auftrag>(ordner_ / "Rechnung.docx", ordner_ / "Rechnung.sqlite");
        auftrag_->KomponenteErzeugen(test::BuildDir() / "lib" / "libflavo_hx_02.so");
        fenster_ = std::make_unique<host::Hauptfenster>(*auftrag_);
        fenster_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (fenster_)
            for (QMdiSubWindow* w : fenster_->MdiBereich()->subWindowList())
                if (auto* form = dynamic_cast<fees::Gebührenformular*>(w->widget())) form->CommandAbbruch_Click();
        fenster_.reset();
        auftrag_.reset();
    }

    // The fee form open in the host's MDI area, or nullptr.
    fees::Gebührenformular* OffenesFormular() const {
        for (QMdiSubWindow* w : fenster_->MdiBereich()->subWindowList())
            if (w->isVisible())
                if (auto* form = dynamic_cast<fees::Gebührenformular*>(w->widget())) return form;
        return nullptr;
    }

    // From here on the category Testindex shows the test form (the component has registered
    // its own forms when it was created).
    static void Testformular() { fees::FormularRegistrieren<test::Testformular>(Testindex); }

    fs::path ordner_;
    std::unique_ptr<host::Auftrag> auftrag_;
    std::unique_ptr<host::Hauptfenster> fenster_;
};

TEST_F(Host, ShowÖffnetDasFormularAlsMdiKindDesHosts) {
    for (int16_t index = 0; index <= 3; ++index) {
        fenster_->Kategorie(index);
        fees::Gebührenformular* form = OffenesFormular();
        ASSERT_NE(form, nullptr) << index;
        if (index == 0) {
            EXPECT_EQ(form->Name(), "frmKat1");
        }
        EXPECT_EQ(form->ErweiterterStil(), 0x140) << index;
        EXPECT_EQ(form->parentWidget()->parentWidget(), fenster_->MdiBereich()->viewport()) << index;
        EXPECT_EQ(form->Gitter.Rows(), 1) << index;
        form->CommandAbbruch_Click();
        QApplication::processEvents();
        EXPECT_EQ(OffenesFormular(), nullptr) << index;
    }
    // Other categories show nothing, and the status line names no category for them.
    for (int16_t index : {-1, 4, 99}) {
        fenster_->Kategorie(index);
        EXPECT_EQ(OffenesFormular(), nullptr) << index;
        EXPECT_EQ(fenster_->statusBar()->currentMessage(),
                  QString::fromUtf8("Gebühren: keine Kategorie %1").arg(index));
    }
}

TEST_F(Host, BildschirmfotoMitOffenemFormular) {
    fenster_->Kategorie(0);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    const fs::path ordner = test::BuildDir() / "screenshots";
    fs::create_directories(ordner);
    const QPixmap bild = fenster_->grab();
    ASSERT_FALSE(bild.isNull());
    EXPECT_TRUE(bild.save(QString::fromStdString((ordner / "host-gebuehrenformular.png").string())));
    // The form lies inside the MDI area.
    const QRect bereich(fenster_->MdiBereich()->mapTo(fenster_.get(), QPoint(0, 0)), fenster_->MdiBereich()->size());
    const QWidget* außen = form->parentWidget();
    const QRect formular(außen->mapTo(fenster_.get(), QPoint(0, 0)), außen->size());
    EXPECT_TRUE(bereich.intersects(formular));
    EXPECT_TRUE(bereich.contains(formular.topLeft()));
}

TEST_F(Host, OkSchreibtDieTabelleUndDerHostZeigtDieWerteDerKomponente) {
    Testformular();
    fenster_->Feld("Fläche")->setText("600");
    fenster_->Kategorie(Testindex);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Gitter.CellText(1, 2), "     600");
    // The user changes the value of the line and confirms.
    form->Gitter.Row(1);
    form->Gitter.Col(2);
    form->Gitter.EditMode(1);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "750");
    form->CommandEnde.click();
    QApplication::processEvents();
    EXPECT_EQ(OffenesFormular(), nullptr);

    // The host shows what the component wrote back and the new table.
    EXPECT_EQ(fenster_->Feld("Fläche")->text().toStdString(), "750");
    int marken = 0;
    for (word::Table t : auftrag_->Dokument().Tables())
        if (Abrechnungsdokument::GehörtZu(t, test::Testmarke)) ++marken;
    EXPECT_EQ(marken, 1);
    EXPECT_EQ(fenster_->Ansicht()->TabellenAnzahl(), auftrag_->Dokument().Tables().Count());
    EXPECT_NE(fenster_->Ansicht()->toPlainText().indexOf(QString::fromUtf8("Testgebühr")), -1);
    fs::create_directories(test::BuildDir() / "screenshots");
    fenster_->grab().save(QString::fromStdString((test::BuildDir() / "screenshots" / "host-nach-ok.png").string()));

    // Saved, the document carries the table.
    fenster_->Speichern();
    auto wieder = word::Document::Open(ordner_ / "Rechnung.docx");
    EXPECT_EQ(Abrechnungsdokument::MarkenZählen(*wieder, test::Testmarke), 1);
}

TEST_F(Host, KlickInEineTabelleSetztDenCursorDesDokuments) {
    Testformular();
    fenster_->Kategorie(Testindex);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    form->CommandEnde.click();
    QApplication::processEvents();
    ASSERT_GE(fenster_->Ansicht()->TabellenAnzahl(), 1);

    word::Document& doc = auftrag_->Dokument();
    int32_t index = 0;
    for (int32_t i = 1; i <= doc.Tables().Count(); ++i) {
        word::Table t = doc.Tables()(i);
        if (Abrechnungsdokument::GehörtZu(t, test::Testmarke)) index = i;
    }
    ASSERT_GT(index, 0);
    QTextTable* gezeigt = fenster_->Ansicht()->Tabelle(index);
    ASSERT_NE(gezeigt, nullptr);
    fenster_->Ansicht()->setTextCursor(gezeigt->cellAt(1, 0).firstCursorPosition());
    word::Selection sel = doc.Application()->Selection();
    EXPECT_EQ(sel.Start(), doc.Tables()(index).Cell(2, 1).Range().Start());
    EXPECT_EQ(sel.Tables().Count(), 1);
}

}  // namespace

namespace {

TEST_F(Host, FensterZuMitOffenemFormularEntlädtEs) {
    Testformular();
    fenster_->Kategorie(Testindex);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    fenster_.reset();  // the host closes with the form open
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(form->parentWidget(), nullptr);
    // The next Show starts the form afresh.
    host::Hauptfenster neu(*auftrag_);
    neu.Kategorie(Testindex);
    ASSERT_EQ(neu.MdiBereich()->subWindowList().size(), 1);
    auto* wieder = dynamic_cast<fees::Gebührenformular*>(neu.MdiBereich()->subWindowList().front()->widget());
    ASSERT_NE(wieder, nullptr);
    EXPECT_TRUE(wieder->Loaded());
    wieder->CommandAbbruch_Click();
}

}  // namespace

namespace {

// The whole road with the parcel-subdivision form on the example job: the fee table, the sum
// table and the totals of the current invoice row.
TEST_F(Host, FlurstückszerlegungAufDemBeispielauftrag) {
    fenster_->Kategorie(0);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Name(), "frmKat1");
    const std::string gebühr = form->Gitter.CellText(1, 5);
    form->CommandEnde.click();
    QApplication::processEvents();
    ASSERT_EQ(OffenesFormular(), nullptr);

    word::Document& doc = auftrag_->Dokument();
    EXPECT_EQ(Abrechnungsdokument::MarkenZählen(doc, "Flavo_HX_02_1"), 1);
    EXPECT_EQ(Abrechnungsdokument::MarkenZählen(doc, "RE_Summe"), 1);
    EXPECT_NE(fenster_->Ansicht()->toPlainText().indexOf(QString::fromStdString(gebühr + " €")), -1) << gebühr;

    auto ws = dao::DBEngine::Instance().Workspaces(0);
    auto db = ws->OpenDatabase((ordner_ / "Rechnung.sqlite").string());
    auto rs = db->OpenRecordset("SELECT NettoRechnung FROM Rechnung WHERE ID_Rechnungsnummer = ?",
                                dao::Parameter{Variant(*auftrag_->Rechnungsnummer())});
    ASSERT_FALSE(rs->EOF_());
    // The totals reached the current invoice row (it starts at 0 in the example).
    EXPECT_NE(CDbl(rs->Fields("NettoRechnung").Value()), 0);
}

}  // namespace

namespace {

// OK on the test form: the document gets a table, the window its modified mark.
void Ändern(host::Hauptfenster& fenster, fees::Gebührenformular* form) {
    ASSERT_NE(form, nullptr);
    form->CommandEnde.click();
    QApplication::processEvents();
    ASSERT_TRUE(fenster.Geändert());
}

TEST_F(Host, TitelZeigtNameUndÄnderungsmarke) {
    EXPECT_TRUE(fenster_->windowTitle().startsWith("Rechnung.docx[*]"));
    EXPECT_FALSE(fenster_->isWindowModified());
    Testformular();
    fenster_->Kategorie(Testindex);
    Ändern(*fenster_, OffenesFormular());
    EXPECT_TRUE(fenster_->isWindowModified());
    EXPECT_TRUE(fenster_->Speichern());
    EXPECT_FALSE(fenster_->isWindowModified());
}

// The menus have access keys (Datei, Gebühren, each category, Speichern unter…), Beenden has
// Ctrl+Q; Speichern unter writes another file and goes on with it.
TEST_F(Host, MenüsMitZugriffstastenUndSpeichernUnter) {
    std::map<QString, QAction*> einträge;
    for (QAction* menü : fenster_->menuBar()->actions()) {
        einträge[menü->text()] = menü;
        for (QAction* a : menü->menu()->actions())
            if (!a->isSeparator()) einträge[a->text()] = a;
    }
    for (const char* text : {"&Datei", "&Gebühren", "&Speichern", "Speichern &unter…", "&Beenden", "&Flurstückszerlegung (78.1)",
                             "Ge&bäudeaufnahme (78.2)", "&Vermessung (78.4)", "&Grenzfeststellung (78.6)"})
        EXPECT_TRUE(einträge.count(QString::fromUtf8(text))) << text;
    ASSERT_TRUE(einträge.count("&Beenden"));
    EXPECT_EQ(einträge["&Beenden"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    Testformular();
    fenster_->Kategorie(Testindex);
    Ändern(*fenster_, OffenesFormular());
    const std::string vorher = test::DateiLesen(ordner_ / "Rechnung.docx");
    ASSERT_TRUE(fenster_->SpeichernUnter(ordner_ / "Kopie.docx"));
    EXPECT_FALSE(fenster_->isWindowModified());
    EXPECT_TRUE(fenster_->windowTitle().startsWith("Kopie.docx[*]"));
    EXPECT_EQ(auftrag_->Dokumentpfad(), ordner_ / "Kopie.docx");
    EXPECT_EQ(test::DateiLesen(ordner_ / "Rechnung.docx"), vorher);
    EXPECT_EQ(word::Document::Open(ordner_ / "Kopie.docx", {}, true)->Content().Text(), auftrag_->Dokument().Content().Text());
}

// A second host on the same job is refused the document while the first has it open.
TEST_F(Host, EinZweiterHostBekommtDasDokumentNicht) {
    std::fflush(nullptr);
    pid_t kind = ::fork();
    if (kind == 0) {
        try {
            host::Auftrag zweiter(ordner_ / "Rechnung.docx", ordner_ / "Rechnung.sqlite");
        } catch (const Laufzeitfehler& e) {
            ::_exit(e.Nummer() == 75 && e.Beschreibung().find("gesperrt") != std::string::npos ? 0 : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Closing a changed document asks Speichern / Verwerfen / Abbrechen and says that the invoice
// row holds the new totals already; an unchanged one closes without asking.
TEST_F(Host, SchließenFragtNachUngespeichertenÄnderungen) {
    const std::string vorher = test::DateiLesen(ordner_ / "Rechnung.docx");
    const struct {
        QMessageBox::StandardButton antwort;
        bool geschlossen;
        bool geschrieben;
    } fälle[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::Discard, true, false},  // shown again after this: still changed
        {QMessageBox::Save, true, true},
    };
    Testformular();
    fenster_->Kategorie(Testindex);
    Ändern(*fenster_, OffenesFormular());
    for (const auto& fall : fälle) {
        int fragen = 0;
        host::Hauptfenster::SetzeFrageBeobachter([&](QMessageBox& box) {
            ++fragen;
            EXPECT_EQ(box.button(QMessageBox::Save)->text(), "Speichern");
            EXPECT_EQ(box.button(QMessageBox::Discard)->text(), "Verwerfen");
            EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");
            EXPECT_NE(box.informativeText().indexOf("Rechnungszeile in der Datenbank"), -1);
            box.button(fall.antwort)->click();
        });
        fenster_->show();
        EXPECT_EQ(fenster_->close(), fall.geschlossen) << fall.antwort;
        host::Hauptfenster::SetzeFrageBeobachter({});
        EXPECT_EQ(fragen, 1) << fall.antwort;
        EXPECT_EQ(fenster_->isVisible(), !fall.geschlossen) << fall.antwort;
        const bool geschrieben = test::DateiLesen(ordner_ / "Rechnung.docx") != vorher;
        EXPECT_EQ(geschrieben, fall.geschrieben) << fall.antwort;
    }
    // Saved and unchanged: the window closes without a question.
    int fragen = 0;
    host::Hauptfenster::SetzeFrageBeobachter([&](QMessageBox& box) {
        ++fragen;
        box.button(QMessageBox::Cancel)->click();
    });
    fenster_->show();
    EXPECT_FALSE(fenster_->Geändert());
    EXPECT_TRUE(fenster_->close());
    host::Hauptfenster::SetzeFrageBeobachter({});
    EXPECT_EQ(fragen, 0);
}

// The view is rebuilt only when the document changed, and keeps its scroll position then.
TEST_F(Host, AnsichtNurNachÄnderungNeuAufgebaut) {
    Testformular();
    host::Dokumentansicht* ansicht = fenster_->Ansicht();
    const int32_t anfang = ansicht->Aufbauten();
    fenster_->Kategorie(Testindex);
    ASSERT_NE(OffenesFormular(), nullptr);
    OffenesFormular()->CommandAbbruch_Click();
    QApplication::processEvents();
    EXPECT_EQ(ansicht->Aufbauten(), anfang);
    EXPECT_FALSE(fenster_->Geändert());

    // A small view, so the document needs scrolling; the reader stands in the middle.
    ansicht->setMinimumWidth(0);
    fenster_->resize(700, 400);
    QApplication::processEvents();
    QScrollBar* leiste = ansicht->verticalScrollBar();
    ASSERT_GT(leiste->maximum(), 10);
    leiste->setValue(leiste->maximum() / 2);
    const int stelle = leiste->value();
    fenster_->Kategorie(Testindex);
    Ändern(*fenster_, OffenesFormular());
    EXPECT_EQ(ansicht->Aufbauten(), anfang + 1);
    EXPECT_EQ(leiste->value(), stelle);
    EXPECT_NE(ansicht->toPlainText().indexOf(QString::fromUtf8("Testgebühr")), -1);
}

// Parcel values: German labels with units, numbers as the user's locale writes them each time.
TEST_F(Host, FlurstückswerteMitEinheitenUndZahlenImGebietsschema) {
    std::vector<std::string> beschriftungen;
    for (const QLabel* l : fenster_->findChildren<QLabel*>()) beschriftungen.push_back(l->text().toStdString());
    for (const char* b : {"Fläche [m²]", "Bodenwert [€/m²]", "Baukosten [€]", "Achslänge [m]", "Grenzlänge [m]",
                          "Anzahl Grenzpunkte"})
        EXPECT_NE(std::find(beschriftungen.begin(), beschriftungen.end(), b), beschriftungen.end()) << b;
    EXPECT_EQ(std::find(beschriftungen.begin(), beschriftungen.end(), "AnzahlGrenzpunkte"), beschriftungen.end());

    Testformular();
    fenster_->Feld("Bodenwert")->setText("99,07");
    fenster_->Feld("Baukosten")->setText("250000");
    fenster_->Kategorie(Testindex);
    ASSERT_NE(OffenesFormular(), nullptr);
    OffenesFormular()->CommandAbbruch_Click();
    QApplication::processEvents();
    EXPECT_EQ(fenster_->Feld("Bodenwert")->text().toStdString(), "99,07");
    EXPECT_EQ(fenster_->Feld("Baukosten")->text().toStdString(), "250000");
    EXPECT_EQ(fenster_->Feld("Flurstücksnummer")->text().toStdString(), "12/3");

    const struct {
        double wert;
        const char* text;
    } zahlen[] = {{99.07, "99,07"}, {120, "120"}, {0.5, "0,5"}, {250000, "250000"}, {-3.25, "-3,25"}};
    for (const auto& z : zahlen) EXPECT_EQ(host::Zahltext(z.wert), z.text) << z.wert;
}

}  // namespace

namespace {

// The title bar of a sub-window as it is painted.
QImage Titelleiste(QMdiSubWindow& sub) {
    QStyleOptionTitleBar o;
    o.initFrom(&sub);
    const int höhe = sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, &sub);
    return sub.grab(QRect(0, 0, sub.width(), höhe)).toImage();
}

// The keys stay with the form: after an import and after a message box the form showed, the next
// key lands in the form's grid, not in the host's first field (from which new lines take their
// parcel number), and the form's sub-window is still the active one, its title bar painted so.
TEST_F(Host, TastenBleibenNachImportUndMeldungBeimFormular) {
    fenster_->Kategorie(0);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Name(), "frmKat1");
    QApplication::setActiveWindow(fenster_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster_.get()));
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    QLineEdit* nummer = fenster_->Feld("Flurstücksnummer");
    ASSERT_NE(nummer, nullptr);
    const QString vorher = nummer->text();
    form->Gitter.SetFocus();
    QApplication::processEvents();
    const QImage aktiv = Titelleiste(*sub);
    {  // The picture tells an inactive title bar from an active one.
        QMdiSubWindow* anderes = fenster_->MdiBereich()->addSubWindow(new QWidget);
        anderes->show();
        fenster_->MdiBereich()->setActiveSubWindow(anderes);
        QApplication::processEvents();
        EXPECT_NE(Titelleiste(*sub), aktiv);
        fenster_->MdiBereich()->removeSubWindow(anderes);
        delete anderes;
    }
    fenster_->MdiBereich()->setActiveSubWindow(sub);
    form->Gitter.SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(Titelleiste(*sub), aktiv);

    std::vector<std::string> meldungen;
    ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
        meldungen.push_back(box.text().toStdString());
        if (QAbstractButton* nein = box.button(QMessageBox::No))
            nein->click();
        else
            box.button(QMessageBox::Ok)->click();
    });
    ui::CommonDialog::SetzeAntwort([](ui::CommonDialog& d) {
        d.FileName = (test::Fixtures() / "foreign-workbooks" / "any_sheets.xls").string();
        return true;
    });
    const struct {
        const char* was;
        Qt::Key zugriff;
    } wege[] = {{"import", Qt::Key_I}, {"question of delete, answered No", Qt::Key_L}};
    for (const auto& weg : wege) {
        SCOPED_TRACE(weg.was);
        const int32_t zeilen = form->Gitter.Rows();
        const size_t gezeigt = meldungen.size();
        test::Tastendruck(weg.zugriff, Qt::AltModifier);
        QTest::qWait(250);
        if (weg.zugriff == Qt::Key_I) {
            EXPECT_GT(form->Gitter.Rows(), zeilen) << "the import added lines";
        } else {
            EXPECT_EQ(meldungen.size(), gezeigt + 1);
        }
        EXPECT_EQ(form->ActiveControl(), static_cast<QWidget*>(&form->Gitter));
        EXPECT_EQ(fenster_->MdiBereich()->activeSubWindow(), sub);
        EXPECT_EQ(Titelleiste(*sub), aktiv) << "the title bar is painted as the active window's";
        form->Gitter.Col(1);
        test::Tastendruck(Qt::Key_X);
        EXPECT_EQ(nummer->text(), vorher);
        EXPECT_EQ(form->Gitter.EditMode(), 1) << "the key started an edit in the grid";
        test::Tastendruck(Qt::Key_Escape);
    }
    ui::SetzeMeldungsBeobachter({});
    ui::CommonDialog::SetzeAntwort({});
}

// A form opened on a document that holds its table asks which table first; once the choice is
// made the form comes up active, its title bar painted as at an opening without the question,
// and its grid has the keys.
TEST_F(Host, NachDerTabellenwahlIstDasFormularAktiv) {
    QApplication::setActiveWindow(fenster_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster_.get()));
    fenster_->Kategorie(0);
    fees::Gebührenformular* form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QImage aktiv = Titelleiste(*sub);
    form->CommandEnde.click();
    QApplication::processEvents();
    ASSERT_EQ(OffenesFormular(), nullptr);

    bool gefragt = false;
    ui::Form::SetzeModalBeobachter([&](ui::Form& dialog) {
        gefragt = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        test::Tastendruck(Qt::Key_Return);
    });
    fenster_->Kategorie(0);
    ui::Form::SetzeModalBeobachter({});
    ASSERT_TRUE(gefragt);
    form = OffenesFormular();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster_.get()));
    QApplication::processEvents();
    sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(fenster_->MdiBereich()->activeSubWindow(), sub);
    EXPECT_EQ(form->ActiveControl(), static_cast<QWidget*>(&form->Gitter));
    EXPECT_EQ(Titelleiste(*sub), aktiv) << "the title bar is painted as the active window's";
}

}  // namespace

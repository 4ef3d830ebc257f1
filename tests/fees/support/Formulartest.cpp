/*
 * Implements the shared helpers of the fee-form tests. They read a document back through the
 * Abrechnungsdokument functions (cell text without its end mark, tables by owner marker, an
 * outline of text and tables), build test documents with comments and tables, and provide the
 * Formularumgebung fixture. SetUp must run before NeuesDokument, which saves into the fixture's
 * scratch folder and binds the document to the session. Wiedereröffnen and DurchLibreOfficeLesen
 * then work on that session document as "Auftrag.docx". TearDown clears the observers, lets a
 * derived fixture free its form, and only then drops the document and the MDI area.
 */
#include "Formulartest.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "component/sitzung/SitzungsDaten.h"
#include "document/Abrechnungsdokument.h"
#include "document/WB_WordAuto.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/System.h"
#include "shared/Fehlerprotokoll.h"

namespace flavo::test {

namespace ad = flavo::Abrechnungsdokument;

std::string Zelle(const word::Table& t, int32_t r, int32_t c) { return ad::OhneZellende(t.Cell(r, c).Range().Text()); }

std::vector<word::Table> TabellenMit(word::Document& doc, const std::string& marke) {
    std::vector<word::Table> gefunden;
    for (word::Table t : doc.Tables())
        if (ad::GehörtZu(t, marke)) gefunden.push_back(t);
    return gefunden;
}

// Returns empty both when no table carries `marke` and when several do, so a duplicated table does
// not pass as the single one.
std::optional<word::Table> EinzigeTabelleMit(word::Document& doc, const std::string& marke) {
    auto t = TabellenMit(doc, marke);
    if (t.size() != 1) return std::nullopt;
    return t.front();
}

// Walks the tables in document order. For each, it adds the text between the previous table's end
// and this one's start, then the table as [owner], or "?" when it has none. Example:
// "Kopf\rEnde\r[Flavo_HX_02_Test]\r\r\r[RE_Summe]\r".
std::string Gliederung(word::Document& doc) {
    std::string text;
    int32_t pos = 0;
    for (word::Table t : doc.Tables()) {
        text += doc.Range(pos, t.Range().Start()).Text();
        text += "[" + ad::Besitzer(t).value_or("?") + "]";
        pos = t.Range().End();
    }
    return text + doc.Range(pos, doc.Content().End()).Text();
}

// The offset found in the content text is used directly as a document position. When the word is
// missing, ASSERT_NE ends this helper, not the calling test.
void Kommentieren(word::Document& doc, const std::string& wort, const std::string& text, size_t ab) {
    const size_t p = doc.Content().Text().find(wort, ab);
    ASSERT_NE(p, std::string::npos) << wort;
    doc.Comments().Add(doc.Range(static_cast<int32_t>(p), static_cast<int32_t>(p + wort.size())), text);
}

std::string Summe(word::Document& doc) {
    // The first sum table in document order wins; its cell (1,4) holds the total.
    for (word::Table s : doc.Tables())
        if (ad::IstSummentabelle(s)) return Zelle(s, 1, 4);
    return "";
}

// Prefers a visible line edit of the grid; the focus widget, which may be null, is the fallback.
QWidget* Editor(ui::Grid& gitter) {
    for (QLineEdit* e : gitter.findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return QApplication::focusWidget();
}

word::Table TabelleAmEnde(word::Document& doc, int32_t zeilen, int32_t spalten) {
    word::Range ende = doc.Content();
    ende.Collapse(word::wdCollapseEnd);
    return doc.Tables().Add(ende, zeilen, spalten);
}

// An exit status of 0 from the shell's command -v means soffice was found on the PATH.
bool LibreOfficeVorhanden() { return std::system("command -v soffice > /dev/null 2>&1") == 0; }

void FragenBejahen() {
    // A question is answered Yes; a message that only tells something is closed.
    ui::SetzeMeldungsBeobachter([](QMessageBox& box) {
        // Clicks Yes when the box offers it; otherwise clicks Ok.
        if (QAbstractButton* ja = box.button(QMessageBox::Yes))
            ja->click();
        else
            box.button(QMessageBox::Ok)->click();
    });
}

void Formularumgebung::SetUp() {
    // The application object must exist before any widget, such as the MDI area, is built.
    ui::AnwendungSicherstellen();
    Deutsch();
    ordner_ = Scratch();
    // Resets session values a previous test may have set: no payment term, no invoice and no
    // query.
    Sitzung().Vorgaben.Zahlungsziel = false;
    Sitzung().Rechnung.reset();
    Sitzung().NeueAbfrage.reset();
    mdi_ = std::make_unique<QMdiArea>();
    mdi_->resize(1000, 700);
    mdi_->show();
    // The session holds this handle, and a shown form appears as a sub-window of this MDI area.
    Sitzung().hWndMDI = ui::FensterHandle(mdi_.get());
}

void Formularumgebung::TearDown() {
    ui::SetzeMeldungsBeobachter({});
    ui::Form::SetzeModalBeobachter({});
    // The form is freed first, while the document and MDI area it uses still exist.
    FormFreigeben();
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
    mdi_.reset();
    SetzeProtokollOrdner({});
}

word::Document& Formularumgebung::NeuesDokument(const std::string& text, const std::string& name) {
    auto doc = word::Document::Neu();
    // Inserts the text into the new document, with \r separating paragraphs, then saves it under
    // `name` in the scratch folder.
    doc->Content().InsertAfter(text);
    doc->SaveAs(ordner_ / name);
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    return *doc;
}

word::Document& Formularumgebung::Wiedereröffnen() {
    Sitzung().Doc->Save();
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
    // Always reopens "Auftrag.docx", whatever name NeuesDokument was given.
    auto doc = word::Document::Open(ordner_ / "Auftrag.docx");
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    return *doc;
}

void Formularumgebung::DurchLibreOfficeLesen(std::string& text) {
    Sitzung().Doc->Save();
    const auto profil = ordner_ / "profil";
    // A profile folder inside the scratch folder is passed as LibreOffice's user installation. The
    // text lands in Auftrag.txt, and soffice's output goes to soffice.log, which is shown when the
    // command fails.
    const std::string befehl = "cd '" + ordner_.string() + "' && soffice -env:UserInstallation=file://" + profil.string() +
                               " --headless --convert-to txt:Text --outdir '" + ordner_.string() +
                               "' Auftrag.docx > soffice.log 2>&1";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << DateiLesen(ordner_ / "soffice.log");
    text = DateiLesen(ordner_ / "Auftrag.txt");
}

void FormularsitzungEinrichten(const std::filesystem::path& ordner) {
    FehlerprotokollEinrichten();
    SetzeProtokollOrdner(ordner);
    // Table numbers restart at 0 for each test.
    SetzeTabellenNr(0);
    auto& v = Sitzung().Vorgaben;
    v.Mehrwertsteuersatz = 19;
    v.AbschlagProzent = 100;
    v.AbschlagAbsolut = 0;
}

}  // namespace flavo::test

namespace flavo::test {

void AuftragswerteSetzen() {
    Flurstückswerte& w = Sitzung().Werte;
    // Resets the values to a default Flurstückswerte first, so nothing set by an earlier test
    // remains.
    w = Flurstückswerte{};
    w.Flurstücksnummer = "12/3";
    w.Fläche = 500;
    w.Bodenwert = 120;
    w.Baukosten = 250000;
    w.Lage = "Wohnhaus";
    w.Flurstücke = 3;
    w.Grenzlänge = 250;
    w.Achslänge = 100;
}

}  // namespace flavo::test

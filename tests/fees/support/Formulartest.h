#pragma once
// The scaffolding of the fee-form tests: reading the document back (cells, tables by marker, the
// outline of text and tables, the total), the cell editor a user types into, and the fixtures that
// give each test a fresh session, an MDI area, a scratch folder and a document of its own.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "document/G_frmTabelle.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Grundlagen.h"
#include "platform/word/Word.h"
#include "testsupport.h"

namespace flavo::test {

// The text of cell (r, c) without its end-of-cell mark.
std::string Zelle(const word::Table& t, int32_t r, int32_t c);

// The tables whose marker is `marke`, in document order.
std::vector<word::Table> TabellenMit(word::Document& doc, const std::string& marke);

// The one table marked `marke`; none when there is none or more than one.
std::optional<word::Table> EinzigeTabelleMit(word::Document& doc, const std::string& marke);

// The main text with each table shown as [its first comment's text].
std::string Gliederung(word::Document& doc);

// A comment `text` on the first `wort` of the main text at or after character `ab`.
void Kommentieren(word::Document& doc, const std::string& wort, const std::string& text, size_t ab = 0);

// The total of the sum table (its cell (1,4)); empty when there is none.
std::string Summe(word::Document& doc);

// The open cell editor of a grid: its visible line edit, else the widget with the focus.
QWidget* Editor(ui::Grid& gitter);

// A grid line as text for a trace: each cell quoted.
template <size_t N>
std::string Text(const std::array<std::string, N>& z) {
    std::string s;
    for (const auto& t : z) s += "'" + t + "' ";
    return s;
}

// A new table of `zeilen` x `spalten` empty cells at the end of the document.
word::Table TabelleAmEnde(word::Document& doc, int32_t zeilen, int32_t spalten);

// Whether LibreOffice is there to read a written document a second time.
bool LibreOfficeVorhanden();

// Answers every message box with Yes.
void FragenBejahen();

// A fresh session for a test on real widgets: the German locale, a scratch folder, no invoice and
// no query left from before, no payment term, an MDI area shown and known to the session. After
// the test: no observers, no form, no document, no MDI area, the log back in its own folder.
class Formularumgebung : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets a fixture drop its form while the document and the MDI area still exist.
    virtual void FormFreigeben() {}

    // A new document with the given paragraphs, saved under `name`, as the session's document.
    word::Document& NeuesDokument(const std::string& text = "Rechnung\rEnde", const std::string& name = "Auftrag.docx");
    // Saves the session's document and opens it afresh, as the host's next session would.
    word::Document& Wiedereröffnen();
    // Saves the session's document ("Auftrag.docx") and has LibreOffice read it into plain text.
    void DurchLibreOfficeLesen(std::string& text);

    std::filesystem::path ordner_;
    std::unique_ptr<QMdiArea> mdi_;
};

// The parcel values of a job as the host hands them over: parcel 12/3, 500 m² at 120 €/m², building
// costs 250 000 € for a "Wohnhaus", 3 parcels, 250 m of new boundaries on an axis of 100 m.
void AuftragswerteSetzen();

// The session of a fee form's tests: the error log in the scratch folder, table numbers from 0,
// full VAT and no reduction.
void FormularsitzungEinrichten(const std::filesystem::path& ordner);

// The fixture of one fee form F; a grid line of it is a `Z`, an array of its cells' texts.
template <class F, class Z>
class Formulartest : public Formularumgebung {
protected:
    using Zeile = Z;
    static constexpr size_t Spalten = std::tuple_size_v<Zeile>;

    void SetUp() override {
        Formularumgebung::SetUp();
        FormularsitzungEinrichten(ordner_);
    }
    void FormFreigeben() override { form_.reset(); }

    // Opens the form; when the document holds a marked table the choice dialog takes the first.
    F& Öffnen() {
        ui::Form::SetzeModalBeobachter([](ui::Form& dlg) {
            auto& wahl = dynamic_cast<G_frmTabelle&>(dlg);
            wahl.optTabelle(0).Value(true);
            wahl.cmdEnde.click();
        });
        form_.reset();
        form_ = std::make_unique<F>();
        form_->Show();
        ui::Form::SetzeModalBeobachter({});
        return *form_;
    }

    // An edit by the user: the cell is opened, the text typed and committed.
    static void Tippen(F& form, int32_t r, int32_t c, const std::string& text) {
        form.Gitter.Row(r);
        form.Gitter.Col(c);
        form.Gitter.EditMode(1);
        QWidget* editor = Editor(form.Gitter);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromStdString(text));
        form.Gitter.EndEdit();
    }
    static void Setzen(F& form, const std::vector<Zeile>& zeilen) {
        form.Gitter.Rows(static_cast<int32_t>(zeilen.size()));
        for (size_t r = 0; r < zeilen.size(); ++r)
            for (size_t k = 0; k < Spalten; ++k)
                form.Gitter.CellText(static_cast<int32_t>(r + 1), static_cast<int32_t>(k + 1), zeilen[r][k]);
    }
    static Zeile Lesen(F& form, int32_t r) {
        Zeile z;
        for (size_t k = 0; k < Spalten; ++k) z[k] = form.Gitter.CellText(r, static_cast<int32_t>(k + 1));
        return z;
    }
    std::string Log() const { return DateiLesen(ordner_ / "Brex.log"); }

    // Where OK puts the form's table (marked `marke`): at the end of a document without
    // "wynStart"; before the last of two "wynStart" comments; and, when the form is opened again
    // on that table and `neu` is typed into cell (1,2), in place of the table found at load.
    // `geschrieben` checks the table written the second time.
    void PlatzDerTabellePrüfen(const std::string& marke, const std::string& neu,
                               const std::function<void(word::Document&, word::Table&)>& geschrieben) {
        {  // at the end of a document without "wynStart", an empty paragraph after it
            word::Document& doc = NeuesDokument("Kopf\rEnde");
            Öffnen().CommandEnde_Click();
            EXPECT_EQ(Gliederung(doc), "Kopf\rEnde\r[" + marke + "]\r\r\r[RE_Summe]\r");
        }
        {  // before the last of two "wynStart" comments
            word::Document& doc = NeuesDokument("Kopf\rErster Platz\rMitte\rZweiter Platz\rEnde");
            Kommentieren(doc, "Platz", "wynStart");
            Kommentieren(doc, "Platz", "wynStart", doc.Content().Text().find("Zweiter"));
            Öffnen().CommandEnde_Click();
            EXPECT_EQ(Gliederung(doc),
                      "Kopf\rErster \r\r[RE_Summe]\rPlatz\rMitte\rZweiter \r[" + marke + "]\rPlatz\rEnde\r\r");
        }
        {  // in place of the table found at load
            word::Document& doc = NeuesDokument("Oben\rUnten Platz\rSchluss");
            Kommentieren(doc, "Platz", "wynStart");
            Öffnen().CommandEnde_Click();
            const int32_t start = EinzigeTabelleMit(doc, marke)->Range().Start();
            const std::string vorher = Gliederung(doc);
            F& form = Öffnen();
            ASSERT_TRUE(form.WordTabelle().has_value());
            Tippen(form, 1, 2, neu);
            form.CommandEnde_Click();
            auto t = EinzigeTabelleMit(doc, marke);
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(t->Range().Start(), start);
            // The text before the table is as it was: no paragraph for it at "wynStart".
            const std::string nachher = Gliederung(doc);
            const std::string kopf = "[" + marke + "]";
            const size_t bis = vorher.find(kopf) + kopf.size();
            EXPECT_EQ(nachher.substr(0, bis), vorher.substr(0, bis));
            EXPECT_EQ(nachher.find(kopf, bis), std::string::npos);
            geschrieben(doc, *t);
        }
    }

    std::unique_ptr<F> form_;
};

}  // namespace flavo::test

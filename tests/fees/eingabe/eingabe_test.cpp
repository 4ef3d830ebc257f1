// OK, insert and delete of each fee form pressed by its access key, by the mouse and by Return
// while a cell edit is still open (and, in the boundary-survey form, while an item is chosen in
// the chooser and not yet taken): the table written, the grid and the values the host reads back
// are those of the same input committed before the button was pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Formulartest.h"
#include "Tastendruck.h"
#include "component/sitzung/SitzungsDaten.h"
#include "fees/kat1/frmKat1.h"
#include "fees/kat2/frmKat2.h"
#include "fees/kat3/frmKat3.h"
#include "fees/kat4/frmKat4.h"
#include "platform/ui/Dialoge.h"
#include "platform/ui/Grid.h"
#include "platform/ui/System.h"
#include "testsupport.h"

using namespace flavo;

namespace {

enum class Knopf { OK, Einfügen, Löschen };
enum class Weg { Code, Zugriffstaste, Maus, Eingabetaste };
const char* Name(Weg w) {
    switch (w) {
        case Weg::Code: return "committed first";
        case Weg::Zugriffstaste: return "access key";
        case Weg::Maus: return "mouse";
        case Weg::Eingabetaste: return "Return";
    }
    return "";
}

// The input of a form: a cell and what the user types into it.
template <class F>
struct Eingabe;
template <>
struct Eingabe<fees::frmKat1> {
    static constexpr int32_t spalte = 2;  // area
    static constexpr const char* text = "800";
};
template <>
struct Eingabe<fees::frmKat2> {
    static constexpr int32_t spalte = 2;  // building costs
    static constexpr const char* text = "300000";
};
template <>
struct Eingabe<fees::frmKat3> {
    static constexpr int32_t spalte = 3;  // parcels
    static constexpr const char* text = "9";
};
template <>
struct Eingabe<fees::frmKat4> {
    static constexpr int32_t spalte = 4;  // land value
    static constexpr const char* text = "80";
};

void Taste(Qt::Key taste, Qt::KeyboardModifiers mods = Qt::NoModifier) { test::Tastendruck(taste, mods); }

void Schreiben(const QString& text) {
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "no widget has the focus";
        QTest::keyClick(w, c.toLatin1());
    }
    QApplication::processEvents();
}

std::string Werte() {
    const Flurstückswerte& w = Sitzung().Werte;
    std::ostringstream s;
    s << w.Fläche << "|" << w.Bodenwert << "|" << w.Baukosten << "|" << w.Lage << "|" << w.Flurstücke << "|"
      << w.Grenzlänge << "|" << w.Achslänge;
    return s.str();
}

template <class F>
class Offen : public test::Formularumgebung {
protected:
    void SetUp() override {
        Formularumgebung::SetUp();
        test::FormularsitzungEinrichten(ordner_);
        test::FragenBejahen();
    }
    void FormFreigeben() override { form_.reset(); }

    void Anfang() {
        test::AuftragswerteSetzen();
        NeuesDokument();
        form_ = std::make_unique<F>();
        form_->Show();
        mdi_->activateWindow();
        QApplication::setActiveWindow(mdi_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi_.get()));
        // Two lines, so that delete acts.
        form_->Commandneu_Click();
        form_->Gitter.Row(1);
    }

    // The user types into a cell; the edit stays open unless the way is by code.
    void Tippen(int32_t spalte, const char* text, Weg weg) {
        F& f = *form_;
        f.Gitter.SetFocus();
        f.Gitter.Row(1);
        f.Gitter.Col(spalte);
        f.Gitter.EditMode(1);
        QWidget* editor = test::Editor(f.Gitter);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(text));
        if (weg == Weg::Code) f.Gitter.EndEdit();
    }

    void Drücken(Knopf k, Weg weg) {
        F& f = *form_;
        ui::CommandButton& knopf = k == Knopf::OK ? f.CommandEnde : k == Knopf::Einfügen ? f.CommandNeu : f.CommandLöschen;
        const Qt::Key taste = k == Knopf::OK ? Qt::Key_O : k == Knopf::Einfügen ? Qt::Key_E : Qt::Key_L;
        switch (weg) {
            case Weg::Code: knopf.click(); break;
            case Weg::Zugriffstaste:
                // Alt + the letter, where the focus is; the button's shortcut clicks it (animated)
                // without moving the focus.
                QTest::keyClick(QApplication::focusWidget(), taste, Qt::AltModifier);
                QTest::qWait(250);
                break;
            case Weg::Maus: QTest::mouseClick(&knopf, Qt::LeftButton); break;
            case Weg::Eingabetaste:
                knopf.SetFocus();
                QTest::keyClick(&knopf, Qt::Key_Return);
                break;
        }
        QApplication::processEvents();
    }

    // What the press left: the form's table (after OK) or its grid, and the host's values.
    std::string Ergebnis(Knopf k) {
        std::string s;
        if (k == Knopf::OK) {
            EXPECT_FALSE(form_->Loaded());
            auto t = test::EinzigeTabelleMit(*Sitzung().Doc, form_->Merkmale().Tabellenname);
            if (!t) return "no table";
            for (int32_t r = 1; r <= t->Rows().Count(); ++r)
                for (int32_t c = 1; c <= t->Columns().Count(); ++c) s += test::Zelle(*t, r, c) + "|";
        } else {
            for (int32_t r = 1; r <= form_->Gitter.Rows(); ++r)
                for (int32_t c = 1; c <= form_->Gitter.Cols(); ++c) s += form_->Gitter.CellText(r, c) + "|";
        }
        return s + "\n" + Werte();
    }

    // Each button, each way: the same as the input committed first.
    template <class Eingeben>
    void AlleWege(const Eingeben& eingeben, const std::string& typisch) {
        for (Knopf k : {Knopf::OK, Knopf::Einfügen, Knopf::Löschen}) {
            std::string soll;
            for (Weg weg : {Weg::Code, Weg::Zugriffstaste, Weg::Maus, Weg::Eingabetaste}) {
                SCOPED_TRACE(std::string(k == Knopf::OK ? "OK" : k == Knopf::Einfügen ? "insert" : "delete") + " by " +
                             Name(weg));
                Anfang();
                eingeben(weg);
                Drücken(k, weg);
                const std::string ist = Ergebnis(k);
                if (weg == Weg::Code) {
                    soll = ist;
                    // Delete takes the edited line away; its values stay with the host.
                    if (k != Knopf::Löschen) {
                        EXPECT_NE(soll.find(typisch), std::string::npos) << soll;
                    }
                } else {
                    EXPECT_EQ(ist, soll);
                }
                form_.reset();
            }
        }
    }

    std::unique_ptr<F> form_;
};

using Formulare = ::testing::Types<fees::frmKat1, fees::frmKat2, fees::frmKat3, fees::frmKat4>;
TYPED_TEST_SUITE(Offen, Formulare);

TYPED_TEST(Offen, OffeneZelleGehtInDieTabelleUndZumHost) {
    using E = Eingabe<TypeParam>;
    this->AlleWege([this](Weg weg) { this->Tippen(E::spalte, E::text, weg); }, E::text);
}

// The control before and after each form's grid in its focus chain.
template <class F>
struct Nachbarn {
    static constexpr const char* vorher = "CommandEnde";  // the chain comes round from the last button
    static constexpr const char* nachher = "CommandNeu";
};
template <>
struct Nachbarn<fees::frmKat1> {
    static constexpr const char* vorher = "MaskEdBoxErmäßigung";
    static constexpr const char* nachher = "cmdRefresh";
};

// Ctrl+Tab leaves the grid for the next control, with a pending edit in the grid; Shift+Tab comes
// back; Ctrl+Shift+Tab leaves it for the control before, and Tab comes back. Tab inside the grid
// still goes from cell to cell.
TYPED_TEST(Offen, StrgTabVerlaesstDasGitterUndZurueck) {
    using E = Eingabe<TypeParam>;
    this->Anfang();
    TypeParam& f = *this->form_;
    auto fokus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
    const std::string vorher = f.Gitter.CellText(1, E::spalte);
    this->Tippen(E::spalte, E::text, Weg::Zugriffstaste);
    ASSERT_EQ(f.Gitter.EditMode(), 1);
    Taste(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(fokus(), Nachbarn<TypeParam>::nachher);
    EXPECT_EQ(f.Gitter.EditMode(), 0);
    EXPECT_NE(f.Gitter.CellText(1, E::spalte), vorher) << "the edit is committed";
    EXPECT_EQ(f.Gitter.Col(), E::spalte);
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
    f.Gitter.Col(1);
    Taste(Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(fokus(), Nachbarn<TypeParam>::vorher);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
    f.Gitter.Col(E::spalte);
    Taste(Qt::Key_Tab);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
    EXPECT_EQ(f.Gitter.Col(), E::spalte + 1);
}

// Each form opens with its grid holding the keys: the first key typed edits its current cell.
TYPED_TEST(Offen, OeffnetMitDemGitterImFokus) {
    test::AuftragswerteSetzen();
    this->NeuesDokument();
    this->form_ = std::make_unique<TypeParam>();
    TypeParam& f = *this->form_;
    f.Show();
    QApplication::setActiveWindow(this->mdi_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(this->mdi_.get()));
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    f.Gitter.Col(1);
    Taste(Qt::Key_7);
    EXPECT_EQ(f.Gitter.EditMode(), 1);
}

// Tab in the last column of the last line, when the form holds as many lines as its table can,
// with the cell's edit still open: the message Einfügen gives there, no line added and none left,
// and the grid keeps the keys.
TYPED_TEST(Offen, TabAnDerZeilengrenzeMeldetWieEinfuegen) {
    this->Anfang();
    TypeParam& f = *this->form_;
    std::vector<std::string> meldungen;
    ui::SetzeMeldungsBeobachter([&](QMessageBox& box) {
        meldungen.push_back(box.text().toStdString());
        box.button(QMessageBox::Ok)->click();
    });
    const int32_t grenze = f.Zeilengrenze();
    f.Gitter.Rows(grenze);
    f.Gitter.SetFocus();
    f.Gitter.Row(grenze);
    f.Gitter.Col(1);
    QApplication::processEvents();
    f.CommandNeu.click();
    // The window system gives the form's window back the keys once the message has gone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(this->mdi_.get()));
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find(" höchstens 32.76"), std::string::npos) << meldungen[0];
    EXPECT_NE(meldungen[0].find("Es wurde keine Zeile eingefügt."), std::string::npos) << meldungen[0];
    f.Gitter.SetFocus();
    f.Gitter.Row(grenze);
    f.Gitter.Col(f.Merkmale().LetzteTabSpalte);
    f.Gitter.EditMode(1);
    Schreiben("5");
    Taste(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(this->mdi_.get()));
    ASSERT_EQ(meldungen.size(), 2u) << "Tab at the limit says nothing";
    EXPECT_EQ(meldungen[1], meldungen[0]);
    EXPECT_EQ(f.Gitter.Rows(), grenze);
    EXPECT_EQ(f.Gitter.Row(), grenze);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
    f.Gitter.Col(1);
    Taste(Qt::Key_7);
    EXPECT_EQ(f.Gitter.EditMode(), 1) << "the next key goes to the grid";
    test::FragenBejahen();
}

using Auswahl = Offen<fees::frmKat3>;

// The parcel typed into column 1 of line 1, then Tab, which goes on to the chooser over the item.
void ParzelleUndTab(fees::frmKat3& f, const char* parzelle) {
    f.Gitter.SetFocus();
    f.Gitter.Row(1);
    f.Gitter.Col(1);
    Taste(Qt::Key_A, Qt::ControlModifier);
    Schreiben(QString::fromUtf8(parzelle));
    ASSERT_EQ(f.Gitter.EditMode(), 1);
    Taste(Qt::Key_Tab);
}

// OK by its access key: the form closes, and its one table is in the document.
std::optional<word::Table> OkPerZugriffstaste(fees::frmKat3& f) {
    Taste(Qt::Key_O, Qt::AltModifier);
    QTest::qWait(250);
    EXPECT_FALSE(f.Loaded());
    return test::EinzigeTabelleMit(*Sitzung().Doc, f.Merkmale().Tabellenname);
}

// The item picked in the chooser and not yet taken goes into its line, which is computed with it.
TEST_F(Auswahl, GewaehlteNummerGehtInDieTabelleUndZumHost) {
    AlleWege(
        [this](Weg weg) {
            if (weg == Weg::Code) {
                Tippen(2, "4.1.3", weg);
                return;
            }
            form_->Gitter.SetFocus();
            form_->TestComboEdit(1, 2);
            form_->ComboBox4.SetFocus();
            form_->ComboBox4.ListIndex(2);
        },
        "4.1.3");
}

// The chooser from the keyboard: shown over the item cell, it takes Down and typing from the grid;
// Return takes the item into the line and stays in the cell, Tab takes it and goes on.
TEST_F(Auswahl, TastaturAmAuswahlfeld) {
    Anfang();
    fees::frmKat3& f = *form_;
    f.Gitter.SetFocus();
    f.Gitter.Row(1);
    f.Gitter.Col(1);
    QTest::keyClick(&f.Gitter, Qt::Key_Right);
    ASSERT_TRUE(f.ComboBox4.Visible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(f.ComboBox4.Text(), "4.1.2");
    EXPECT_EQ(QApplication::focusWidget()->window(), f.ComboBox4.window());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(f.ComboBox4.Visible());
    EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.3");
    EXPECT_EQ(f.Gitter.CellText(1, 7), "   13,29");
    EXPECT_EQ(f.Gitter.Col(), 2);
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));

    // Typing over the item cell types into the chooser; Tab takes the item and moves on.
    f.TestComboEdit(1, 2);
    QTest::keyClick(&f.Gitter, Qt::Key_4);
    QTest::keyClicks(QApplication::focusWidget(), ".1.2");
    EXPECT_EQ(f.ComboBox4.Text(), "4.1.2");
    EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.3") << "the cell underneath is not edited";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(f.ComboBox4.Visible());
    EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.2");
    EXPECT_EQ(f.Gitter.Col(), 3);
}

// A typist's line: the parcel typed into column 1 and Tab. The chooser over the item has the keys
// (the edit of column 1 committed): Down, Down, then Tab or Return takes "4.1.3", and OK by its
// access key writes it, the same table either way.
TEST_F(Auswahl, NachTippenInSpalteEinsUndTabHatDieAuswahlDieTasten) {
    std::string tabelle;
    for (Qt::Key nehmen : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(nehmen == Qt::Key_Tab ? "Tab" : "Return");
        Anfang();
        fees::frmKat3& f = *form_;
        ParzelleUndTab(f, "Flst.Nr. 7/2");
        EXPECT_EQ(f.Gitter.CellText(1, 1), "Flst.Nr. 7/2");
        EXPECT_EQ(f.Gitter.EditMode(), 0);
        ASSERT_TRUE(f.ComboBox4.Visible());
        EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.ComboBox4));
        Taste(Qt::Key_Down);
        Taste(Qt::Key_Down);
        EXPECT_EQ(f.ComboBox4.Text(), "4.1.3");
        Taste(nehmen);
        EXPECT_FALSE(f.ComboBox4.Visible());
        EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.3");
        EXPECT_EQ(f.Gitter.CellText(1, 7), "   13,29");
        EXPECT_EQ(f.Gitter.Col(), nehmen == Qt::Key_Tab ? 3 : 2);
        EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
        auto t = OkPerZugriffstaste(f);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(test::Zelle(*t, 2, 1), "Flst.Nr. 7/2");
        EXPECT_EQ(test::Zelle(*t, 2, 2), "4.1.3");
        std::string ist;
        for (int32_t r = 1; r <= t->Rows().Count(); ++r)
            for (int32_t c = 1; c <= t->Columns().Count(); ++c) ist += test::Zelle(*t, r, c) + "|";
        if (tabelle.empty())
            tabelle = ist;
        else
            EXPECT_EQ(ist, tabelle);
        form_.reset();
    }
}

// Typed into the chooser after Tab from column 1, an item replaces the one shown and completes to
// an item of the list that begins with it; Return or Tab takes exactly that text into the line,
// which is priced by it (3 parcels, 250 m on an axis of 100 m), and OK writes it with its fee. A
// text that is no item stays as typed and is priced by the base of any other text.
TEST_F(Auswahl, GetippteNummerErsetztDieAngezeigte) {
    struct Fall {
        const char* getippt;
        const char* nummer;
        const char* preis;
        const char* gebühr;
    } fälle[] = {
        {"4.1.2", "4.1.2", "   19,43", "1.943,00 €"},
        {"4.1.3", "4.1.3", "   13,29", "1.329,00 €"},
        {"4", "4.1.1", "   25,56", "2.556,00 €"},
        {"4.1.", "4.1.1", "   25,56", "2.556,00 €"},
        {"3", "3", "   13,29", "1.329,00 €"},
        {"4.1.14", "4.1.14", "   13,29", "1.329,00 €"},
    };
    for (const Fall& c : fälle)
        for (Qt::Key nehmen : {Qt::Key_Return, Qt::Key_Tab}) {
            SCOPED_TRACE(std::string(c.getippt) + (nehmen == Qt::Key_Tab ? " Tab" : " Return"));
            Anfang();
            fees::frmKat3& f = *form_;
            ParzelleUndTab(f, "Flst.Nr. 12/3");
            ASSERT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.ComboBox4));
            ASSERT_EQ(f.ComboBox4.Text(), "4.1.1");
            Schreiben(c.getippt);
            EXPECT_EQ(f.ComboBox4.Text(), c.nummer);
            Taste(nehmen);
            EXPECT_FALSE(f.ComboBox4.Visible());
            EXPECT_EQ(f.Gitter.CellText(1, 2), c.nummer);
            EXPECT_EQ(f.Gitter.CellText(1, 7), c.preis);
            EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.Gitter));
            auto t = OkPerZugriffstaste(f);
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(test::Zelle(*t, 2, 2), c.nummer);
            EXPECT_EQ(test::Zelle(*t, 2, 5), c.gebühr);
            form_.reset();
        }
}

// Escape puts back the item the chooser had when it took the keys, whatever was chosen or typed
// since; the chooser keeps the keys, and Tab then takes that item.
TEST_F(Auswahl, EscapeStelltDieNummerWiederHer) {
    for (const char* dazwischen : {"Down", "4.1.3", "Down Down 9"}) {
        SCOPED_TRACE(dazwischen);
        Anfang();
        fees::frmKat3& f = *form_;
        ParzelleUndTab(f, "Flst.Nr. 12/3");
        ASSERT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.ComboBox4));
        for (const QString& schritt : QString::fromLatin1(dazwischen).split(u' ')) {
            if (schritt == QStringLiteral("Down"))
                Taste(Qt::Key_Down);
            else
                Schreiben(schritt);
        }
        EXPECT_NE(f.ComboBox4.Text(), "4.1.1");
        Taste(Qt::Key_Escape);
        EXPECT_EQ(f.ComboBox4.Text(), "4.1.1");
        EXPECT_EQ(f.ComboBox4.ListIndex(), 0);
        EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.ComboBox4));
        // What is typed now replaces it again.
        Schreiben("4.1.2");
        EXPECT_EQ(f.ComboBox4.Text(), "4.1.2");
        Taste(Qt::Key_Escape);
        Taste(Qt::Key_Tab);
        EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.1");
        EXPECT_EQ(f.Gitter.CellText(1, 7), "   25,56");
        EXPECT_EQ(f.Gitter.Col(), 3);
        form_.reset();
    }
}

// Shift+Tab out of an edit in column 3 reaches the chooser the same way; Ctrl+Tab in the chooser
// takes its item and leaves the grid, as from the grid itself.
TEST_F(Auswahl, RueckwaertsInDieAuswahlUndStrgTabHinaus) {
    Anfang();
    fees::frmKat3& f = *form_;
    f.Gitter.SetFocus();
    f.Gitter.Row(1);
    f.Gitter.Col(3);
    Schreiben("9");
    Taste(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.Gitter.CellText(1, 3), "   9");
    ASSERT_TRUE(f.ComboBox4.Visible());
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.ComboBox4));
    Taste(Qt::Key_Down);
    Taste(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(f.ComboBox4.Visible());
    EXPECT_EQ(f.Gitter.CellText(1, 2), "4.1.2");
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&f.CommandNeu));
}

// Tab in the last column of the boundary survey and the boundary determination: the new line is
// ready for typing in column 1.
template <class F>
void NachTabBereit(F& f, int32_t letzte) {
    const int32_t zeilen = f.Gitter.Rows();
    f.Gitter.SetFocus();
    f.Gitter.Row(zeilen);
    f.Gitter.Col(letzte);
    QTest::keyClick(&f.Gitter, Qt::Key_Tab);
    EXPECT_EQ(f.Gitter.Rows(), zeilen + 1);
    EXPECT_EQ(f.Gitter.Col(), 1);
    EXPECT_EQ(f.Gitter.EditMode(), 1);
    QWidget* editor = test::Editor(f.Gitter);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Flst.Nr. 99");
    f.Gitter.EndEdit();
    EXPECT_EQ(f.Gitter.CellText(zeilen + 1, 1), "Flst.Nr. 99");
}

TEST_F(Auswahl, NachTabInDerLetztenSpalteBereitZumTippen) {
    Anfang();
    NachTabBereit(*form_, 6);
}

using Grenzfeststellung = Offen<fees::frmKat4>;
TEST_F(Grenzfeststellung, NachTabInDerLetztenSpalteBereitZumTippen) {
    Anfang();
    NachTabBereit(*form_, 5);
}

}  // namespace

namespace {

using Zerlegung = Offen<fees::frmKat1>;

// Entering the reduction box with the mouse selects the whole box, as Tab does, so what is typed
// replaces the percent; a second click places the caret.
TEST_F(Zerlegung, KlickInDieErmaessigungWaehltAlles) {
    Anfang();
    fees::frmKat1& f = *form_;
    f.MaskEdBoxErmäßigung.Text("10");
    f.Gitter.SetFocus();
    QTest::mouseClick(&f.MaskEdBoxErmäßigung, Qt::LeftButton, {}, QPoint(2, f.MaskEdBoxErmäßigung.height() / 2));
    EXPECT_EQ(f.ActiveControl(), static_cast<QWidget*>(&f.MaskEdBoxErmäßigung));
    EXPECT_EQ(f.MaskEdBoxErmäßigung.SelStart(), 0);
    EXPECT_EQ(f.MaskEdBoxErmäßigung.SelLength(), 2);
    QTest::keyClicks(&f.MaskEdBoxErmäßigung, "12");
    EXPECT_EQ(f.MaskEdBoxErmäßigung.Text(), "12");
    QTest::mouseClick(&f.MaskEdBoxErmäßigung, Qt::LeftButton, {}, QPoint(2, f.MaskEdBoxErmäßigung.height() / 2));
    EXPECT_EQ(f.MaskEdBoxErmäßigung.SelLength(), 0);
}

// Return in the table-choice dialog confirms it, also when an option has the key.
TEST(Tabellenwahl, EingabetasteBestaetigt) {
    ui::AnwendungSicherstellen();
    G_frmTabelle& dlg = G_frmTabelle::Instanz();
    dlg.Load();
    EXPECT_TRUE(dlg.cmdEnde.Default());
    bool nurNotausgang = false;
    ui::Form::SetzeModalBeobachter([&](ui::Form& f) {
        auto& d = dynamic_cast<G_frmTabelle&>(f);
        d.optTabelle(0).Enabled(true);
        d.optTabelle(0).Value(true);
        QTest::keyClick(&d.optTabelle(0), Qt::Key_Return);
        if (d.Visible()) {
            nurNotausgang = true;
            d.Hide();
        }
    });
    dlg.Show(ui::vbModal);
    ui::Form::SetzeModalBeobachter({});
    EXPECT_FALSE(nurNotausgang) << "Return did not close the dialog";
    EXPECT_FALSE(dlg.Visible());
}

}  // namespace

// Every label, option, check box, button caption, frame title and grid header of the four fee
// forms, the table-choice dialog and the error dialog fits its control's width in the font it is
// drawn with; a picture of each goes to the build's screenshots folder for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "Formulartest.h"
#include "component/sitzung/SitzungsDaten.h"
#include "document/G_frmTabelle.h"
#include "fees/kat1/frmKat1.h"
#include "fees/kat2/frmKat2.h"
#include "fees/kat3/frmKat3.h"
#include "fees/kat4/frmKat4.h"
#include "platform/ui/Grid.h"
#include "shared/G_frmError.h"
#include "testsupport.h"

using namespace flavo;

namespace {

std::string Name(const QWidget* w) { return w->objectName().toStdString(); }

// The width a caption needs in its control's font and style, and the width it has.
struct Platz {
    int braucht = 0;
    int hat = 0;
};

Platz Beschriftung(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // A label wraps at blanks: its longest word must fit, and the lines its height.
        // Breaks at the end of the text draw nothing.
        QString t = l->text();
        while (t.endsWith(u'\n')) t.chop(1);
        const QRect innen = l->contentsRect();
        const QRect text =
            l->fontMetrics().boundingRect(QRect(0, 0, innen.width(), 10000), Qt::TextWordWrap | int(l->alignment()), t);
        const int zeilen = innen.height() >= text.height() ? text.width() : l->fontMetrics().horizontalAdvance(t);
        return {zeilen, innen.width()};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return {b->sizeHint().width(), b->width()};
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        o.lineWidth = 1;
        const QRect titel = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        return {titel.right() + 1, g->width()};
    }
    return {};
}

// Each caption of the form's controls and each header of its grids fits.
void AllesPasst(QWidget& form, const std::string& formular) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&form)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w)) continue;
        if (qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->text().isEmpty()) continue;
        const Platz p = Beschriftung(w);
        EXPECT_LE(p.braucht, p.hat) << formular << "." << Name(w) << " '"
                                    << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                        : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                                            : qobject_cast<QGroupBox*>(w)->title())
                                           .toStdString()
                                    << "' in " << QFontInfo(w->font()).family().toStdString();
    }
    for (ui::Grid* g : form.findChildren<ui::Grid*>()) {
        QHeaderView* kopf = g->horizontalHeader();
        const int rand = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, kopf);
        for (int32_t c = 1; c <= g->Cols(); ++c) {
            const QString text = QString::fromStdString(g->ColHeader(c));
            if (text.isEmpty()) continue;
            const int braucht = QFontMetrics(kopf->font()).horizontalAdvance(text) + rand;
            EXPECT_LE(braucht, g->columnWidth(c - 1))
                << formular << "." << Name(g) << " column " << c << " '" << text.toStdString() << "' in "
                << QFontInfo(kopf->font()).family().toStdString();
        }
    }
}

void Foto(QWidget& w, const std::string& datei) {
    QApplication::processEvents();
    const auto ordner = test::BuildDir() / "screenshots";
    std::filesystem::create_directories(ordner);
    const QImage bild = w.grab().toImage();
    ASSERT_FALSE(bild.isNull());
    EXPECT_TRUE(bild.save(QString::fromStdString((ordner / datei).string()), "PNG"));
}

class Beschriftungen : public test::Formularumgebung {
protected:
    void SetUp() override {
        Formularumgebung::SetUp();
        test::FormularsitzungEinrichten(ordner_);
        test::AuftragswerteSetzen();
        NeuesDokument();
    }

    template <class F>
    void Prüfen(const std::string& datei) {
        auto form = std::make_unique<F>();
        form->Show();
        AllesPasst(*form, form->Name());
        // The picture of the form in its frame, as the host shows it.
        Foto(*form->window(), datei);
        form->CommandAbbruch_Click();
    }
};

TEST_F(Beschriftungen, Flurstueckszerlegung) { Prüfen<fees::frmKat1>("frmKat1.png"); }
TEST_F(Beschriftungen, Gebaeudeaufnahme) { Prüfen<fees::frmKat2>("frmKat2.png"); }
TEST_F(Beschriftungen, Vermessung) { Prüfen<fees::frmKat3>("frmKat3.png"); }
TEST_F(Beschriftungen, Grenzfeststellung) { Prüfen<fees::frmKat4>("frmKat4.png"); }

// The table-choice dialog: its frame's caption interrupts the frame's top line, and the options
// stand on the dialog's own colour.
TEST_F(Beschriftungen, Tabellenwahl) {
    G_frmTabelle& dlg = G_frmTabelle::Instanz();
    dlg.Load();
    dlg.optTabelle(0).Enabled(true);
    dlg.optAktTabelle.Enabled(true);
    dlg.show();
    AllesPasst(dlg, "G_frmTabelle");
    Foto(dlg, "G_frmTabelle_Beschriftung.png");
    const QImage bild = dlg.grab().toImage();
    const QColor hinten(236, 233, 216);
    auto farbe = [&](const QWidget& w, QPoint p) { return bild.pixelColor(w.mapTo(&dlg, p)); };

    QGroupBox& rahmen = dlg.sevFrame1;
    QStyleOptionGroupBox o;
    o.initFrom(&rahmen);
    o.text = rahmen.title();
    o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect titel = rahmen.style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, &rahmen);
    const QRect linie = rahmen.style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxFrame, &rahmen);
    EXPECT_GE(titel.height(), QFontMetrics(rahmen.font()).height());
    EXPECT_GT(linie.top(), titel.top());
    EXPECT_LT(linie.top(), titel.bottom());
    EXPECT_GT(titel.left(), linie.left());
    // The line is drawn on both sides of the caption, at the height of its middle, and not through it.
    EXPECT_NE(farbe(rahmen, {titel.left() - 2, linie.top()}), hinten);
    EXPECT_NE(farbe(rahmen, {titel.right() + 4, linie.top()}), hinten);
    EXPECT_EQ(farbe(rahmen, {titel.left(), linie.top()}), hinten);
    // Inside the frame, beside and under the options, the dialog's colour.
    EXPECT_EQ(farbe(rahmen, {linie.width() / 2, linie.height() / 2 + titel.height()}), hinten);
    for (QRadioButton* opt : rahmen.findChildren<QRadioButton*>()) {
        SCOPED_TRACE(Name(opt));
        EXPECT_EQ(farbe(*opt, {opt->width() - 2, 1}), hinten);
        EXPECT_EQ(farbe(*opt, {opt->width() - 2, opt->height() - 2}), hinten);
    }
    dlg.hide();
}

TEST_F(Beschriftungen, Fehlerdialog) {
    G_frmError dlg;
    dlg.Show();
    AllesPasst(dlg, "G_frmError");
    dlg.cmdDetails_Click();
    AllesPasst(dlg, "G_frmError");
    Foto(dlg, "G_frmError_Details.png");
    dlg.Hide();
}

}  // namespace

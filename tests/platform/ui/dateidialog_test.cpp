// The file-open dialog on the desktop dialog itself (offscreen): what its filter offers, what a
// chosen file and a cancel leave behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <fstream>
#include <functional>

#include "platform/ui/Dialoge.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;

namespace {

// The number of the failure ShowOpen raised, 0 for none.
int Fehlernummer(ui::CommonDialog& dlg) {
    try {
        dlg.ShowOpen();
    } catch (const Laufzeitfehler& e) {
        return e.Nummer();
    }
    return 0;
}

// Shows the dialog and hands the desktop dialog to `antwort` from inside its modal loop.
int Zeigen(ui::CommonDialog& dlg, const std::function<void(QFileDialog&)>& antwort) {
    std::function<void()> warten;
    warten = [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            antwort(*d);
        else
            QTimer::singleShot(10, warten);
    };
    QTimer::singleShot(0, warten);
    return Fehlernummer(dlg);
}

TEST(Dateidialog, FilterOffersBothWorkbookKindsAndCancelKeepsTheName) {
    const auto ordner = test::Scratch();
    for (const char* name : {"alt.xls", "neu.xlsx"}) std::ofstream(ordner / name) << "x";
    ui::CommonDialog dlg;
    dlg.Filter = "Excel Daten (*.xls;*.xlsx)|*.xls;*.xlsx|Alle Dateien (*.*)|*.*";
    dlg.DialogTitle = "Datei mit ALB Daten auswählen";
    dlg.InitDir = ordner.string();

    QStringList filter;
    QString titel;
    EXPECT_EQ(Zeigen(dlg,
                     [&](QFileDialog& d) {
                         filter = d.nameFilters();
                         titel = d.windowTitle();
                         d.selectFile(QString::fromStdString((ordner / "neu.xlsx").string()));
                         static_cast<QDialog&>(d).accept();  // as the Open button does
                     }),
              0);
    EXPECT_EQ(filter, (QStringList{"Excel Daten (*.xls *.xlsx)", "Alle Dateien (*.*)"}));
    EXPECT_EQ(titel, "Datei mit ALB Daten auswählen");
    EXPECT_EQ(dlg.FileName, (ordner / "neu.xlsx").string());

    // A cancel keeps the name; with CancelError it raises cdlCancel, so a caller can tell it
    // from the same file chosen again.
    for (bool cancelError : {false, true}) {
        SCOPED_TRACE(cancelError);
        dlg.CancelError = cancelError;
        EXPECT_EQ(Zeigen(dlg, [](QFileDialog& d) { d.reject(); }), cancelError ? ui::cdlCancel : 0);
        EXPECT_EQ(dlg.FileName, (ordner / "neu.xlsx").string());
    }
}

TEST(Dateidialog, TheTestHookAnswersAsTheDesktopDialogDoes) {
    ui::CommonDialog dlg;
    dlg.FileName = "/daten/alb.xls";
    dlg.CancelError = true;
    ui::CommonDialog::SetzeAntwort([](ui::CommonDialog& d) {
        EXPECT_TRUE(d.CancelError);
        d.FileName = "/anders.xls";
        return false;
    });
    EXPECT_EQ(Fehlernummer(dlg), ui::cdlCancel);
    EXPECT_EQ(dlg.FileName, "/daten/alb.xls");
    ui::CommonDialog::SetzeAntwort(nullptr);
}

}  // namespace

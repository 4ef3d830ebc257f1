/*
 * Sets up the UI tests: before any test runs, a global gtest environment starts the Qt application
 * and the error log, using the offscreen platform unless QT_QPA_PLATFORM is already set. Helpers
 * show a window and wait until it is active, and send keys and typed characters to whichever
 * widget has the focus. Another helper sends the log and settings to a scratch folder, which
 * Protokoll and Blöcke read.
 */
#include "uitest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Tastendruck.h"
#include "platform/ui/Einstellungen.h"
#include "platform/ui/Form.h"
#include "platform/ui/System.h"
#include "shared/Fehlerprotokoll.h"
#include "testsupport.h"

namespace flavo::test::ui {

namespace {
struct QtUmgebung : ::testing::Environment {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        flavo::ui::AnwendungSicherstellen();
        FehlerprotokollEinrichten();
    }
};
// gtest owns the environment passed in; the constant exists only so the registration runs when the
// program loads.
[[maybe_unused]] const ::testing::Environment* const umgebung = ::testing::AddGlobalTestEnvironment(new QtUmgebung);
std::filesystem::path ordner;
}  // namespace

void Aktivieren(QWidget& fenster) {
    if (auto* form = dynamic_cast<flavo::ui::Form*>(&fenster))
        form->Show();
    else
        fenster.show();
    fenster.activateWindow();
    QApplication::setActiveWindow(&fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
}

void Taste(Qt::Key taste, Qt::KeyboardModifiers mods) { test::Tastendruck(taste, mods); }

void Tippen(const QString& text) {
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "no widget has the focus";
        QTest::keyClick(w, c.toLatin1());
        // Events posted by each key are handled before the next character, so the focus widget is
        // looked up afresh each time.
        QApplication::processEvents();
    }
}

std::filesystem::path Isolieren() {
    ordner = Scratch();
    SetzeProtokollOrdner(ordner);
    flavo::ui::SetzeEinstellungsOrdner(ordner / "config");
    return ordner;
}

std::string Protokoll() { return DateiLesen(ProtokollDatei()); }

int Blöcke() {
    const std::string log = Protokoll();
    int n = 0;
    // Searching again from p + 1 counts each "Zeile: " once, so the count is the number of blocks
    // that contain it.
    for (size_t p = log.find("Zeile: "); p != std::string::npos; p = log.find("Zeile: ", p + 1)) ++n;
    return n;
}

}  // namespace flavo::test::ui

#include "uitest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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

void Taste(Qt::Key taste, Qt::KeyboardModifiers mods) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no widget has the focus";
    QTest::keyClick(w, taste, mods);
    // QTest releases a modifier key with its modifier still set, as the window system reports that
    // release; the application would then ask the keyboard. Afterwards no key is held, so a move by
    // code does not extend the selection as with Shift or Ctrl held.
    if (mods != Qt::NoModifier)
        if (QWidget* jetzt = QApplication::focusWidget())
            QTest::keyRelease(jetzt, mods & Qt::ControlModifier ? Qt::Key_Control
                                     : mods & Qt::AltModifier   ? Qt::Key_Alt
                                                                : Qt::Key_Shift);
    QApplication::processEvents();  // what the event loop does after a key (the grid commits on Return then)
}

void Tippen(const QString& text) {
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "no widget has the focus";
        QTest::keyClick(w, c.toLatin1());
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
    for (size_t p = log.find("Zeile: "); p != std::string::npos; p = log.find("Zeile: ", p + 1)) ++n;
    return n;
}

}  // namespace flavo::test::ui

#pragma once
// A key pressed and released where the focus is, as a person presses it (Qt tests only).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace flavo::test {

// QTest releases a modifier key with its modifier still set, as the window system reports that
// release; the application would then ask the keyboard. So the modifier is released once more
// without it: afterwards no key is held, and a move by code does not extend a selection as with
// Shift or Ctrl held. The events run as the event loop runs them after a key (the grid commits
// on Return then).
inline void Tastendruck(Qt::Key taste, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no widget has the focus";
    QTest::keyClick(w, taste, mods);
    if (mods != Qt::NoModifier)
        if (QWidget* jetzt = QApplication::focusWidget())
            QTest::keyRelease(jetzt, mods & Qt::ControlModifier ? Qt::Key_Control
                                     : mods & Qt::AltModifier   ? Qt::Key_Alt
                                                                : Qt::Key_Shift);
    QApplication::processEvents();
}

}  // namespace flavo::test

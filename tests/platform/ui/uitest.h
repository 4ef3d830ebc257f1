#pragma once
// What the UI tests share: the Qt application (offscreen), key presses to the focused widget as a
// person types them, and the error log of the running test.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>

namespace flavo::test::ui {

// Shows a top-level widget (a form by its Show) and waits until it is the active window, so keys
// reach its focus.
void Aktivieren(QWidget& fenster);
// Presses and releases a key at whatever widget has the focus now, then lets posted events run.
void Taste(Qt::Key taste, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Types text at the focused widget, character by character.
void Tippen(const QString& text);

// Sends the error log and the settings store of this test to a fresh folder; returns it.
std::filesystem::path Isolieren();
// The log written since Isolieren() and the number of its blocks.
std::string Protokoll();
int Blöcke();

}  // namespace flavo::test::ui

#pragma once
// Inside the UI layer: the application-wide routing of key presses (form key preview, the grid's
// KeyDown) and of focus changes (GotFocus / LostFocus of the controls).
#include <cstdint>

class QKeyEvent;

namespace flavo::ui {

// Installs the routing on the application, in front of its other event filters; every form and
// control calls it.
void VerteilerEinrichten();

// The original's key code and shift state of a Qt key event; false for a key without code.
bool TastenCode(const QKeyEvent& e, int16_t& KeyCode, int16_t& Shift);

// The key press whose KeyDown handlers are running; nullptr outside them.
const QKeyEvent* LaufendeTaste();

}  // namespace flavo::ui

#pragma once
// The window system calls and global services the component uses: the Qt application, window
// handles, SetParent and SetWindowLongA (a form becomes a child window of the host's MDI area),
// the screen's mouse pointer, DoEvents, and the help opener behind HtmlHelpA.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace flavo::ui {

// Makes sure a QApplication exists (the host has one; tests and tools get one here).
void AnwendungSicherstellen();

// The window handle of a widget: a number by which SetParent finds it again. A widget with a
// native window may also be named by its window id (QWidget::winId()).
int32_t FensterHandle(QWidget* w);
// The widget of a handle; nullptr for an unknown handle.
QWidget* FensterAusHandle(int32_t handle);

inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t WS_EX_MDICHILD = 0x40;
inline constexpr int32_t WS_EX_WINDOWEDGE = 0x100;

// Makes the window `hWndChild` (a Form) a child of `hWndNewParent`: when that is a QMdiArea (or
// a window holding one) the form becomes a sub-window of the area, shown at its current
// position. Returns the previous parent's handle, 0 on failure (unknown handle).
int32_t SetParent(int32_t hWndChild, int32_t hWndNewParent);
// GWL_EXSTYLE of a Form: stores the extended style and returns the previous one; with
// WS_EX_WINDOWEDGE the form draws a raised edge. Other indices and unknown handles return 0.
int32_t SetWindowLongA(int32_t hWnd, int32_t nIndex, int32_t dwNewLong);

// Lets pending window messages run.
void DoEvents();

// The screen's mouse pointer: 0 default, 11 hourglass.
class Screen {
public:
    static int16_t MousePointer();
    static void MousePointer(int16_t zeiger);
};

inline constexpr uint32_t HH_DISPLAY_TOPIC = 0;
// Opens a topic of a help file with the desktop's handler (the file's URL, the topic as its
// fragment; no topic opens the file's start page). The result is always 0 (no window).
int32_t HtmlHelpA(int32_t hwndCaller, const std::string& datei, uint32_t befehl, const std::string& thema);
// Tests: replaces the desktop call; the observer gets the file and the topic ("" for none).
void SetzeHilfeBeobachter(std::function<void(const std::string& datei, const std::string& thema)> beobachter);

}  // namespace flavo::ui

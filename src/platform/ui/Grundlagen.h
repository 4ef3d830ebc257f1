#pragma once
// Units, colours and key codes of the forms: positions and sizes are twips (15 per pixel at
// 96 dpi), colours are RGB values as the original packed them (red in the low byte), and key
// codes and shift states are those the original's KeyDown events handed over.
#include <cstdint>

namespace flavo::ui {

inline constexpr int TwipsProPixel = 15;

// Twips to pixels, to the nearest pixel; pixels to twips.
int Pixel(double twips);
inline constexpr float Twips(int pixel) { return static_cast<float>(pixel * TwipsProPixel); }

// A colour as the original wrote RGB(r, g, b): r + 256 * g + 65536 * b.
inline constexpr uint32_t RGB(int r, int g, int b) {
    return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The back colour of the component's dialogs and forms.
inline constexpr uint32_t Formfarbe = RGB(236, 233, 216);

// Key codes of KeyDown.
inline constexpr int16_t vbKeyBack = 8;
inline constexpr int16_t vbKeyTab = 9;
inline constexpr int16_t vbKeyReturn = 13;
inline constexpr int16_t vbKeyShift = 16;
inline constexpr int16_t vbKeyControl = 17;
inline constexpr int16_t vbKeyMenu = 18;
inline constexpr int16_t vbKeyEscape = 27;
inline constexpr int16_t vbKeySpace = 32;
inline constexpr int16_t vbKeyPageUp = 33;
inline constexpr int16_t vbKeyPageDown = 34;
inline constexpr int16_t vbKeyEnd = 35;
inline constexpr int16_t vbKeyHome = 36;
inline constexpr int16_t vbKeyLeft = 37;
inline constexpr int16_t vbKeyUp = 38;
inline constexpr int16_t vbKeyRight = 39;
inline constexpr int16_t vbKeyDown = 40;
inline constexpr int16_t vbKeyInsert = 45;
inline constexpr int16_t vbKeyDelete = 46;
inline constexpr int16_t vbKey0 = 48;   // .. 57 for 9
inline constexpr int16_t vbKeyA = 65;   // .. 90 for Z
inline constexpr int16_t vbKeyNumpad0 = 96;  // .. 105
inline constexpr int16_t vbKeyF1 = 112;  // .. 123 for F12

// Shift state of KeyDown: a sum of these.
inline constexpr int16_t vbShiftMask = 1;
inline constexpr int16_t vbCtrlMask = 2;
inline constexpr int16_t vbAltMask = 4;

// Ctrl+Tab or Ctrl+Shift+Tab: the keys that leave a control which takes Tab itself (a grid).
inline constexpr bool IstStrgTab(int16_t KeyCode, int16_t Shift) {
    return KeyCode == vbKeyTab && (Shift & ~vbShiftMask) == vbCtrlMask;
}

// Window states.
inline constexpr int16_t vbNormal = 0;
inline constexpr int16_t vbMinimized = 1;
inline constexpr int16_t vbMaximized = 2;

// Mouse pointers of the screen.
inline constexpr int16_t vbDefault = 0;
inline constexpr int16_t vbHourglass = 11;

// Show's modal argument.
inline constexpr int16_t vbModeless = 0;
inline constexpr int16_t vbModal = 1;

}  // namespace flavo::ui

/*
 * Converts twips to the nearest whole pixel: 22.5 twips give 1.5, rounded to 2.
 */
#include "platform/ui/Grundlagen.h"

#include <cmath>

namespace flavo::ui {

int Pixel(double twips) { return static_cast<int>(std::lround(twips / TwipsProPixel)); }

}  // namespace flavo::ui

#pragma once
// Arithmetic with the original language's failures: "/" raises 11 on a zero divisor (6 for 0/0),
// integer operations raise 6 when the result leaves the type.
#include <cstdint>

namespace flavo {

double Teilen(double a, double b);  // a / b
int16_t IntSumme(int16_t a, int16_t b);
int16_t IntDifferenz(int16_t a, int16_t b);
int16_t IntProdukt(int16_t a, int16_t b);
int32_t LngSumme(int32_t a, int32_t b);
int32_t LngDifferenz(int32_t a, int32_t b);
int32_t LngProdukt(int32_t a, int32_t b);
int32_t GanzTeilen(int32_t a, int32_t b);  // a \ b: 11 on a zero divisor
int32_t Rest(int32_t a, int32_t b);        // a Mod b: 11 on a zero divisor

}  // namespace flavo

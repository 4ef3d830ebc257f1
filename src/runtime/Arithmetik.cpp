/*
 * Checked arithmetic for the runtime. Integer operations are widened to int64_t and narrowed back
 * by Pruefen, which throws Ueberlauf when the result does not fit. Division reports a zero divisor
 * as DivisionDurchNull.
 */
#include "runtime/Arithmetik.h"

#include <cmath>

#include "runtime/Laufzeitfehler.h"

namespace flavo {

namespace {
template <class T>
T Pruefen(int64_t r) {
    // The round trip through T catches int16_t results. For example, IntSumme(30000, 5000) gives
    // 35000, which casts to -30536, so Ueberlauf is thrown.
    if (r < static_cast<int64_t>(INT32_MIN) || r > static_cast<int64_t>(INT32_MAX) ||
        static_cast<int64_t>(static_cast<T>(r)) != r)
        throw Laufzeitfehler(fehler::Ueberlauf);
    return static_cast<T>(r);
}
}  // namespace

double Teilen(double a, double b) {
    // 0/0 and NaN/0 count as overflow; any other x/0 is division by zero.
    if (b == 0) throw Laufzeitfehler(a == 0 || std::isnan(a) ? fehler::Ueberlauf : fehler::DivisionDurchNull);
    double r = a / b;
    if (std::isinf(r)) throw Laufzeitfehler(fehler::Ueberlauf);
    return r;
}

int16_t IntSumme(int16_t a, int16_t b) { return Pruefen<int16_t>(int64_t{a} + b); }
int16_t IntDifferenz(int16_t a, int16_t b) { return Pruefen<int16_t>(int64_t{a} - b); }
int16_t IntProdukt(int16_t a, int16_t b) { return Pruefen<int16_t>(int64_t{a} * b); }
int32_t LngSumme(int32_t a, int32_t b) { return Pruefen<int32_t>(int64_t{a} + b); }
int32_t LngDifferenz(int32_t a, int32_t b) { return Pruefen<int32_t>(int64_t{a} - b); }
int32_t LngProdukt(int32_t a, int32_t b) { return Pruefen<int32_t>(int64_t{a} * b); }

int32_t GanzTeilen(int32_t a, int32_t b) {
    if (b == 0) throw Laufzeitfehler(fehler::DivisionDurchNull);
    // INT32_MIN / -1 gives 2147483648 in int64_t, which Pruefen rejects.
    return Pruefen<int32_t>(int64_t{a} / b);
}

int32_t Rest(int32_t a, int32_t b) {
    if (b == 0) throw Laufzeitfehler(fehler::DivisionDurchNull);
    // Computed in int64_t, so INT32_MIN % -1 yields 0. The sign follows a: -7 % 3 is -1.
    return static_cast<int32_t>(int64_t{a} % b);
}

}  // namespace flavo

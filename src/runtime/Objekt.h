#pragma once
// The object behind a reference (a ComPtr, an optional handle): a call on Nothing raises 91
// ("Objektvariable oder With-Blockvariable nicht festgelegt"), as the language did.
#include "runtime/Laufzeitfehler.h"

namespace flavo {

template <class P>
auto& Objekt(P& p) {
    if (!p) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *p;
}

template <class P>
auto& Objekt(const P& p) {
    if (!p) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    return *p;
}

}  // namespace flavo

/*
 * Implements the IUnknown query path of ComObjekt and the text form of GUID in both directions.
 * QueryInterface answers IID_IUnknown itself and asks the derived class's Schnittstelle for every
 * other identifier, taking a reference for the caller on success. Text and Lesen share one
 * 8-4-4-4-12 hex layout, so Lesen reads back what Text writes.
 */
#include "runtime/Com.h"

#include <cstdio>

namespace flavo {

HRESULT ComObjekt::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    // IID_IUnknown goes through the virtual base, so every derived interface yields the same
    // identity pointer; *out is set before the check, so a caller gets null along with
    // E_NOINTERFACE.
    void* p = (iid == IID_IUnknown) ? static_cast<IUnknown*>(this) : Schnittstelle(iid);
    *out = p;
    if (!p) return E_NOINTERFACE;
    // This reference belongs to the caller, which is why Abfragen adopts it with Uebernehmen
    // instead of adding one.
    AddRef();
    return S_OK;
}

std::string GUID::Text() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Data1, Data2, Data3,
                  Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return buf;
}

bool GUID::Lesen(const std::string& text, GUID& out) {
    std::string t = text;
    // Braces are stripped only when both are present on a 38-character text; a single brace leaves
    // a length that fails below.
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
    auto hex = [&](size_t pos, size_t len, uint64_t& v) {
        v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            char c = t[i];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return true;
    };
    uint64_t a, b, c, d, e;
    if (!hex(0, 8, a) || !hex(9, 4, b) || !hex(14, 4, c) || !hex(19, 4, d) || !hex(24, 12, e)) return false;
    out.Data1 = static_cast<uint32_t>(a);
    out.Data2 = static_cast<uint16_t>(b);
    out.Data3 = static_cast<uint16_t>(c);
    out.Data4[0] = static_cast<uint8_t>(d >> 8);
    out.Data4[1] = static_cast<uint8_t>(d);
    // The 12-digit last group fits in 64 bits; shifting by 40, 32, … 0 stores its bytes most
    // significant first.
    for (int i = 0; i < 6; ++i) out.Data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
    return true;
}

}  // namespace flavo

/*
 * Serves late-bound calls on the server side and maps result codes to runtime error numbers.
 * Member and type names are compared after Gefaltet folds their capitals, so "GEBÜHREN" equals
 * "gebühren". DispatchObjekt answers GetIDsOfNames by scanning the members its TypInfo lists. Its
 * Invoke picks the member by DISPID and kind, checks the argument count and runs Ausführen. Any
 * exception is turned into DISP_E_EXCEPTION with EXCEPINFO filled, so nothing thrown leaves
 * Invoke.
 */
#include "platform/com/Dispatch.h"

#include <exception>

#include "runtime/Laufzeitfehler.h"
#include "runtime/Zeichenketten.h"

namespace flavo::com {

namespace {

std::u16string Gefaltet(const std::string& s) {
    std::u16string u = Utf16(s);
    for (char16_t& c : u) {
        // The Latin-1 capitals from U+00C0 to U+00DE lie 32 below their small letters, as ASCII
        // ones do; for example Ü (U+00DC) becomes ü (U+00FC). U+00D7 is the multiplication sign,
        // not a letter, so it is left alone. Letters beyond Latin-1 are not folded.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<char16_t>(c + 32);
    }
    return u;
}

}  // namespace

bool NamenGleich(const std::string& a, const std::string& b) { return Gefaltet(a) == Gefaltet(b); }

const FunktionsInfo* TypInfo::Funktion(DISPID id, uint16_t art) const {
    // The kind is matched as well as the DISPID, so members that share a DISPID are told apart by
    // Art.
    for (const auto& f : Funktionen)
        if (f.DispId == id && f.Art == art) return &f;
    return nullptr;
}

const TypInfo* TypBibliothek::Typ(const std::string& name) const {
    for (const auto& t : Typen)
        if (NamenGleich(t.Name, name)) return &t;
    return nullptr;
}

int32_t FehlerNummerAus(HRESULT hr) {
    const uint32_t u = static_cast<uint32_t>(hr);
    // A code of the form 0x800A.... carries the runtime number in its low word; for example
    // 0x800A01B6 gives 0x1B6 = 438.
    if ((u & 0xFFFF0000u) == 0x800A0000u) return static_cast<int32_t>(u & 0xFFFFu);
    if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) return fehler::NichtUnterstuetzt;
    if (hr == DISP_E_BADPARAMCOUNT) return 450;
    if (hr == DISP_E_TYPEMISMATCH) return fehler::Typen;
    if (hr == DISP_E_OVERFLOW) return fehler::Ueberlauf;
    // Any other code is returned as it is, which is negative for a failure code.
    return hr;
}

void* DispatchObjekt::Schnittstelle(const GUID& iid) {
    if (iid == IID_IDispatch || iid == info_.Guid) return static_cast<IDispatch*>(this);
    return nullptr;
}

HRESULT DispatchObjekt::GetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT DispatchObjekt::GetTypeInfo(uint32_t index, const TypInfo** info) {
    if (!info) return E_POINTER;
    if (index != 0) return E_INVALIDARG;
    *info = &info_;
    return S_OK;
}

HRESULT DispatchObjekt::GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& ids) {
    // Each slot starts as DISPID_UNKNOWN. An unknown name leaves its slot that way and marks the
    // result, but the loop still resolves the names after it.
    ids.assign(names.size(), DISPID_UNKNOWN);
    HRESULT hr = S_OK;
    for (size_t i = 0; i < names.size(); ++i) {
        bool gefunden = false;
        for (const auto& f : info_.Funktionen) {
            // The first listed member with a matching name supplies the DISPID.
            if (NamenGleich(f.Name, names[i])) {
                ids[i] = f.DispId;
                gefunden = true;
                break;
            }
        }
        if (!gefunden) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchObjekt::Invoke(DISPID id, uint16_t flags, const std::vector<Variant>& args, Variant* result,
                               EXCEPINFO* excepInfo, uint32_t* argErr) {
    (void)argErr;
    const FunktionsInfo* f = nullptr;
    // A method answers a call that asks for a method or a value; a property get a value.
    if (flags & DISPATCH_METHOD) f = info_.Funktion(id, DISPATCH_METHOD);
    // The kinds are tried in the order method, property get, property put. A call passing METHOD |
    // PROPERTYGET therefore finds either a method or a property get.
    if (!f && (flags & DISPATCH_PROPERTYGET)) f = info_.Funktion(id, DISPATCH_PROPERTYGET);
    if (!f && (flags & DISPATCH_PROPERTYPUT)) f = info_.Funktion(id, DISPATCH_PROPERTYPUT);
    if (!f) return DISP_E_MEMBERNOTFOUND;
    // The count must match exactly. A member with two parameters called with one argument returns
    // DISP_E_BADPARAMCOUNT, which the client reads as 450.
    if (args.size() != f->Parameter.size()) return DISP_E_BADPARAMCOUNT;
    auto ausnahme = [&](HRESULT scode, const std::string& text, const std::string& quelle) {
        if (excepInfo) {
            *excepInfo = EXCEPINFO{};
            excepInfo->scode = scode;
            excepInfo->Description = text;
            excepInfo->Source = quelle.empty() ? info_.Name : quelle;
        }
        return DISP_E_EXCEPTION;
    };
    try {
        Variant r = Ausführen(*f, args);
        if (result) *result = std::move(r);
        return S_OK;
    } catch (const Laufzeitfehler& e) {
        // A negative number is already a result code and is passed on unchanged. A positive number
        // is made into a code by HResultAusFehler, and the client reads it back with
        // FehlerNummerAus.
        HRESULT scode = e.Nummer() < 0 ? static_cast<HRESULT>(e.Nummer()) : HResultAusFehler(e.Nummer());
        return ausnahme(scode, e.Beschreibung(), e.Quelle());
    } catch (const std::exception& e) {
        // Exceptions other than Laufzeitfehler become E_FAIL: with their own text here, and with
        // the standard automation-error text when their type is unknown.
        return ausnahme(E_FAIL, e.what(), {});
    } catch (...) {
        return ausnahme(E_FAIL, Laufzeitfehler::StandardText(fehler::AutomatisierungsFehler), {});
    }
}

}  // namespace flavo::com

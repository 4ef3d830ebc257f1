/*
 * Implements the class factory of an in-process server and finds the library file that holds a
 * given address. The factory hands out new objects made by its stored function and counts locks on
 * the shared server counter.
 */
#include "platform/com/Server.h"

#include <dlfcn.h>

namespace flavo::com {

void* Klassenfabrik::Schnittstelle(const GUID& iid) {
    return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
}

HRESULT Klassenfabrik::CreateInstance(IUnknown* outer, const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IUnknown> obj;
    try {
        // An exception from the creating function becomes E_FAIL instead of leaving the call.
        obj = erzeugen_();
    } catch (...) {
        return E_FAIL;
    }
    if (!obj) return E_FAIL;
    return obj->QueryInterface(iid, out);
}

HRESULT Klassenfabrik::LockServer(bool lock) {
    zaehler_.Sperren(lock);
    return S_OK;
}

std::filesystem::path BibliothekVon(const void* adresse) {
    Dl_info info{};
    if (dladdr(adresse, &info) && info.dli_fname) {
        std::error_code ec;
        auto p = std::filesystem::canonical(info.dli_fname, ec);
        return ec ? std::filesystem::absolute(info.dli_fname) : p;
    }
    return {};
}

}  // namespace flavo::com

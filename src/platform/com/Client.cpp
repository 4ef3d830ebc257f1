/*
 * Creates server objects from the registry and makes late-bound calls on them. CreateObject looks
 * up the class, loads its library through Laden, asks the library's DllGetClassObject for a class
 * factory and has it create an IDispatch instance; each failing step raises 429 naming the reason.
 * Objekt turns a member name into its DISPID and invokes it with a call kind. A DISP_E_EXCEPTION
 * becomes a Laufzeitfehler with the server's number, description and source. Any other failed
 * result becomes a Laufzeitfehler with the number FehlerNummerAus derives.
 */
#include "platform/com/Client.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/Registrierung.h"
#include "platform/com/Server.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::com {

namespace {

inline constexpr int32_t KeineObjekterstellung = 429;

[[noreturn]] void Nicht(const std::string& klasse, const std::string& grund) {
    throw Laufzeitfehler(KeineObjekterstellung,
                         Laufzeitfehler::StandardText(KeineObjekterstellung) + " (" + klasse + ": " + grund + ")");
}

// A server library stays loaded for the rest of the process once loaded, as the objects it made
// may be referenced from anywhere.
void* Laden(const std::filesystem::path& pfad, std::string& fehler) {
    // The lock covers both the lookup and the insert, so two threads asking for the same path at
    // once call dlopen for it only once.
    static std::mutex m;
    static std::map<std::string, void*> geladen;
    std::lock_guard<std::mutex> lock(m);
    auto it = geladen.find(pfad.string());
    if (it != geladen.end()) return it->second;
    // RTLD_NOW resolves every symbol here, so a missing symbol fails the load and not a later
    // call. RTLD_LOCAL keeps each library's DllGetClassObject out of the global namespace, so the
    // dlsym on this handle finds this library's own.
    void* h = dlopen(pfad.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load is not stored in the map, so the next CreateObject for the class tries dlopen
    // again.
    if (!h) {
        const char* e = dlerror();
        fehler = e ? e : "dlopen";
        return nullptr;
    }
    geladen[pfad.string()] = h;
    return h;
}

}  // namespace

ComPtr<IDispatch> CreateObject(const std::string& klasse) {
    auto eintrag = KlasseSuchen(klasse);
    if (!eintrag) Nicht(klasse, "nicht registriert");
    std::string fehler;
    void* h = Laden(eintrag->Bibliothek, fehler);
    if (!h) Nicht(klasse, fehler);
    auto holen = reinterpret_cast<DllGetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    if (!holen) Nicht(klasse, "DllGetClassObject fehlt");
    void* f = nullptr;
    HRESULT hr = holen(&eintrag->Clsid, &IID_IClassFactory, &f);
    if (!Erfolgreich(hr) || !f) Nicht(klasse, "keine Klassenfabrik");
    auto fabrik = ComPtr<IClassFactory>::Uebernehmen(static_cast<IClassFactory*>(f));
    void* o = nullptr;
    hr = fabrik->CreateInstance(nullptr, IID_IDispatch, &o);
    if (!Erfolgreich(hr) || !o) Nicht(klasse, "CreateInstance fehlgeschlagen");
    return ComPtr<IDispatch>::Uebernehmen(static_cast<IDispatch*>(o));
}

DISPID Objekt::Id(const std::string& name) {
    if (!d_) throw Laufzeitfehler(fehler::ObjektNichtFestgelegt);
    std::vector<DISPID> ids;
    HRESULT hr = d_->GetIDsOfNames({name}, ids);
    if (!Erfolgreich(hr) || ids.empty()) throw Laufzeitfehler(FehlerNummerAus(hr));
    return ids[0];
}

Variant Objekt::Rufen(const std::string& name, uint16_t art, const std::vector<Variant>& args) {
    DISPID id = Id(name);
    Variant r;
    EXCEPINFO ei;
    uint32_t argErr = 0;
    HRESULT hr = d_->Invoke(id, art, args, &r, &ei, &argErr);
    // The server put its error into ei. FehlerNummerAus turns its scode back into the runtime
    // number, and an empty description gets that number's standard text.
    if (hr == DISP_E_EXCEPTION) {
        int32_t n = FehlerNummerAus(ei.scode);
        throw Laufzeitfehler(n, ei.Description.empty() ? Laufzeitfehler::StandardText(n) : ei.Description, ei.Source);
    }
    if (!Erfolgreich(hr)) {
        int32_t n = FehlerNummerAus(hr);
        throw Laufzeitfehler(n);
    }
    return r;
}

Variant Objekt::Holen(const std::string& name, const std::vector<Variant>& args) {
    // The server's Invoke tries a method first and then a property get, so Holen reads either kind
    // of member.
    return Rufen(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

void Objekt::Setzen(const std::string& name, const Variant& wert) { Rufen(name, DISPATCH_PROPERTYPUT, {wert}); }

Variant Objekt::Aufrufen(const std::string& name, const std::vector<Variant>& args) {
    return Rufen(name, DISPATCH_METHOD, args);
}

}  // namespace flavo::com

// The four entry points of the component library, as a host's COM support calls them.
#include <mutex>

#include "component/Flavo.h"
#include "component/Typbibliothek.h"
#include "fees/Formulare.h"
#include "platform/com/Registrierung.h"
#include "platform/com/Server.h"
#include "platform/dao/Dao.h"
#include "runtime/Laufzeitfehler.h"
#include "shared/Fehlerprotokoll.h"

namespace flavo {
namespace {

// After an error 3146 the log walks the database engine's errors; it reads them and keeps nothing.
void DaoFehlerDurchlauf() {
    // Reads each entry's number and description from the engine's error list; nothing is stored or
    // returned.
    const dao::ErrorList& errors = dao::DBEngine::Instance().Errors();
    for (int32_t i = 0; i < errors.Count(); ++i) {
        [[maybe_unused]] const int32_t nummer = errors.Item(i).Number;
        [[maybe_unused]] const std::string beschreibung = errors.Item(i).Description;
    }
}

// Initialised when the library loads, so the error log is set up and the DAO walk registered
// before any entry point runs. The reference in DllGetClassObject keeps this constant in use.
const bool eingerichtet = (FehlerprotokollEinrichten(), SetzeDaoFehlerDurchlauf(&DaoFehlerDurchlauf), true);

ComPtr<IUnknown> NeuesObjekt() {
    // The forms are registered once per process, on the first object created, even if several
    // threads create objects at once.
    static std::once_flag formulare;
    std::call_once(formulare, [] { fees::FormulareRegistrieren(); });
    // Each call makes a new Flavo; its Lebenszeichen member counts it in Komponentenzaehler until
    // it goes away.
    return ComPtr<IUnknown>(static_cast<com::IDispatch*>(new Flavo()));
}

// The standard self-registration error code, returned for every failure of registering or
// unregistering.
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

}  // namespace
}  // namespace flavo

using namespace flavo;

// *out is cleared before the id checks, so any error leaves the caller with a null pointer. A new
// factory is made for each call and handed out through QueryInterface; the local ComPtr then drops
// its own reference.
extern "C" HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    if (*clsid != CLSID_Flavo) return CLASS_E_CLASSNOTAVAILABLE;
    (void)eingerichtet;
    ComPtr<com::Klassenfabrik> f(new com::Klassenfabrik(Komponentenzaehler(), &NeuesObjekt));
    return f->QueryInterface(*iid, out);
}

extern "C" HRESULT DllCanUnloadNow() { return Komponentenzaehler().KannEntladen(); }

extern "C" HRESULT DllRegisterServer() {
    try {
        com::Klasseneintrag e;
        e.Clsid = CLSID_Flavo;
        e.ProgId = ProgID_Flavo;
        e.Name = "Flavo";
        // The library's path is taken from an address inside it; an empty result means it could
        // not be found, and nothing is registered.
        e.Bibliothek = com::BibliothekVon(reinterpret_cast<const void*>(&DllRegisterServer));
        e.TypeLib = LIBID_flavo_hx_02;
        e.TypeLibName = Typbibliothek().Name;
        // Built from the library's own numbers, here "1.0".
        e.TypeLibVersion = std::to_string(Typbibliothek().Hauptversion) + "." + std::to_string(Typbibliothek().Nebenversion);
        if (e.Bibliothek.empty()) return SELFREG_E_CLASS;
        com::KlasseRegistrieren(e);
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT DllUnregisterServer() {
    try {
        com::KlasseAbmelden(CLSID_Flavo);
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

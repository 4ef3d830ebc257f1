#pragma once
// In-process server support: the class factory, the count of live objects and locks behind
// DllCanUnloadNow, and the four entry points a server library exports:
//
//   extern "C" HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out);
//   extern "C" HRESULT DllCanUnloadNow();   // S_OK when nothing lives, else S_FALSE
//   extern "C" HRESULT DllRegisterServer();
//   extern "C" HRESULT DllUnregisterServer();
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "runtime/Com.h"

namespace flavo::com {

using DllGetClassObjectFn = HRESULT (*)(const GUID* clsid, const GUID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

inline constexpr GUID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IClassFactory : public virtual IUnknown {
public:
    static constexpr GUID IID = IID_IClassFactory;
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// Live objects and locks of one server library.
class Serverzaehler {
public:
    void ObjektAngelegt() { ++objekte_; }
    void ObjektFreigegeben() { --objekte_; }
    void Sperren(bool sperren) { sperren ? ++sperren_ : --sperren_; }
    int32_t Objekte() const { return objekte_; }
    int32_t Sperren() const { return sperren_; }
    // DllCanUnloadNow's answer.
    HRESULT KannEntladen() const { return (objekte_ == 0 && sperren_ == 0) ? S_OK : S_FALSE; }

private:
    std::atomic<int32_t> objekte_{0};
    std::atomic<int32_t> sperren_{0};
};

// Counts its holder as a live object of the server for as long as it exists.
class Lebenszeichen {
public:
    explicit Lebenszeichen(Serverzaehler& z) : z_(z) { z_.ObjektAngelegt(); }
    ~Lebenszeichen() { z_.ObjektFreigegeben(); }
    Lebenszeichen(const Lebenszeichen&) = delete;
    Lebenszeichen& operator=(const Lebenszeichen&) = delete;

private:
    Serverzaehler& z_;
};

// A class factory making new objects with `erzeugen`; refuses aggregation.
class Klassenfabrik : public ComObjekt, public IClassFactory {
public:
    Klassenfabrik(Serverzaehler& zaehler, std::function<ComPtr<IUnknown>()> erzeugen)
        : leben_(zaehler), zaehler_(zaehler), erzeugen_(std::move(erzeugen)) {}
    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override;
    HRESULT LockServer(bool lock) override;

protected:
    void* Schnittstelle(const GUID& iid) override;

private:
    Lebenszeichen leben_;
    Serverzaehler& zaehler_;
    std::function<ComPtr<IUnknown>()> erzeugen_;
};

// The file of the loaded library that contains `adresse` (e.g. a function of the server).
std::filesystem::path BibliothekVon(const void* adresse);

}  // namespace flavo::com

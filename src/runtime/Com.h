#pragma once
// What COM gave the original for free: interface identifiers, result codes, IUnknown with
// reference counting, and a smart pointer. The in-process server layer builds on this.
#include <atomic>
#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace flavo {

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string Text() const;
    // Reads the form Text() writes (braces optional); false for anything else.
    static bool Lesen(const std::string& text, GUID& out);
};

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
// A runtime error travelling as a result code, as the original's runtime did: 0x800A0000 | number.
inline constexpr HRESULT HResultAusFehler(int32_t nummer) {
    return static_cast<HRESULT>(0x800A0000u | (static_cast<uint32_t>(nummer) & 0xFFFFu));
}
inline constexpr bool Erfolgreich(HRESULT hr) { return hr >= 0; }

inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Reference counting for objects of our own layers. Derive from it together with the
// interfaces, and answer Schnittstelle() with the pointer for each IID the object offers.
class ComObjekt : public virtual IUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override { return ++ref_; }
    uint32_t Release() override {
        uint32_t n = --ref_;
        if (n == 0) delete this;
        return n;
    }

protected:
    ComObjekt() = default;
    ComObjekt(const ComObjekt&) = delete;
    ComObjekt& operator=(const ComObjekt&) = delete;
    // The interface pointer for iid, or nullptr. IID_IUnknown is answered by the base.
    virtual void* Schnittstelle(const GUID& iid) = 0;

private:
    std::atomic<uint32_t> ref_{0};
};

// Smart pointer holding one reference.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.get())) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // Adopts a reference the caller already owns (e.g. from QueryInterface).
    static ComPtr Uebernehmen(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

// Asks an object for interface I (which names its identifier as I::IID); empty when it has none.
template <class I>
ComPtr<I> Abfragen(IUnknown* obj) {
    void* out = nullptr;
    if (obj && Erfolgreich(obj->QueryInterface(I::IID, &out)) && out)
        return ComPtr<I>::Uebernehmen(static_cast<I*>(out));
    return {};
}

}  // namespace flavo

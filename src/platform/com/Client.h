#pragma once
// The client side, as a host creates and drives a server: CreateObject by ProgID or CLSID
// (registry, library loaded once, its class factory asked), and late-bound calls by name
// whose failures come back as the runtime errors the server raised.
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "runtime/Com.h"
#include "runtime/Variant.h"

namespace flavo::com {

// Raises 429 when the class is not registered, its library cannot be loaded or its factory
// refuses; the description names the reason.
ComPtr<IDispatch> CreateObject(const std::string& progIdOderClsid);

// Late-bound calls on a dispatch object: a failure raises a Laufzeitfehler with the server's
// number and description (438 for an unknown member, 450 for a wrong argument count).
class Objekt {
public:
    explicit Objekt(ComPtr<IDispatch> d) : d_(std::move(d)) {}
    Variant Holen(const std::string& name, const std::vector<Variant>& args = {});
    void Setzen(const std::string& name, const Variant& wert);
    Variant Aufrufen(const std::string& name, const std::vector<Variant>& args = {});
    DISPID Id(const std::string& name);
    IDispatch* get() const { return d_.get(); }

private:
    Variant Rufen(const std::string& name, uint16_t art, const std::vector<Variant>& args);
    ComPtr<IDispatch> d_;
};

}  // namespace flavo::com

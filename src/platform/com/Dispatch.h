#pragma once
// Late-bound calls as the host makes them: IDispatch with names to DISPIDs and Invoke, the
// description of a failure (EXCEPINFO), and the type description a server publishes.
//
// Arguments travel as Variants in call order (the first argument first); for a property put the
// new value is the last argument. A failing call returns DISP_E_EXCEPTION with the runtime error
// in EXCEPINFO: scode = HResultAusFehler(number), the description and the source.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Com.h"
#include "runtime/Variant.h"

namespace flavo::com {

using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke's kinds of call; a host reading a value may pass METHOD | PROPERTYGET.
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct EXCEPINFO {
    uint16_t wCode = 0;
    std::string Source;
    std::string Description;
    std::string HelpFile;
    uint32_t HelpContext = 0;
    HRESULT scode = S_OK;
};

// The description of a type library: what a host binds to.
struct ParameterInfo {
    std::string Name;
    std::string Typ;  // "Integer", "Long", "String", "Variant", "DAO.Recordset", ...
};

struct FunktionsInfo {
    std::string Name;
    DISPID DispId = 0;
    uint16_t Art = DISPATCH_METHOD;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    std::vector<ParameterInfo> Parameter;
    std::string Ergebnis;  // "" for none
};

struct FeldInfo {
    std::string Name;
    std::string Typ;
};

enum class TypArt { Klasse, Dispatch, Ereignisse, Record };

struct TypInfo {
    TypArt Art = TypArt::Dispatch;
    std::string Name;
    GUID Guid;
    std::vector<FunktionsInfo> Funktionen;   // interfaces: members in their order
    std::vector<FeldInfo> Felder;            // records: fields in their order
    std::vector<std::string> Schnittstellen;  // classes: default interface, default event interface
    // The member of that DISPID and kind; nullptr when there is none.
    const FunktionsInfo* Funktion(DISPID id, uint16_t art) const;
};

struct TypBibliothek {
    std::string Name;
    GUID Guid;
    uint16_t Hauptversion = 1;
    uint16_t Nebenversion = 0;
    std::vector<TypInfo> Typen;
    const TypInfo* Typ(const std::string& name) const;
};

// Compares member names as late binding does: without regard to case (umlauts included).
bool NamenGleich(const std::string& a, const std::string& b);

inline constexpr GUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IDispatch : public virtual IUnknown {
public:
    static constexpr GUID IID = IID_IDispatch;
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, const TypInfo** info) = 0;
    // One DISPID per name; DISP_E_UNKNOWNNAME (and DISPID_UNKNOWN for it) when a name is unknown.
    virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& ids) = 0;
    virtual HRESULT Invoke(DISPID id, uint16_t flags, const std::vector<Variant>& args, Variant* result,
                           EXCEPINFO* excepInfo, uint32_t* argErr) = 0;
};

// The server side: an object whose dispatch interface a TypInfo describes. Names, kinds and
// argument counts are checked against the description; the object implements Ausführen, and
// a Laufzeitfehler it throws goes back to the caller as DISP_E_EXCEPTION.
class DispatchObjekt : public ComObjekt, public IDispatch {
public:
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, const TypInfo** info) override;
    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& ids) override;
    HRESULT Invoke(DISPID id, uint16_t flags, const std::vector<Variant>& args, Variant* result, EXCEPINFO* excepInfo,
                   uint32_t* argErr) override;

protected:
    // info must outlive the object (a type library is static data).
    explicit DispatchObjekt(const TypInfo& info) : info_(info) {}
    // Runs the member `f` (its kind is f.Art) with exactly f.Parameter.size() arguments.
    virtual Variant Ausführen(const FunktionsInfo& f, const std::vector<Variant>& args) = 0;
    // Answers IDispatch and the interface's own identifier.
    void* Schnittstelle(const GUID& iid) override;

private:
    const TypInfo& info_;
};

// The error number a failed result code stands for: the runtime's number for 0x800A....,
// 438 for unknown members, 450 for a wrong argument count, 13 and 6 for coercion failures,
// else the code itself (negative, as the original logged it).
int32_t FehlerNummerAus(HRESULT hr);

}  // namespace flavo::com

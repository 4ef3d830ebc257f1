/*
 * Exercises the COM layer that the runtime uses on Linux: a dispatch object built from a type
 * description, the client wrapper that calls it by name, the class factory with its server
 * counter, and the per-user class registry file. Probe supplies the server side, and Objekt calls
 * it the way script code would. Runtime errors thrown inside the server travel back as
 * DISP_E_EXCEPTION and come out of the client as a Laufzeitfehler with the same number. The
 * registry tests point XDG_CONFIG_HOME or HOME at scratch folders so that no real registry file is
 * touched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/com/Client.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registrierung.h"
#include "platform/com/Server.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::com;

namespace {

constexpr GUID IID_Probe{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

const TypInfo& ProbeInfo() {
    // DispId 2 has both a get entry and a put entry under one name, while DispId 3 has only a get,
    // so putting "Nur" finds no matching entry and fails with 438.
    static const TypInfo info{TypArt::Dispatch,
                              "_Probe",
                              IID_Probe,
                              {{"Teilen", 1, DISPATCH_METHOD, {{"a", "Long"}, {"b", "Long"}}, "Long"},
                               {"Größe", 2, DISPATCH_PROPERTYGET, {}, "Variant"},
                               {"Größe", 2, DISPATCH_PROPERTYPUT, {{"v", "Variant"}}, ""},
                               {"Nur", 3, DISPATCH_PROPERTYGET, {}, "Variant"}},
                              {},
                              {}};
    return info;
}

// A small dispatch object: a division that fails with the runtime's numbers, a property.
class Probe : public DispatchObjekt {
public:
    explicit Probe(Serverzaehler& z) : DispatchObjekt(ProbeInfo()), leben_(z) {}
    Variant größe = Variant(int16_t{0});

protected:
    // Arguments arrive in declared order, so a[0] is the dividend. A Laufzeitfehler thrown here is
    // what the caller sees inside EXCEPINFO.
    Variant Ausführen(const FunktionsInfo& f, const std::vector<Variant>& a) override {
        switch (f.DispId) {
            case 1: {
                int32_t b = CLng(a[1]);
                if (b == 0) throw Laufzeitfehler(fehler::DivisionDurchNull, "Division durch Null", "Probe");
                return Variant(CLng(a[0]) / b);
            }
            case 2:
                if (f.Art == DISPATCH_PROPERTYGET) return größe;
                größe = Variant(CInt(a[0]));
                return {};
            // Only DispId 3 reaches this branch, because unknown ids are rejected with
            // DISP_E_MEMBERNOTFOUND before Ausführen is called.
            default: return Variant("nur lesen");
        }
    }

private:
    Lebenszeichen leben_;
};

// Points the per-user registry at a scratch folder for one test.
struct EigeneRegistry {
    std::filesystem::path ordner = test::Scratch();
    EigeneRegistry() { setenv("XDG_CONFIG_HOME", ordner.c_str(), 1); }
    // The variable is cleared rather than restored, so later tests see no XDG_CONFIG_HOME at all.
    ~EigeneRegistry() { unsetenv("XDG_CONFIG_HOME"); }
};

}  // namespace

TEST(Dispatch, NamenArgumenteUndFehler) {
    Serverzaehler z;
    ComPtr<Probe> p(new Probe(z));
    auto d = Abfragen<IDispatch>(static_cast<IDispatch*>(p.get()));
    ASSERT_TRUE(d);
    EXPECT_TRUE(Abfragen<IDispatch>(d.get()));  // the interface's own identifier is answered too
    void* eigene = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_Probe, &eigene), S_OK);
    // Drops the reference that the successful QueryInterface added, so the Probe's count goes back
    // to what ComPtr holds.
    static_cast<IUnknown*>(static_cast<IDispatch*>(eigene))->Release();

    std::vector<DISPID> ids;
    // Names match regardless of case, but "SS" is not equated with "ß". One unknown name makes the
    // whole call fail, yet the other names still receive their ids.
    EXPECT_EQ(d->GetIDsOfNames({"teilen", "GRÖSSE", "GRÖßE", "größe"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<DISPID>{1, DISPID_UNKNOWN, 2, 2}));

    Objekt o(d);
    // CLng turns "2" into 2, and integer division gives 7 / 2 = 3.
    EXPECT_EQ(o.Aufrufen("Teilen", {Variant(int32_t{7}), Variant("2")}), Variant(int32_t{3}));
    o.Setzen("Größe", Variant(2.5));
    // The put went through CInt, so the 2.5 that was set comes back as int16 2.
    EXPECT_EQ(o.Holen("größe"), Variant(int16_t{2}));

    struct Fall {
        const char* name;
        std::function<void()> f;
        int32_t nummer;
    } const fälle[] = {
        {"Fehler des Servers", [&] { o.Aufrufen("Teilen", {Variant(int32_t{1}), Variant(int32_t{0})}); }, 11},
        {"Umwandlung im Server", [&] { o.Setzen("Größe", Variant(40000.0)); }, 6},
        {"unbekannter Name", [&] { o.Holen("Breite"); }, 438},
        {"Anzahl der Argumente", [&] { o.Aufrufen("Teilen", {Variant(int32_t{1})}); }, 450},
        {"nur lesbar", [&] { o.Setzen("Nur", Variant(1.0)); }, 438},
    };
    for (const auto& f : fälle) {
        int32_t nummer = 0;
        try {
            f.f();
        } catch (const Laufzeitfehler& e) {
            nummer = e.Nummer();
        }
        EXPECT_EQ(nummer, f.nummer) << f.name;
    }
    // CInt rejects 40000 because it exceeds the int16_t maximum of 32767, so the value stored
    // earlier stays.
    EXPECT_EQ(p->größe, Variant(int16_t{2}));  // a failed put keeps the value

    // The raw result: DISP_E_EXCEPTION with the runtime error in EXCEPINFO.
    EXCEPINFO ei;
    Variant r;
    EXPECT_EQ(d->Invoke(1, DISPATCH_METHOD, {Variant(int32_t{1}), Variant(int32_t{0})}, &r, &ei, nullptr),
              DISP_E_EXCEPTION);
    // The runtime number 11 is carried in scode as the HRESULT that HResultAusFehler builds from
    // it.
    EXPECT_EQ(ei.scode, HResultAusFehler(11));
    EXPECT_EQ(ei.Description, "Division durch Null");
    EXPECT_EQ(ei.Source, "Probe");
    EXPECT_EQ(d->Invoke(9, DISPATCH_METHOD, {}, &r, &ei, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, FehlerNummerAusErgebnis) {
    struct Fall {
        HRESULT hr;
        int32_t nummer;
    } const fälle[] = {
        {HResultAusFehler(13), 13},    {HResultAusFehler(3021), 3021}, {DISP_E_UNKNOWNNAME, 438},
        {DISP_E_BADPARAMCOUNT, 450},   {DISP_E_TYPEMISMATCH, 13},      {E_FAIL, fehler::AutomatisierungsFehler},
    };
    // FehlerNummerAus inverts HResultAusFehler for runtime codes and maps the dispatch codes onto
    // runtime numbers. Anything else, such as E_FAIL, becomes fehler::AutomatisierungsFehler.
    for (const auto& f : fälle) EXPECT_EQ(FehlerNummerAus(f.hr), f.nummer) << std::hex << f.hr;
}

TEST(Server, FabrikZaehltObjekteUndSperren) {
    Serverzaehler z;
    EXPECT_EQ(z.KannEntladen(), S_OK);
    void* out = nullptr;
    {
        ComPtr<Klassenfabrik> f(new Klassenfabrik(z, [&z] { return ComPtr<IUnknown>(static_cast<IDispatch*>(new Probe(z))); }));
        EXPECT_EQ(z.KannEntladen(), S_FALSE);  // the factory itself counts
        Probe außen(z);
        // A non-null outer object asks for aggregation, and the factory refuses it before creating
        // anything.
        EXPECT_EQ(f->CreateInstance(static_cast<IDispatch*>(&außen), IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(f->CreateInstance(nullptr, IID_Probe, &out), S_OK);
        void* keine = nullptr;
        EXPECT_EQ(f->CreateInstance(nullptr, GUID{1, 2, 3, {}}, &keine), E_NOINTERFACE);
        f->LockServer(true);
    }
    // Only the object handed out through `out` is still alive: außen and the object refused with
    // E_NOINTERFACE are gone, and so is the factory.
    EXPECT_EQ(z.Objekte(), 1);
    EXPECT_EQ(z.KannEntladen(), S_FALSE);
    static_cast<IDispatch*>(out)->Release();
    EXPECT_EQ(z.KannEntladen(), S_FALSE);  // still locked
    // The lock taken through the factory lives in the counter, so it outlasts the factory and has
    // to be released here.
    z.Sperren(false);
    EXPECT_EQ(z.KannEntladen(), S_OK);
}

TEST(Registrierung, EintragenSuchenAbmelden) {
    EigeneRegistry reg;
    EXPECT_EQ(RegistryDatei(), reg.ordner / "flavo" / "registry.ini");
    Klasseneintrag e{GUID{0xADE2ECAB, 0x443D, 0x4445, {0xBE, 0xB2, 0x47, 0xAC, 0x1C, 0x0A, 0x67, 0xE2}},
                     "flavo_hx_02.Flavo", "Flavo", "/opt/flavo/libflavo_hx_02.so",
                     GUID{0x5CA2B280, 0x445D, 0x4D4B, {0x8F, 0xC0, 0xCE, 0x1C, 0xCA, 0x5F, 0xBD, 0x04}},
                     "flavo_hx_02", "1.0"};
    Klasseneintrag andere{GUID{7, 7, 7, {7}}, "Andere.Klasse", "Andere", "/opt/andere.so", GUID{8, 8, 8, {8}}, "andere", "2.0"};
    KlasseRegistrieren(andere);
    KlasseRegistrieren(e);
    KlasseRegistrieren(e);  // again: replaces, never doubles
    const std::string text = test::DateiLesen(RegistryDatei());
    // find and rfind agree only when the class's section header occurs exactly once.
    EXPECT_EQ(text.find("[CLSID\\" + e.Clsid.Text() + "]"), text.rfind("[CLSID\\" + e.Clsid.Text() + "]"));

    // A class is found by its ProgID, regardless of case, or by the text of its CLSID.
    for (const std::string& schlüssel : {std::string("flavo_hx_02.Flavo"), std::string("FLAVO_HX_02.flavo"), e.Clsid.Text()}) {
        auto g = KlasseSuchen(schlüssel);
        ASSERT_TRUE(g) << schlüssel;
        EXPECT_EQ(g->Clsid, e.Clsid);
        EXPECT_EQ(g->Bibliothek, e.Bibliothek);
        EXPECT_EQ(g->TypeLib, e.TypeLib);
        EXPECT_EQ(g->TypeLibName, "flavo_hx_02");
    }
    KlasseAbmelden(e.Clsid);
    EXPECT_FALSE(KlasseSuchen("flavo_hx_02.Flavo"));
    EXPECT_FALSE(KlasseSuchen(e.Clsid.Text()));
    EXPECT_TRUE(KlasseSuchen("Andere.Klasse"));  // other servers stay
    KlasseAbmelden(e.Clsid);                     // twice is no failure
    // Only the registry file is left in the folder: no temporary files.
    int dateien = 0;
    // A leftover temporary file from rewriting the registry would raise this count above 1.
    for (auto& d : std::filesystem::directory_iterator(reg.ordner / "flavo")) dateien += d.is_regular_file();
    EXPECT_EQ(dateien, 1);

    // Creating an unregistered class fails with the runtime's number.
    int32_t nummer = 0;
    try {
        CreateObject("flavo_hx_02.Flavo");
    } catch (const Laufzeitfehler& f) {
        nummer = f.Nummer();
    }
    // Once the class has been unregistered, CreateObject cannot resolve the ProgID.
    EXPECT_EQ(nummer, 429);
}

TEST(Registrierung, OhneXdgUnterHome) {
    auto home = test::Scratch();
    const char* alt = std::getenv("HOME");
    std::string altHome = alt ? alt : "";
    setenv("HOME", home.c_str(), 1);
    // An empty XDG_CONFIG_HOME counts as unset, so the path falls back to HOME/.config.
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(RegistryDatei(), home / ".config" / "flavo" / "registry.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", altHome.c_str(), 1);
}

/*
 * Drives the component through its COM surface, as a host would. The tests cover registration and
 * unregistration by ProgID and CLSID, DllCanUnloadNow with its count of objects and server locks,
 * and the fixed order and dispatch ids of the type information. They also cover how property puts
 * convert values or fail, and that property values live in the shared session rather than in each
 * instance. Objects come from test::NeuesFlavo, so every test depends on the registered library.
 * FehlerVon returns the runtime error number that a lambda raises.
 */
#include <gtest/gtest.h>

#include <functional>

#include "component/sitzung/SitzungsDaten.h"
#include "komponente.h"
#include "platform/com/Registrierung.h"
#include "platform/com/Server.h"
#include "platform/word/Word.h"
#include "runtime/Laufzeitfehler.h"
#include "testsupport.h"

using namespace flavo;
using namespace flavo::com;

namespace {

constexpr auto FehlerVon = &test::Fehlernummer;

// This wraps a raw interface pointer as an object Variant. A null pointer gives an object Variant
// that holds nothing, as in the Doc case below.
Variant Obj(IUnknown* p) { return Variant(ComPtr<IUnknown>(p)); }

}  // namespace

TEST(Server, RegistriertUndPerProgIdErzeugt) {
    test::KomponenteRegistriert();
    auto e = KlasseSuchen("flavo_hx_02.Flavo");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Clsid.Text(), "{ADE2ECAB-443D-4445-BEB2-47AC1C0A67E2}");
    EXPECT_EQ(std::filesystem::canonical(e->Bibliothek), std::filesystem::canonical(FLAVO_KOMPONENTE));
    EXPECT_EQ(e->TypeLibName, "flavo_hx_02");
    EXPECT_TRUE(CreateObject(e->Clsid.Text()));  // by CLSID too

    // Unregistered, the class cannot be created; registered again, it can.
    auto abmelden = reinterpret_cast<DllUnregisterServerFn>(test::Einsprung("DllUnregisterServer"));
    auto anmelden = reinterpret_cast<DllRegisterServerFn>(test::Einsprung("DllRegisterServer"));
    ASSERT_EQ(abmelden(), S_OK);
    // Once the class is unregistered, creating it by ProgID raises 429.
    EXPECT_EQ(FehlerVon([] { CreateObject("flavo_hx_02.Flavo"); }), 429);
    ASSERT_EQ(anmelden(), S_OK);
    EXPECT_TRUE(CreateObject("flavo_hx_02.Flavo"));
}

TEST(Server, DllCanUnloadNowSagtDieWahrheit) {
    auto kann = reinterpret_cast<DllCanUnloadNowFn>(test::Einsprung("DllCanUnloadNow"));
    auto holen = reinterpret_cast<DllGetClassObjectFn>(test::Einsprung("DllGetClassObject"));
    // With no objects and no locks the library may unload. While f lives the answer is S_FALSE,
    // and after the block drops f it is S_OK again.
    EXPECT_EQ(kann(), S_OK);
    {
        auto f = test::NeuesFlavo();
        EXPECT_EQ(kann(), S_FALSE);
    }
    EXPECT_EQ(kann(), S_OK);

    auto e = KlasseSuchen("flavo_hx_02.Flavo");
    void* out = nullptr;
    // A CLSID the library does not serve is refused.
    GUID fremd{1, 2, 3, {4}};
    EXPECT_EQ(holen(&fremd, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(holen(&e->Clsid, &IID_IClassFactory, &out), S_OK);
    auto fabrik = ComPtr<IClassFactory>::Uebernehmen(static_cast<IClassFactory*>(out));
    // The lock keeps the library from unloading even after its factory is released. A second
    // factory's LockServer(false) undoes it, so the count belongs to the library, not to one
    // factory.
    fabrik->LockServer(true);
    fabrik = nullptr;
    EXPECT_EQ(kann(), S_FALSE);  // locked without any object
    ASSERT_EQ(holen(&e->Clsid, &IID_IClassFactory, &out), S_OK);
    fabrik = ComPtr<IClassFactory>::Uebernehmen(static_cast<IClassFactory*>(out));
    fabrik->LockServer(false);
    fabrik = nullptr;
    EXPECT_EQ(kann(), S_OK);
}

TEST(Server, TypbibliothekInDerFestenOrdnung) {
    auto f = test::NeuesFlavo();
    const TypInfo* info = nullptr;
    ASSERT_EQ(f.get()->GetTypeInfo(0, &info), S_OK);
    EXPECT_EQ(info->Name, "_Flavo");
    const char* eigenschaften[] = {"Flurstücksnummer", "Fläche", "Bodenwert", "Lage", "Baukosten",
                                   "Achslänge", "Grenzlänge", "Flurstücke", "AnzahlGrenzpunkte", "Doc",
                                   "ID_Benutzer", "NeueAbfrage", "DatenbankPfad", "WynWorkspace"};
    // There are 30 functions: Show, Aktualisieren, and a get/put pair for each of the 14
    // properties. Pair i therefore sits at 2 + 2i and 3 + 2i.
    ASSERT_EQ(info->Funktionen.size(), 30u);
    EXPECT_EQ(info->Funktionen[0].Name, "Show");
    ASSERT_EQ(info->Funktionen[0].Parameter.size(), 3u);
    EXPECT_EQ(info->Funktionen[0].Parameter[1].Typ, "DAO.Recordset");
    EXPECT_EQ(info->Funktionen[1].Name, "Aktualisieren");
    for (size_t i = 0; i < 14; ++i) {
        const auto& get = info->Funktionen[2 + 2 * i];
        const auto& put = info->Funktionen[3 + 2 * i];
        EXPECT_EQ(get.Name, eigenschaften[i]);
        EXPECT_EQ(get.Art, DISPATCH_PROPERTYGET);
        EXPECT_EQ(put.Name, eigenschaften[i]);
        EXPECT_EQ(put.Art, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(get.DispId, put.DispId);
        // Dispatch ids start at 0x60030000 with Show, so property i gets 0x60030002 + i. Doc, at
        // index 9, gets 0x6003000B.
        EXPECT_EQ(f.Id(eigenschaften[i]), 0x60030002 + static_cast<DISPID>(i));
    }
    EXPECT_EQ(f.Id("Show"), 0x60030000);
    // The lowercase name still resolves, so name lookup ignores case.
    EXPECT_EQ(f.Id("aktualisieren"), 0x60030001);
    EXPECT_TRUE(f.Aufrufen("Aktualisieren").IstEmpty());
}

TEST(Server, EigenschaftenWandelnUmUndSpeichern) {
    // German locale, so "12,5" reads as 12.5 and 12.5 writes as "12,5".
    test::Deutsch();
    auto f = test::NeuesFlavo();
    // Each put converts to the property's type: Empty gives "" or 0, and integer properties round
    // halves to even (300.5 to 300, 2.5 to 2, 3.5 to 4).
    struct Fall {
        const char* name;
        Variant put;
        Variant get;
    } const fälle[] = {
        {"Flurstücksnummer", Variant("123/4"), Variant("123/4")},
        {"Flurstücksnummer", Variant(12.5), Variant("12,5")},
        {"Flurstücksnummer", Variant(), Variant("")},
        {"Fläche", Variant("12,5"), Variant(12.5)},
        {"Fläche", Variant(), Variant(0.0)},
        {"Bodenwert", Variant(int16_t{55}), Variant(55.0)},
        {"Lage", Variant("Wohnhaus"), Variant("Wohnhaus")},
        {"Baukosten", Variant("250000,5"), Variant(250000.5)},
        {"Achslänge", Variant(300.5), Variant(int16_t{300})},
        {"Achslänge", Variant("12"), Variant(int16_t{12})},
        {"Grenzlänge", Variant(100000.0), Variant(int32_t{100000})},
        {"Flurstücke", Variant(2.5), Variant(int16_t{2})},
        {"Flurstücke", Variant(3.5), Variant(int16_t{4})},
        {"AnzahlGrenzpunkte", Variant(int32_t{7}), Variant(int16_t{7})},
        {"ID_Benutzer", Variant("42"), Variant(int32_t{42})},
        {"DatenbankPfad", Variant("/daten/Rechnung.sqlite"), Variant("/daten/Rechnung.sqlite")},
    };
    for (const auto& c : fälle) {
        f.Setzen(c.name, c.put);
        EXPECT_EQ(f.Holen(c.name), c.get) << c.name << " <- " << CStr(c.put);
    }

    auto ws = dao::DBEngine::Instance().Workspaces(0);
    auto db = ws->OpenDatabase(test::LeereDatenbank().string());
    f.Setzen("WynWorkspace", Obj(ws.get()));
    f.Setzen("NeueAbfrage", Obj(db.get()));
    EXPECT_EQ(f.Holen("WynWorkspace").Objekt(), static_cast<IUnknown*>(ws.get()));
    EXPECT_EQ(f.Holen("NeueAbfrage").Objekt(), static_cast<IUnknown*>(db.get()));
    EXPECT_EQ(Sitzung().NeueAbfrage.get(), db.get());

    // A put that cannot be converted returns the error and keeps the value.
    struct Fehlerfall {
        const char* name;
        Variant put;
        int32_t nummer;
    } const fehlerfälle[] = {
        {"Fläche", Variant("abc"), 13},
        {"Fläche", Variant::Null(), 94},
        {"Achslänge", Variant(int32_t{40000}), 6},
        {"Flurstücke", Variant(-40000.0), 6},
        {"Grenzlänge", Variant(3e9), 6},
        {"ID_Benutzer", Variant("x"), 13},
        {"Lage", Variant::Null(), 94},
        {"WynWorkspace", Variant("Arbeitsbereich"), 13},
        {"WynWorkspace", Obj(db.get()), 13},
        {"NeueAbfrage", Obj(ws.get()), 13},
        {"Doc", Obj(db.get()), 13},
    };
    for (const auto& c : fehlerfälle) {
        // The value before the put is compared with the value after it, so a failing put must
        // leave the stored value unchanged.
        Variant vorher = f.Holen(c.name);
        EXPECT_EQ(FehlerVon([&] { f.Setzen(c.name, c.put); }), c.nummer) << c.name;
        EXPECT_EQ(f.Holen(c.name), vorher) << c.name;
    }

    // A document brings its application along.
    auto doc = word::Document::Neu();
    // Storing a document also sets the session's WordApp to that document's application.
    f.Setzen("Doc", Obj(doc.get()));
    EXPECT_EQ(f.Holen("Doc").Objekt(), static_cast<IUnknown*>(doc.get()));
    EXPECT_EQ(Sitzung().WordApp.get(), doc->Application().get());
    // Nothing into Doc: the document is stored first, fetching its application then fails and
    // the application stays.
    EXPECT_EQ(FehlerVon([&] { f.Setzen("Doc", Obj(nullptr)); }), 91);
    EXPECT_TRUE(f.Holen("Doc").IstObjekt());
    EXPECT_EQ(f.Holen("Doc").Objekt(), nullptr);
    EXPECT_EQ(Sitzung().WordApp.get(), doc->Application().get());
    // NeueAbfrage accepts an empty object and clears the session's database with it.
    f.Setzen("NeueAbfrage", Obj(nullptr));
    EXPECT_EQ(Sitzung().NeueAbfrage.get(), nullptr);
}

TEST(Server, ZweiInstanzenTeilenDieWerte) {
    auto a = test::NeuesFlavo();
    auto b = test::NeuesFlavo();
    EXPECT_NE(a.get(), b.get());
    // A value set through one instance is read through the other, because both read the shared
    // session.
    a.Setzen("Fläche", Variant(99.5));
    b.Setzen("Lage", Variant("Scheune"));
    EXPECT_EQ(b.Holen("Fläche"), Variant(99.5));
    EXPECT_EQ(a.Holen("Lage"), Variant("Scheune"));
    // The fee rules write the same values the gets return.
    Sitzung().Werte.Fläche = 1234.5;
    EXPECT_EQ(a.Holen("Fläche"), Variant(1234.5));
}

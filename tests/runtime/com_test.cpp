/*
 * Checks the COM layer's reference counting, interface lookup and GUID text handling. Zaehler
 * counts its live instances in lebende, so each test can see when the last ComPtr or Variant
 * holding it lets go. Lookup goes through the Schnittstelle override, which answers only IZaehler.
 */
#include <gtest/gtest.h>

#include "runtime/Com.h"
#include "runtime/Variant.h"

using namespace flavo;

namespace {

class IZaehler : public virtual IUnknown {
public:
    static constexpr GUID IID{0x6B1E2F10, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    virtual int Wert() = 0;
};

class IAnderes : public virtual IUnknown {
public:
    static constexpr GUID IID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
};

// Live Zaehler count; the constructor raises it and the destructor lowers it, so it reads 0 once
// every reference is gone.
int lebende = 0;

class Zaehler : public ComObjekt, public IZaehler {
public:
    Zaehler() { ++lebende; }
    ~Zaehler() override { --lebende; }
    int Wert() override { return 42; }

protected:
    // IAnderes falls through to nullptr here, which is why Abfragen<IAnderes> comes back empty.
    void* Schnittstelle(const GUID& iid) override { return iid == IZaehler::IID ? static_cast<IZaehler*>(this) : nullptr; }
};

}  // namespace

TEST(Com, ReferencesKeepTheObjectAliveAndInterfacesAreFound) {
    lebende = 0;
    {
        ComPtr<Zaehler> z(new Zaehler);
        ComPtr<IUnknown> u = z;
        Variant v(u);
        ComPtr<IZaehler> i = Abfragen<IZaehler>(v.Objekt());
        ASSERT_TRUE(i);
        EXPECT_EQ(i->Wert(), 42);
        EXPECT_FALSE(Abfragen<IAnderes>(u.get()));
        void* p = nullptr;
        EXPECT_EQ(u->QueryInterface(IID_IUnknown, &p), S_OK);
        EXPECT_EQ(p, static_cast<IUnknown*>(z.get()));
        // Gives back the reference that the successful QueryInterface handed out through p, so the
        // count matches the holders u and v again.
        u->Release();
        EXPECT_EQ(u->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        z.reset();
        i.reset();
        EXPECT_EQ(lebende, 1);  // u and v still hold it
    }
    EXPECT_EQ(lebende, 0);
}

TEST(Com, GuidTextReadsBack) {
    const GUID g = IZaehler::IID;
    EXPECT_EQ(g.Text(), "{6B1E2F10-1A2B-4C3D-8E9F-0123456789AB}");
    GUID gelesen;
    ASSERT_TRUE(GUID::Lesen(g.Text(), gelesen));
    EXPECT_EQ(gelesen, g);
    ASSERT_TRUE(GUID::Lesen("6b1e2f10-1a2b-4c3d-8e9f-0123456789ab", gelesen));
    EXPECT_EQ(gelesen, g);
    // Refused inputs: empty text, one hex digit short, a wrong separator, and the non-hex digit G.
    for (const char* falsch : {"", "{6B1E2F10-1A2B-4C3D-8E9F-0123456789A}", "6B1E2F10x1A2B-4C3D-8E9F-0123456789AB",
                               "{6B1E2F10-1A2B-4C3D-8E9F-0123456789AG}"})
        EXPECT_FALSE(GUID::Lesen(falsch, gelesen)) << falsch;
    // Error number 13 (0xD) goes into the low word beneath the 0x800A prefix.
    EXPECT_EQ(HResultAusFehler(13), static_cast<HRESULT>(0x800A000Du));
}

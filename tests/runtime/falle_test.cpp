#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Falle.h"
#include "runtime/Laufzeitfehler.h"

using namespace flavo;

namespace {

// What the registered logger saw: the place and the current error at the time of the call.
struct Eintrag {
    std::string ort;
    int32_t nummer;
    std::string beschreibung;
    int32_t zeile;
    friend bool operator==(const Eintrag&, const Eintrag&) = default;
};
std::vector<Eintrag> eintraege;
void Aufnehmen(const std::string& modul, const std::string& prozedur) {
    eintraege.push_back({modul + "." + prozedur, Err().Nummer, Err().Beschreibung, Err().Zeile});
}

class FalleTest : public ::testing::Test {
protected:
    void SetUp() override {
        eintraege.clear();
        alt_ = AktuellerProtokollierer();
        SetzeProtokollierer(&Aufnehmen);
    }
    void TearDown() override { SetzeProtokollierer(alt_); }
    Protokollierer alt_ = nullptr;
};

bool Scheitert() { throw Laufzeitfehler(fehler::Typen); }

// A procedure with its own trap, called by another.
int Eigene(bool scheitern) {
    Falle f{"Modul", "Eigene"};
    int ergebnis = 0;
    f(110, [&] {
        if (scheitern) throw Laufzeitfehler(fehler::Index);
        ergebnis = 7;
    });
    return ergebnis;
}

}  // namespace

TEST_F(FalleTest, FailingStepIsLoggedWithItsNumberAndSkipped) {
    Falle f{"GebührenTabelle", "SummeBilden"};
    std::vector<int> gelaufen;
    int x = 1;
    EXPECT_TRUE(f(100, [&] { gelaufen.push_back(100); }));
    EXPECT_FALSE(f(110, [&] {
        x = 2;
        throw Laufzeitfehler(fehler::Typen);
        gelaufen.push_back(110);
    }));
    f(120, [&] { gelaufen.push_back(120); });
    f(130, [] { throw Laufzeitfehler(fehler::ObjektNichtFestgelegt); });
    EXPECT_EQ(gelaufen, (std::vector<int>{100, 120}));
    EXPECT_EQ(x, 2);  // what the step did before it failed stays done
    EXPECT_EQ(eintraege, (std::vector<Eintrag>{{"GebührenTabelle.SummeBilden", 13, "Typen unverträglich", 110},
                                               {"GebührenTabelle.SummeBilden", 91,
                                                "Objektvariable oder With-Blockvariable nicht festgelegt", 130}}));
    EXPECT_EQ(f.Fehler(), 2);
    EXPECT_EQ(Err().Nummer, 0);  // resuming clears the error
}

TEST_F(FalleTest, FailingConditionOrLoopTestRunsTheGuardedStatements) {
    Falle f{"Modul", "Prozedur"};
    EXPECT_TRUE(f.Wenn(120, [] { return 1 > 2 || Scheitert(); }));
    EXPECT_FALSE(f.Wenn(130, [] { return false; }));
    int durchlaeufe = 0;
    int n = 0;
    while (f.Wenn(140, [&] {
        if (n == 1) throw Laufzeitfehler(fehler::Typen);
        return n < 3;
    })) {
        ++durchlaeufe;
        ++n;
    }
    EXPECT_EQ(durchlaeufe, 3);  // the failing test at n == 1 still let the body run
    ASSERT_EQ(eintraege.size(), 2u);
    EXPECT_EQ(eintraege[0].zeile, 120);
    EXPECT_EQ(eintraege[1].zeile, 140);
}

TEST_F(FalleTest, SilentTrapSkipsWithoutLogging) {
    Falle f{"GebührenTabelle", "SummeBilden", Falle::Art::Still};
    int weiter = 0;
    f(200, [] { throw Laufzeitfehler(fehler::ElementFehlt); });
    f(210, [&] { ++weiter; });
    EXPECT_TRUE(f.Wenn(220, [] { return Scheitert(); }));
    EXPECT_TRUE(eintraege.empty());
    EXPECT_EQ(weiter, 1);
    EXPECT_EQ(f.Fehler(), 2);
}

TEST_F(FalleTest, ValueStepReturnsTheFallbackWhenItFails) {
    Falle f{"Funktionen", "CVal"};
    EXPECT_EQ(f.Wert(110, [] { return 2.5; }), 2.5);
    EXPECT_EQ(f.Wert(120, []() -> double { throw Laufzeitfehler(fehler::Typen); }), 0.0);
    EXPECT_EQ(f.Wert(130, []() -> std::string { throw Laufzeitfehler(fehler::Typen); }), "");
    EXPECT_EQ(f.Wert(140, []() -> int { throw Laufzeitfehler(fehler::Ueberlauf); }, -1), -1);
    const std::string text = "Flurstück";
    EXPECT_EQ(f.Wert(150, [&]() -> const std::string& { return text; }), "Flurstück");
    EXPECT_EQ(f.Wert(160, []() -> const std::string& { throw Laufzeitfehler(fehler::Typen); }, "sonst"), "sonst");
    EXPECT_EQ(eintraege.size(), 4u);
}

TEST_F(FalleTest, ForeignExceptionsGetNumbersAndAThrowingLoggerIsSilent) {
    Falle f{"Modul", "Prozedur"};
    f(110, [] { throw std::runtime_error("Datei beschädigt"); });
    f(120, [] { throw std::bad_alloc(); });
    f(130, [] { throw 42; });
    ASSERT_EQ(eintraege.size(), 3u);
    EXPECT_EQ(eintraege[0].nummer, fehler::AutomatisierungsFehler);
    EXPECT_EQ(eintraege[0].beschreibung, "Datei beschädigt");
    EXPECT_EQ(eintraege[1].nummer, fehler::Speicher);
    EXPECT_EQ(eintraege[2].nummer, fehler::AutomatisierungsFehler);

    SetzeProtokollierer([](const std::string&, const std::string&) { throw std::runtime_error("Log kaputt"); });
    bool weiter = false;
    f(140, [] { throw Laufzeitfehler(fehler::Typen); });
    f(150, [&] { weiter = true; });
    EXPECT_TRUE(weiter);
    SetzeProtokollierer(nullptr);
    f(160, [] { throw Laufzeitfehler(fehler::Typen); });  // no logger: nothing happens
    EXPECT_EQ(f.Fehler(), 5);
}

TEST_F(FalleTest, CalleeWithItsOwnTrapLogsUnderItsNamesAndTheCallerGoesOn) {
    Falle f{"Aufrufer", "Prozedur"};
    int ergebnis = -1;
    EXPECT_TRUE(f(300, [&] { ergebnis = Eigene(true); }));
    EXPECT_EQ(ergebnis, 0);  // the callee's initial result
    EXPECT_EQ(eintraege, (std::vector<Eintrag>{{"Modul.Eigene", 9, "Index außerhalb des gültigen Bereichs", 110}}));
    EXPECT_EQ(Eigene(false), 7);
}

// A procedure with a critical step 120 and an ordinary one 110, called by a trap of its own.
int Gerufen(bool kritischScheitert) {
    Falle f{"Modul", "Gerufen"};
    int schritte = 0;
    f(110, [&] { throw Laufzeitfehler(fehler::Typen); });
    f.Kritisch(120, "Die Zeile konnte nicht geschrieben werden", [&] {
        if (kritischScheitert) throw Laufzeitfehler(fehler::Index);
    });
    f(130, [&] { ++schritte; });
    return schritte;
}

TEST_F(FalleTest, KritischerSchrittBeendetNurEineEinheit) {
    // Outside a unit a critical step is an ordinary one: logged, and the procedure goes on.
    EXPECT_EQ(Gerufen(true), 1);
    EXPECT_EQ(eintraege.size(), 2u);

    // In a unit it is logged once, where it failed, and ends the unit through the caller's trap;
    // ordinary failures before it are logged and passed over as always.
    eintraege.clear();
    Falle aufrufer{"Aufrufer", "Prozedur"};
    bool danach = false;
    Abbruch grund;
    EXPECT_FALSE(AlsEinheit(grund, [&] {
        aufrufer(300, [&] { Gerufen(true); });
        danach = true;
    }));
    EXPECT_FALSE(danach);
    EXPECT_EQ(eintraege, (std::vector<Eintrag>{{"Modul.Gerufen", fehler::Typen, Laufzeitfehler::StandardText(fehler::Typen), 110},
                                               {"Modul.Gerufen", fehler::Index, Laufzeitfehler::StandardText(fehler::Index), 120}}));
    EXPECT_EQ(grund.Was, "Die Zeile konnte nicht geschrieben werden");
    EXPECT_EQ(grund.Nummer, fehler::Index);
    EXPECT_EQ(grund.Prozedur, "Gerufen");
    EXPECT_EQ(grund.Zeile, 120);
    EXPECT_EQ(Err().Nummer, 0);

    // A unit whose critical steps pass runs to its end, and the next trap outside is ordinary again.
    eintraege.clear();
    EXPECT_TRUE(AlsEinheit(grund, [&] { EXPECT_EQ(Gerufen(false), 1); }));
    EXPECT_EQ(eintraege.size(), 1u);
    EXPECT_EQ(Gerufen(true), 1);

    // An ordinary step run inside a critical one (a hook called as one step) stays ordinary; the
    // critical forms of a condition and of a value end a unit like a critical step.
    Falle h{"Modul", "Hülle"};
    eintraege.clear();
    EXPECT_TRUE(AlsEinheit(grund, [&] {
        h.Kritisch(200, "Die Tabelle", [&] { h(210, [] { throw Laufzeitfehler(fehler::Typen); }); });
    }));
    EXPECT_EQ(eintraege.size(), 1u);
    EXPECT_FALSE(AlsEinheit(grund, [&] { h.KritischWenn(220, "Die Art", []() -> bool { throw Laufzeitfehler(fehler::Typen); }); }));
    EXPECT_EQ(grund.Zeile, 220);
    EXPECT_FALSE(AlsEinheit(grund, [&] { h.KritischWert(230, "Der Wert", []() -> int { throw Laufzeitfehler(fehler::NullVerwendung); }, 0); }));
    EXPECT_EQ(grund.Was, "Der Wert");
    EXPECT_FALSE(AlsEinheit(grund, [&] { h.Schritt(240, "Der Schritt", [] { throw Laufzeitfehler(fehler::Index); }); }));
    EXPECT_EQ(grund.Zeile, 240);
    EXPECT_TRUE(AlsEinheit(grund, [&] { h.Schritt(250, "", [] { throw Laufzeitfehler(fehler::Index); }); }));
}

#pragma once
// Trap and continue: the failure convention of every procedure of the component.
//
//   Falle f{"GebührenTabelle", "SummeBilden"};
//   f(110, [&] { ... });                       // a failing step is logged and skipped
//   if (f.Wenn(120, [&] { return x > 0; })) {}  // a failing condition runs the guarded statements
//   while (f.Wenn(130, [&] { return !rs->EOF_(); })) { ... }
//
// A step that throws (a Laufzeitfehler or any other exception) becomes the current error (Err),
// the logger registered by the component is called with the module and procedure texts, and the
// procedure goes on with the next step. A silent trap skips failures without logging them.
//
// A step the result depends on (its value reaches an amount, a table or the invoice row) says so
// at its own call, with what its failure means to the user:
//
//   f.Kritisch(1230, "Die Rechnung Nr. 2 konnte nicht gelesen werden", [&] { ... });
//   if (f.KritischWenn(930, was, [&] { return art == 4; })) { ... }
//   rs = f.KritischWert(940, was, [&] { return ...; }, nullptr);
//
// While a unit runs (AlsEinheit), a failing critical step is logged as any other and then ends
// the unit: it passes as an Abbruch through every trap up to AlsEinheit, which returns false with
// the failure. Outside a unit critical steps are ordinary ones. A helper that runs steps for its
// caller takes the caller's word for them (Schritt, with an empty text for an ordinary step).
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace flavo {

// The current error, as the original's Err object held it while a handler ran.
struct AktuellerFehler {
    int32_t Nummer = 0;
    std::string Beschreibung;
    std::string Quelle;
    int32_t Zeile = 0;  // number of the failing statement
    void Clear() { *this = AktuellerFehler{}; }
};
AktuellerFehler& Err();

// Makes the current error from an exception in flight (inside a catch block).
void FehlerAusAusnahme(std::exception_ptr e, int32_t zeile);

// The logger that traps call; the component's error log registers itself here.
using Protokollierer = void (*)(const std::string& modul, const std::string& prozedur);
void SetzeProtokollierer(Protokollierer p);
Protokollierer AktuellerProtokollierer();

// The failure of a critical step that ended a unit.
struct Abbruch {
    std::string Was;  // what failed, in the user's words
    int32_t Nummer = 0;
    std::string Beschreibung;
    std::string Modul, Prozedur;
    int32_t Zeile = 0;
};

// Runs `schritte` as a unit: true when they ran to their end, false when a critical step failed,
// which is then in `grund`.
template <class F>
bool AlsEinheit(Abbruch& grund, F&& schritte);

class Falle {
public:
    enum class Art { Protokollieren, Still };

    Falle(std::string modul, std::string prozedur, Art art = Art::Protokollieren)
        : modul_(std::move(modul)), prozedur_(std::move(prozedur)), art_(art) {}

    // Runs one numbered step; true when it succeeded.
    template <class F>
    bool operator()(int32_t zeile, F&& schritt) {
        return Ausführen(zeile, nullptr, std::forward<F>(schritt));
    }
    // A critical step (see above); `was` says what its failure means.
    template <class F>
    bool Kritisch(int32_t zeile, const std::string& was, F&& schritt) {
        return Ausführen(zeile, &was, std::forward<F>(schritt));
    }
    // A step critical when `was` is not empty: for helpers whose caller decides.
    template <class F>
    bool Schritt(int32_t zeile, const std::string& was, F&& schritt) {
        return Ausführen(zeile, was.empty() ? nullptr : &was, std::forward<F>(schritt));
    }

    // The condition of an if-statement or the test of a loop: its value, or true when
    // evaluating it failed (execution resumes with the first statement it guards).
    template <class F>
    bool Wenn(int32_t zeile, F&& bedingung) {
        return Bedingung(zeile, nullptr, std::forward<F>(bedingung));
    }
    template <class F>
    bool KritischWenn(int32_t zeile, const std::string& was, F&& bedingung) {
        return Bedingung(zeile, &was, std::forward<F>(bedingung));
    }

    // A step that yields a value: its value (a copy, never a reference), or `sonst` when it failed.
    template <class F, class T = std::remove_cvref_t<std::invoke_result_t<F>>>
    T Wert(int32_t zeile, F&& ausdruck, std::type_identity_t<T> sonst = T{}) {
        return Ergebnis(zeile, nullptr, std::forward<F>(ausdruck), std::move(sonst));
    }
    template <class F, class T = std::remove_cvref_t<std::invoke_result_t<F>>>
    T KritischWert(int32_t zeile, const std::string& was, F&& ausdruck, std::type_identity_t<T> sonst = T{}) {
        return Ergebnis(zeile, &was, std::forward<F>(ausdruck), std::move(sonst));
    }

    const std::string& Modul() const { return modul_; }
    const std::string& Prozedur() const { return prozedur_; }
    // How many failures this trap has handled.
    int Fehler() const { return fehler_; }
    // The last failure this trap handled (Err is cleared once a step is resumed after), for a
    // procedure that has to tell the user why it stopped.
    const AktuellerFehler& LetzterFehler() const { return letzter_; }

private:
    template <class F>
    friend bool AlsEinheit(Abbruch& grund, F&& schritte);
    static int& Einheiten();

    // `kritisch`: what the failure means when the step is critical, else null.
    void Behandeln(std::exception_ptr e, int32_t zeile, const std::string* kritisch);

    template <class F>
    bool Ausführen(int32_t zeile, const std::string* kritisch, F&& schritt) {
        try {
            std::forward<F>(schritt)();
            return true;
        } catch (...) {
            Behandeln(std::current_exception(), zeile, kritisch);
            return false;
        }
    }
    template <class F>
    bool Bedingung(int32_t zeile, const std::string* kritisch, F&& bedingung) {
        try {
            return static_cast<bool>(std::forward<F>(bedingung)());
        } catch (...) {
            Behandeln(std::current_exception(), zeile, kritisch);
            return true;
        }
    }
    template <class F, class T>
    T Ergebnis(int32_t zeile, const std::string* kritisch, F&& ausdruck, T sonst) {
        try {
            return std::forward<F>(ausdruck)();
        } catch (...) {
            Behandeln(std::current_exception(), zeile, kritisch);
            return sonst;
        }
    }

    std::string modul_;
    std::string prozedur_;
    Art art_;
    int fehler_ = 0;
    AktuellerFehler letzter_;
};

template <class F>
bool AlsEinheit(Abbruch& grund, F&& schritte) {
    struct Zaehler {
        Zaehler() { ++Falle::Einheiten(); }
        ~Zaehler() { --Falle::Einheiten(); }
    } laeuft;
    try {
        std::forward<F>(schritte)();
        return true;
    } catch (const Abbruch& a) {
        grund = a;
        return false;
    }
}

}  // namespace flavo

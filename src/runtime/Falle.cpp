/*
 * Holds the shared current error and the registered logger, and Falle::Behandeln, through which
 * every failing trapped step passes. Behandeln fills Err from the exception, keeps a copy in the
 * trap, calls the logger for a logging trap, clears Err, and inside a unit turns a critical
 * failure into an Abbruch that travels up to AlsEinheit.
 */
#include "runtime/Falle.h"

#include <atomic>
#include <new>
#include <optional>

#include "runtime/Laufzeitfehler.h"

namespace flavo {

AktuellerFehler& Err() {
    // One object for the whole process, unlike the per-thread unit count.
    static AktuellerFehler err;
    return err;
}

namespace {
// Atomic, so registering from one thread and loading in Behandeln from another do not race.
std::atomic<Protokollierer> protokollierer{nullptr};
}

void SetzeProtokollierer(Protokollierer p) { protokollierer = p; }
Protokollierer AktuellerProtokollierer() { return protokollierer; }

void FehlerAusAusnahme(std::exception_ptr e, int32_t zeile) {
    AktuellerFehler& err = Err();
    err.Zeile = zeile;
    try {
        // Rethrowing lets the catch clauses classify by type; bad_alloc has to come before
        // std::exception, from which it derives.
        std::rethrow_exception(e);
    } catch (const Laufzeitfehler& f) {
        err.Nummer = f.Nummer();
        err.Beschreibung = f.Beschreibung();
        err.Quelle = f.Quelle();
    } catch (const std::bad_alloc&) {
        err.Nummer = fehler::Speicher;
        err.Beschreibung = Laufzeitfehler::StandardText(fehler::Speicher);
        err.Quelle.clear();
    } catch (const std::exception& x) {
        err.Nummer = fehler::AutomatisierungsFehler;
        err.Beschreibung = x.what();
        err.Quelle.clear();
    } catch (...) {
        err.Nummer = fehler::AutomatisierungsFehler;
        err.Beschreibung = Laufzeitfehler::StandardText(fehler::AutomatisierungsFehler);
        err.Quelle.clear();
    }
}

int& Falle::Einheiten() {
    static thread_local int n = 0;
    return n;
}

void Falle::Behandeln(std::exception_ptr e, int32_t zeile, const std::string* kritisch) {
    // A unit ended by a critical step in a called procedure: logged there, ended here too.
    if (Einheiten() > 0) {
        try {
            std::rethrow_exception(e);
        } catch (const Abbruch&) {
            throw;
        } catch (...) {
        }
    }
    ++fehler_;
    FehlerAusAusnahme(e, zeile);
    // Copied now because Err is cleared below.
    letzter_ = Err();
    std::optional<Abbruch> abbruch;
    if (kritisch && Einheiten() > 0)
        abbruch = Abbruch{*kritisch, Err().Nummer, Err().Beschreibung, modul_, prozedur_, zeile};
    if (art_ == Art::Protokollieren) {
        if (Protokollierer p = protokollierer.load()) {
            try {
                p(modul_, prozedur_);
            } catch (...) {
                // the logger is silent about its own failures
            }
        }
    }
    Err().Clear();  // Resume Next clears the error
    if (abbruch) throw *abbruch;
}

}  // namespace flavo

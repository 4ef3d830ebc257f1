#include "runtime/Falle.h"

#include <atomic>
#include <new>

#include "runtime/Laufzeitfehler.h"

namespace flavo {

AktuellerFehler& Err() {
    static AktuellerFehler err;
    return err;
}

namespace {
std::atomic<Protokollierer> protokollierer{nullptr};
}

void SetzeProtokollierer(Protokollierer p) { protokollierer = p; }
Protokollierer AktuellerProtokollierer() { return protokollierer; }

void FehlerAusAusnahme(std::exception_ptr e, int32_t zeile) {
    AktuellerFehler& err = Err();
    err.Zeile = zeile;
    try {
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

void Falle::Behandeln(std::exception_ptr e, int32_t zeile) {
    ++fehler_;
    FehlerAusAusnahme(e, zeile);
    letzter_ = Err();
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
}

}  // namespace flavo

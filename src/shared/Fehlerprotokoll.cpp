#include "shared/Fehlerprotokoll.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "runtime/Datum.h"
#include "runtime/Falle.h"

namespace flavo {

Flavo_Error LetzterFehler;

namespace {

std::atomic<void (*)()> daoFehlerDurchlauf{nullptr};

std::filesystem::path& Ordner() {
    static std::filesystem::path ordner;
    return ordner;
}

// The folder of this library, where the component's libraries live.
std::filesystem::path BibliotheksOrdner() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FehlerProtokollieren), &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path();
    return std::filesystem::current_path();
}

void AlsProtokollierer(const std::string& modul, const std::string& prozedur) { FehlerProtokollieren(modul, prozedur); }

// Appends the block in one write, so a block is whole on disk when the call returns.
void Anhaengen(const std::filesystem::path& datei, const std::string& text) {
    int fd = ::open(datei.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = text.data();
    size_t rest = text.size();
    while (rest > 0) {
        ssize_t n = ::write(fd, p, rest);
        if (n <= 0) break;
        p += n;
        rest -= static_cast<size_t>(n);
    }
    ::close(fd);
}

// Registers the log as soon as the library is loaded.
const bool eingerichtet = (FehlerprotokollEinrichten(), true);

}  // namespace

std::filesystem::path ProtokollDatei() {
    std::filesystem::path ordner = Ordner().empty() ? BibliotheksOrdner() : Ordner();
    return ordner / "Brex.log";
}

void SetzeProtokollOrdner(const std::filesystem::path& ordner) { Ordner() = ordner; }

void SetzeDaoFehlerDurchlauf(void (*durchlauf)()) { daoFehlerDurchlauf = durchlauf; }

void FehlerprotokollEinrichten() { SetzeProtokollierer(&AlsProtokollierer); }

std::string FehlerProtokollieren(std::string strModul, std::string strFunktion) {
    // Read the current error first, before anything can disturb it.
    const int32_t nummer = Err().Nummer;
    const std::string strNr = std::to_string(nummer);
    const std::string strFehler = Err().Beschreibung;
    const int32_t zeile = Err().Zeile;
    const std::string strZeile = std::to_string(zeile);

    // From here on the log is silent about its own failures; the trap must not disturb Err.
    const AktuellerFehler gerettet = Err();
    Falle f{"Fehlerprotokoll", "FehlerProtokollieren", Falle::Art::Still};
    std::filesystem::path datei;
    std::string text;
    f(130, [&] { datei = ProtokollDatei(); });
    f(140, [&] {
        text = "Error " + strNr + ": \r\n" + strFehler + "\r\nZeile: " + strZeile + "\r\nOrt  : " + strModul + "." +
               strFunktion + "\r\nUser : " + "" + ", " + "";
    });
    f(150, [&] {
        Datum jetzt = Jetzt();
        text = FormatDatum(jetzt, "d/m/yy ") + FormatDatum(jetzt, "hh:mm   ") + text;
    });
    f(160, [&] { Anhaengen(datei, text + "\r\n" + "\r\n"); });
    f(170, [&] {
        if (strModul + strFunktion != LetzterFehler.Funktionsname) {
            LetzterFehler.Funktionsname = strModul + strFunktion;
            LetzterFehler.strFehler = strFehler;
            LetzterFehler.strModul = strModul;
            LetzterFehler.strFunktion = strFunktion;
            LetzterFehler.strNr = strNr;
            LetzterFehler.Hinweis = zeile;
        }
    });
    f(180, [&] {
        if (nummer == 3146) {
            if (auto durchlauf = daoFehlerDurchlauf.load()) durchlauf();
        }
    });
    Err() = gerettet;
    (void)eingerichtet;
    return "5";
}

}  // namespace flavo

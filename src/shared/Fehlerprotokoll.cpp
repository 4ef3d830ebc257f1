#include "shared/Fehlerprotokoll.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "runtime/Datei.h"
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

// The user's own folder for the log where the library folder takes none (an installed library):
// $XDG_STATE_HOME/flavo, by default ~/.local/state/flavo.
std::filesystem::path ZustandsOrdner() {
    const char* x = std::getenv("XDG_STATE_HOME");
    if (x && x[0] == '/') return std::filesystem::path(x) / "flavo";
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return std::filesystem::path(h) / ".local" / "state" / "flavo";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::filesystem::path(pw->pw_dir) / ".local" / "state" / "flavo";
    return {};
}

// Whether this user may append to the log in `ordner`, as the kernel answers: an existing log
// is opened for appending (its mode bits say nothing of an access control list, a read-only
// file system or another user's file), a missing one needs a folder the user may write.
bool DarfAnhaengen(const std::filesystem::path& ordner) {
    const std::filesystem::path log = ordner / "Brex.log";
    Datei d(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (d.offen()) return true;
    if (errno != ENOENT) return false;
    return ::faccessat(AT_FDCWD, ordner.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}


// Appends the block so that it is on disk whole or not at all, also when the
// disk is full: the room is taken first, and a write cut short is taken back. The log is opened
// only as a file of its own: a symbolic link in its place (which would let the log write
// wherever the link points) is refused like any log that cannot be written.
void Anhaengen(const std::filesystem::path& datei, const std::string& text) {
    Datei d(::open(datei.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!d.offen()) return;
    struct stat st;
    // Writers of other processes wait, so that taking back a cut block never cuts theirs.
    if (::fstat(d.fd(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(d.fd(), LOCK_EX) != 0 || ::fstat(d.fd(), &st) != 0) return;
    const auto laenge = static_cast<off_t>(text.size());
    if (::fallocate(d.fd(), FALLOC_FL_KEEP_SIZE, st.st_size, laenge) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return;
    if (!AllesSchreiben(d.fd(), text.data(), text.size())) {
        const int zurueck = ::ftruncate(d.fd(), st.st_size);
        (void)zurueck;  // the log has nowhere to report its own failure
    }
}

// Registers the log as soon as the library is loaded.
const bool eingerichtet = (FehlerprotokollEinrichten(), true);

}  // namespace

std::filesystem::path ProtokollOrdnerBei(const std::filesystem::path& bibliothek) {
    if (DarfAnhaengen(bibliothek)) return bibliothek;
    std::filesystem::path zustand = ZustandsOrdner();
    if (zustand.empty()) return bibliothek;
    std::error_code ec;
    std::filesystem::create_directories(zustand, ec);
    return zustand;
}

std::filesystem::path ProtokollDatei() {
    std::filesystem::path ordner = Ordner().empty() ? ProtokollOrdnerBei(BibliotheksOrdner()) : Ordner();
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

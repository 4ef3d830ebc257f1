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

std::filesystem::path StandardOrdner() {
    std::filesystem::path bibliothek = BibliotheksOrdner();
    if (::access(bibliothek.c_str(), W_OK) == 0 || ::access((bibliothek / "Brex.log").c_str(), W_OK) == 0) return bibliothek;
    std::filesystem::path zustand = ZustandsOrdner();
    if (zustand.empty()) return bibliothek;
    std::error_code ec;
    std::filesystem::create_directories(zustand, ec);
    return zustand;
}

// Appends the block with one write, so that it is on disk whole or not at all, also when the
// disk is full: the room is taken first, and a write cut short is taken back. The log is opened
// only as a file of its own: a symbolic link in its place (which would let the log write
// wherever the link points) is refused like any log that cannot be written.
void Anhaengen(const std::filesystem::path& datei, const std::string& text) {
    int fd = ::open(datei.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return;
    struct stat st;
    // Writers of other processes wait, so that taking back a cut block never cuts theirs.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    const auto laenge = static_cast<off_t>(text.size());
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, laenge) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        ::close(fd);
        return;
    }
    ssize_t n;
    do n = ::write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size())) {
        const int zurueck = ::ftruncate(fd, st.st_size);
        (void)zurueck;  // the log has nowhere to report its own failure
    }
    ::close(fd);
}

// Registers the log as soon as the library is loaded.
const bool eingerichtet = (FehlerprotokollEinrichten(), true);

}  // namespace

std::filesystem::path ProtokollDatei() {
    std::filesystem::path ordner = Ordner().empty() ? StandardOrdner() : Ordner();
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

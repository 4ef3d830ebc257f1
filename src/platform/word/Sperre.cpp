#include "platform/word/Sperre.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "platform/word/Pfad.h"
#include "platform/word/Zugriffsfehler.h"

namespace fs = std::filesystem;

namespace flavo::word::detail {

namespace {

std::string Maskiert(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == ',' || c == ';' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

std::string Rechner() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

std::string Benutzer() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(::geteuid());
}

// The user folder of this layer, where other programs keep their profile: it marks a lock file
// as this layer's own.
constexpr const char* ProfilEnde = "/flavo";
std::string Profil() {
    std::string ordner;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        ordner = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        ordner = std::string(h) + "/.config";
    else
        ordner = "/tmp";
    std::string url = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : ordner + ProfilEnde) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string Jetzt() {
    std::time_t t = std::time(nullptr);
    std::tm lokal{};
    ::localtime_r(&t, &lokal);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &lokal);
    return text;
}

// Only such a lock may be taken over once nobody holds it: a lock of another user (whose
// process this one cannot see) or another machine (whose locks do not reach here) may still be
// in use.
bool EigeneSchicht(const SperrEintrag& e) {
    const std::string ende = ProfilEnde;
    return e.rechner == Rechner() && e.benutzer == Benutzer() && e.profil.size() >= ende.size() &&
           e.profil.compare(e.profil.size() - ende.size(), ende.size(), ende) == 0;
}

std::string DateiText(int fd) {
    std::string r;
    char puffer[1024];
    off_t stelle = 0;
    // A lock file is a line; anything longer is no lock file of an office program.
    while (r.size() < 64 * 1024) {
        ssize_t n = ::pread(fd, puffer, sizeof puffer, stelle);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.append(puffer, static_cast<size_t>(n));
        stelle += n;
    }
    return r;
}

std::mutex registerSperre;
struct Gehalten {
    pid_t prozess;
    std::weak_ptr<Sperre> sperre;
};
// The locks this process holds, by the place of the lock file (its real folder and name, so
// that every path to one document finds the one lock): a child made by fork inherits the map but
// not the locks, hence the process id.
using Schluessel = std::tuple<dev_t, ino_t, std::string>;
std::map<Schluessel, Gehalten>& Register() {
    static std::map<Schluessel, Gehalten> r;
    return r;
}

constexpr const char* Ausweg = " Öffnen Sie es schreibgeschützt oder versuchen Sie es später noch einmal.";

[[noreturn]] void Gesperrt(const fs::path& dokument, const fs::path& datei, const SperrEintrag& e) {
    std::string wer = e.benutzer.empty() ? std::string("unbekannt") : e.benutzer;
    if (!e.name.empty() && e.name != e.benutzer) wer = e.name + " (" + wer + ")";
    if (!e.rechner.empty()) wer += " auf " + e.rechner;
    if (!e.zeit.empty()) wer += " seit " + e.zeit;
    ZugriffsFehler(dokument, "Das Dokument ist gesperrt: es wird von " + wer + " bearbeitet (Sperrdatei " + datei.string() + ")." + Ausweg);
}

// A lock file that is no entry of an office program: it may be one being written, or another
// program's; nobody can tell it is left over.
[[noreturn]] void Unlesbar(const fs::path& dokument, const fs::path& datei, const std::string& warum) {
    ZugriffsFehler(dokument, "Das Dokument ist gesperrt: die Sperrdatei " + datei.string() + " " + warum +
                                 ". Öffnen Sie es schreibgeschützt, oder entfernen Sie die Sperrdatei, wenn niemand das "
                                 "Dokument bearbeitet.");
}

std::string KeinEintrag(const std::string& text) {
    if (text.empty()) return "ist leer";
    std::string gezeigt;
    for (char c : text.substr(0, 200)) gezeigt += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    return "ist kein Sperreintrag eines Büroprogramms (sie enthält „" + gezeigt + (text.size() > 200 ? "…" : "") + "“)";
}

}  // namespace

std::string SperrText(const SperrEintrag& e) {
    return Maskiert(e.name) + "," + Maskiert(e.benutzer) + "," + Maskiert(e.rechner) + "," + Maskiert(e.zeit) + "," +
           Maskiert(e.profil) + ";";
}

std::optional<SperrEintrag> SperrLesen(const std::string& text) {
    std::string felder[5];
    size_t i = 0;
    for (int f = 0; f < 5; ++f) {
        for (;;) {
            if (i >= text.size()) return std::nullopt;
            char c = text[i++];
            if (c == '\\') {
                if (i >= text.size() || (text[i] != ',' && text[i] != ';' && text[i] != '\\')) return std::nullopt;
                felder[f] += text[i++];
            } else if (c == ',' || c == ';') {
                if ((c == ';') != (f == 4)) return std::nullopt;
                break;
            } else {
                felder[f] += c;
            }
        }
    }
    return SperrEintrag{felder[0], felder[1], felder[2], felder[3], felder[4]};
}

fs::path SperrDatei(const fs::path& dokument) {
    fs::path z = LinkZiel(dokument);
    return z.parent_path() / (".~lock." + z.filename().string() + "#");
}

std::shared_ptr<Sperre> Sperre::Nehmen(const fs::path& dokument, const std::string& name) {
    const fs::path datei = SperrDatei(dokument);
    const std::optional<Namensort> ort = NamensortVon(datei);
    if (!ort) return nullptr;  // no folder: the save finds out why
    const Schluessel schluessel{ort->geraet, ort->knoten, ort->name};
    std::lock_guard<std::mutex> halt(registerSperre);
    auto& reg = Register();
    if (auto it = reg.find(schluessel); it != reg.end() && it->second.prozess == ::getpid())
        if (auto s = it->second.sperre.lock()) return s;
    const std::string eigen = SperrText({name, Benutzer(), Rechner(), Jetzt(), Profil()});
    std::string zuletzt;
    for (int versuch = 0; versuch < 50; ++versuch) {
        flavo::Datei neu(::open(datei.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (neu.offen()) {
            // Whoever holds the operating-system lock of the named file holds the document; another
            // process may have taken this file for a leftover before the lock was set.
            if (::flock(neu.fd(), LOCK_EX | LOCK_NB) != 0 || !NochDieselbe(neu.fd(), datei)) continue;
            if (!AllesSchreiben(neu.fd(), eigen.data(), eigen.size())) {
                // A full disk: no lock file, and the save finds out why.
                ::unlink(datei.c_str());
                return nullptr;
            }
            std::shared_ptr<Sperre> s(new Sperre(datei, std::move(neu)));
            reg[schluessel] = Gehalten{::getpid(), s};
            return s;
        }
        if (errno == ENAMETOOLONG)
            ZugriffsFehler(dokument, "Die Sperrdatei " + datei.string() +
                                         " lässt sich nicht anlegen: ihr Name ist für das Dateisystem zu lang, und ohne sie "
                                         "sähen andere Programme nicht, dass das Dokument bearbeitet wird. Öffnen Sie es "
                                         "schreibgeschützt oder geben Sie ihm einen kürzeren Namen.");
        if (errno != EEXIST) return nullptr;  // a folder that takes no lock file: the save finds out why
        flavo::Datei da(::open(datei.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!da.offen()) {
            if (errno == ENOENT) continue;  // removed in between
            Unlesbar(dokument, datei, "lässt sich nicht lesen (" + ZugriffsText(errno) + ")");
        }
        zuletzt = DateiText(da.fd());
        const std::optional<SperrEintrag> e = SperrLesen(zuletzt);
        if (e && !EigeneSchicht(*e)) Gesperrt(dokument, datei, *e);
        if (::flock(da.fd(), LOCK_EX | LOCK_NB) != 0) {
            if (e) Gesperrt(dokument, datei, *e);
            // This layer's lock file being written right now.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!e) Unlesbar(dokument, datei, KeinEintrag(zuletzt));
        // This layer's own, and nobody holds it: left by a process of this user and machine that
        // ended. Removed while locked, so that no second process removes the one made next.
        if (NochDieselbe(da.fd(), datei)) ::unlink(datei.c_str());
    }
    Unlesbar(dokument, datei, KeinEintrag(zuletzt));
}

Sperre::Sperre(fs::path datei, flavo::Datei fd) : datei_(std::move(datei)), fd_(std::move(fd)), prozess_(::getpid()) {}

Sperre::~Sperre() {
    if (prozess_ == ::getpid() && NochDieselbe(fd_.fd(), datei_)) ::unlink(datei_.c_str());
}

}  // namespace flavo::word::detail

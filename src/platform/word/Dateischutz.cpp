#include "platform/word/Dateischutz.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <chrono>
#include <mutex>
#include <thread>

#include "runtime/Laufzeitfehler.h"

namespace fs = std::filesystem;

namespace flavo::word::detail {

std::string ZugriffsText(int fehler) {
    switch (fehler) {
        case ENOSPC:
        case EDQUOT:
            return "Auf dem Datenträger ist nicht genug Platz frei.";
        case EACCES:
        case EPERM:
            return "Sie haben keine Berechtigung, diese Datei oder diesen Ordner zu schreiben.";
        case ENOENT:
        case ENOTDIR:
            return "Der Ordner oder die Datei existiert nicht.";
        case EROFS:
            return "Das Dateisystem ist schreibgeschützt.";
        case EFBIG:
            return "Die Datei ist für das Dateisystem zu groß.";
        case EIO:
            return "Der Datenträger meldet einen Ein-/Ausgabefehler.";
        case EISDIR:
            return "Der Pfad ist ein Ordner.";
        case ELOOP:
            return "Der Pfad enthält zu viele symbolische Verknüpfungen.";
        case ENAMETOOLONG:
            return "Der Pfad ist zu lang.";
        case EMFILE:
        case ENFILE:
            return "Es sind zu viele Dateien geöffnet.";
        default:
            return "Das Betriebssystem meldet den Fehler Nr. " + std::to_string(fehler) + ".";
    }
}

void ZugriffsFehler(const fs::path& p, const std::string& text) {
    std::error_code ec;
    fs::path voll = fs::absolute(p, ec);
    throw Laufzeitfehler(flavo::fehler::PfadZugriff, "Pfad-/Dateizugriffsfehler: " + (ec ? p : voll).string() + ": " + text);
}

void ZugriffsFehler(const fs::path& p, int fehler) { ZugriffsFehler(p, ZugriffsText(fehler)); }

fs::path LinkZiel(const fs::path& p) {
    std::error_code ec;
    fs::path z = fs::absolute(p, ec);
    if (ec) return p;
    // As the kernel does, give up after 40 links (a loop then stays the path it started from).
    for (int i = 0; i < 40; ++i) {
        struct stat st;
        if (::lstat(z.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return z;
        fs::path weiter = fs::read_symlink(z, ec);
        if (ec) return z;
        z = (weiter.is_absolute() ? weiter : z.parent_path() / weiter).lexically_normal();
    }
    return fs::absolute(p);
}

bool Dateistand::operator==(const Dateistand& o) const {
    return geraet == o.geraet && knoten == o.knoten && groesse == o.groesse && geaendert.tv_sec == o.geaendert.tv_sec &&
           geaendert.tv_nsec == o.geaendert.tv_nsec;
}

std::optional<Dateistand> StandVon(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return Dateistand{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<std::string> NichtBeschreibbar(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    // Like the word processor, a file nobody may write counts as write-protected, also for root.
    if ((st.st_mode & 0222) == 0) return std::string("Die Datei ist schreibgeschützt.");
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) return ZugriffsText(errno);
    return std::nullopt;
}

// --- lock files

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

bool VonDieserSchicht(const SperrEintrag& e) {
    const std::string ende = ProfilEnde;
    return e.rechner == Rechner() && e.profil.size() >= ende.size() &&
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

bool Schreiben(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return false;
    size_t fertig = 0;
    while (fertig < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + fertig, text.size() - fertig, static_cast<off_t>(fertig));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        fertig += static_cast<size_t>(n);
    }
    return true;
}

// Whether fd is still the file named p (not one that replaced it under the same name).
bool Dasselbe(int fd, const fs::path& p) {
    struct stat offen, jetzt;
    return ::fstat(fd, &offen) == 0 && offen.st_nlink > 0 && ::lstat(p.c_str(), &jetzt) == 0 && offen.st_dev == jetzt.st_dev &&
           offen.st_ino == jetzt.st_ino;
}

std::mutex registerSperre;
struct Gehalten {
    pid_t prozess;
    std::weak_ptr<Sperre> sperre;
};
// The locks this process holds, by lock file: a child made by fork inherits the map but not
// the locks, hence the process id.
std::map<std::string, Gehalten>& Register() {
    static std::map<std::string, Gehalten> r;
    return r;
}

[[noreturn]] void Gesperrt(const fs::path& dokument, const std::optional<SperrEintrag>& e) {
    std::string wer = "einem anderen Programm";
    if (e) {
        wer = e->benutzer.empty() ? std::string("unbekannt") : e->benutzer;
        if (!e->name.empty() && e->name != e->benutzer) wer = e->name + " (" + wer + ")";
        if (!e->rechner.empty()) wer += " auf " + e->rechner;
        if (!e->zeit.empty()) wer += " seit " + e->zeit;
    }
    ZugriffsFehler(dokument, "Das Dokument ist gesperrt: es wird von " + wer +
                                 " bearbeitet. Öffnen Sie es schreibgeschützt oder versuchen Sie es später noch einmal.");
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
    std::lock_guard<std::mutex> halt(registerSperre);
    auto& reg = Register();
    if (auto it = reg.find(datei.string()); it != reg.end() && it->second.prozess == ::getpid())
        if (auto s = it->second.sperre.lock()) return s;
    const std::string eigen = SperrText({name, Benutzer(), Rechner(), Jetzt(), Profil()});
    for (int versuch = 0; versuch < 50; ++versuch) {
        int fd = ::open(datei.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Whoever holds the operating-system lock of the named file holds the document; another
            // process may have taken this file for a leftover before the lock was set.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !Dasselbe(fd, datei)) {
                ::close(fd);
                continue;
            }
            if (!Schreiben(fd, eigen)) {
                // A full disk: no lock file, and the save finds out why.
                ::unlink(datei.c_str());
                ::close(fd);
                return nullptr;
            }
            std::shared_ptr<Sperre> s(new Sperre(datei, fd));
            reg[datei.string()] = Gehalten{::getpid(), s};
            return s;
        }
        if (errno != EEXIST) return nullptr;  // a folder that takes no lock file: the save finds out why
        fd = ::open(datei.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // removed in between
            Gesperrt(dokument, std::nullopt);
        }
        std::optional<SperrEintrag> e = SperrLesen(DateiText(fd));
        if (e && !VonDieserSchicht(*e)) {
            ::close(fd);
            Gesperrt(dokument, e);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            if (!e) {
                // Being written right now.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            Gesperrt(dokument, e);
        }
        // Nobody holds it: left by a process of this machine that ended (or an empty file a
        // killed one had just made). Removed while locked, so no second process removes the new one.
        if (Dasselbe(fd, datei)) ::unlink(datei.c_str());
        ::close(fd);
    }
    Gesperrt(dokument, std::nullopt);
}

Sperre::Sperre(fs::path datei, int fd) : datei_(std::move(datei)), fd_(fd), prozess_(::getpid()) {}

Sperre::~Sperre() {
    if (prozess_ == ::getpid() && Dasselbe(fd_, datei_)) ::unlink(datei_.c_str());
    ::close(fd_);
}

}  // namespace flavo::word::detail

#include "platform/word/Zwischendatei.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

namespace flavo::word::detail {

namespace {

constexpr const char* Zeichen = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t Zufallsstellen = 6;

[[noreturn]] void Scheitern(int fehler, const std::string& was) {
    throw std::system_error(fehler, std::generic_category(), was);
}

std::string Muster(const std::string& ziel) { return "." + ziel + ".tmp"; }

std::string NeuerName(const std::filesystem::path& ordner, const std::string& ziel) {
    static thread_local std::mt19937_64 zufall{std::random_device{}()};
    std::string name = Muster(ziel);
    for (size_t i = 0; i < Zufallsstellen; ++i) name += Zeichen[zufall() % 62];
    return (ordner / name).string();
}

// A descriptor closed with its owner; closing also drops the lock on it.
class Datei {
public:
    Datei() = default;
    explicit Datei(int fd) : fd_(fd) {}
    Datei(Datei&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Datei& operator=(Datei&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Datei() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A written temporary file: its name and the descriptor that holds its lock.
struct Geschrieben {
    std::string name;
    Datei datei;
};

// Removes the temporary files of `ziel` that no running save holds. A save locks its file for as
// long as the file has a name, and the lock goes with the process, so an unlocked one is left
// over. Anything else in the folder (other names, links, folders, files in use) stays.
void UebrigeEntfernen(const std::filesystem::path& ordner, const std::string& ziel) {
    std::error_code ec;
    std::filesystem::directory_iterator it(ordner, ec), ende;
    for (; !ec && it != ende; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IstZwischendateiVon(name, ziel)) continue;
        std::string pfad = it->path().string();
        Datei d(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (d.fd() < 0) continue;
        struct stat offen, jetzt;
        if (::fstat(d.fd(), &offen) != 0 || !S_ISREG(offen.st_mode)) continue;
        if (::flock(d.fd(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file that was locked (not one a new save just put under the same name).
        if (::lstat(pfad.c_str(), &jetzt) != 0 || jetzt.st_dev != offen.st_dev || jetzt.st_ino != offen.st_ino) continue;
        ::unlink(pfad.c_str());
    }
}

void AllesSchreiben(int fd, const std::string& inhalt) {
    size_t geschrieben = 0;
    while (geschrieben < inhalt.size()) {
        ssize_t n = ::write(fd, inhalt.data() + geschrieben, inhalt.size() - geschrieben);
        if (n < 0) {
            if (errno == EINTR) continue;
            Scheitern(errno, "write");
        }
        geschrieben += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) Scheitern(errno, "fsync");
}

// What the new file takes over from the one it replaces: mode, and owner and group where the
// user may set them (a member of a shared file's group keeps the group, only root the owner).
struct Besitz {
    mode_t modus;
    bool alt = false;
    uid_t eigner = 0;
    gid_t gruppe = 0;
};

Besitz BesitzVon(const std::filesystem::path& ziel) {
    struct stat alt;
    if (::stat(ziel.c_str(), &alt) == 0) return {static_cast<mode_t>(alt.st_mode & 07777), true, alt.st_uid, alt.st_gid};
    mode_t maske = ::umask(0);
    ::umask(maske);
    return {static_cast<mode_t>(0666 & ~maske)};
}

void Uebernehmen(int fd, const Besitz& b) {
    // Before the mode: a change of owner clears the set-id bits.
    // Where neither is the user's to set, the file is theirs, with their group.
    if (b.alt && ::fchown(fd, b.eigner, b.gruppe) != 0) {
        const int nurGruppe = ::fchown(fd, static_cast<uid_t>(-1), b.gruppe);
        (void)nurGruppe;
    }
    if (::fchmod(fd, b.modus) != 0) Scheitern(errno, "fchmod");
}

// An unnamed file in `ordner`, locked, written, then named. Nothing (and nothing left behind)
// when the file system has no unnamed files or cannot give one a name.
std::optional<Geschrieben> UnbenanntSchreiben(const std::filesystem::path& ordner, const std::string& ziel,
                                              const Besitz& besitz, const std::string& inhalt) {
    Datei d(::open(ordner.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (d.fd() < 0) return std::nullopt;
    ::flock(d.fd(), LOCK_EX);  // it has no name yet, so nobody else can hold it
    Uebernehmen(d.fd(), besitz);
    AllesSchreiben(d.fd(), inhalt);
    const std::string selbst = "/proc/self/fd/" + std::to_string(d.fd());
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string name = NeuerName(ordner, ziel);
        // AT_EMPTY_PATH needs a capability; the process's own descriptor link does not.
        if (::linkat(d.fd(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, selbst.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return Geschrieben{name, std::move(d)};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// A file named from the start: created, locked, written.
Geschrieben BenanntSchreiben(const std::filesystem::path& ordner, const std::string& ziel, const Besitz& besitz,
                             const std::string& inhalt) {
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string name = NeuerName(ordner, ziel);
        Datei d(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (d.fd() < 0) {
            if (errno == EEXIST) continue;
            Scheitern(errno, "open");
        }
        ::flock(d.fd(), LOCK_EX);
        // Another save may have taken it for a leftover between its creation and the lock.
        struct stat st;
        if (::fstat(d.fd(), &st) != 0 || st.st_nlink == 0) continue;
        try {
            Uebernehmen(d.fd(), besitz);
            AllesSchreiben(d.fd(), inhalt);
        } catch (...) {
            ::unlink(name.c_str());
            throw;
        }
        return Geschrieben{name, std::move(d)};
    }
    Scheitern(EEXIST, "open");
}

}  // namespace

bool IstZwischendateiVon(const std::string& dateiname, const std::string& ziel) {
    const std::string anfang = Muster(ziel);
    if (dateiname.size() != anfang.size() + Zufallsstellen || dateiname.compare(0, anfang.size(), anfang) != 0) return false;
    for (size_t i = anfang.size(); i < dateiname.size(); ++i) {
        char c = dateiname[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void DateiErsetzen(const std::filesystem::path& ziel, const std::string& inhalt, bool unbenannt) {
    std::filesystem::path ordner = ziel.parent_path();
    if (ordner.empty()) ordner = ".";
    const std::string name = ziel.filename().string();
    UebrigeEntfernen(ordner, name);
    const Besitz besitz = BesitzVon(ziel);
    std::optional<Geschrieben> g;
    if (unbenannt) g = UnbenanntSchreiben(ordner, name, besitz, inhalt);
    if (!g) g = BenanntSchreiben(ordner, name, besitz, inhalt);
    // The lock is held until the name is gone.
    if (::rename(g->name.c_str(), ziel.c_str()) != 0) {
        int fehler = errno;
        ::unlink(g->name.c_str());
        Scheitern(fehler, "rename");
    }
    g.reset();
    Datei verzeichnis(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (verzeichnis.fd() >= 0) ::fsync(verzeichnis.fd());
}

}  // namespace flavo::word::detail

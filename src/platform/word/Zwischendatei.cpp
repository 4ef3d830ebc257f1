#include "platform/word/Zwischendatei.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "runtime/Datei.h"

namespace flavo::word::detail {

namespace {

constexpr const char* Zeichen = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t Zufallsstellen = 6;
constexpr size_t Pruefstellen = 16;

[[noreturn]] void Scheitern(int fehler, const std::string& was) {
    throw std::system_error(fehler, std::generic_category(), was);
}

// The fixed part of the temporary names of `ziel`, short enough that the random letters still fit
// a name of `laengste` bytes: a long name keeps its start (whole characters) and a checksum of
// the rest, so that the files of two long names that start alike keep apart.
std::string Muster(const std::string& ziel, size_t laengste) {
    const std::string kurz = "." + ziel + ".tmp";
    if (kurz.size() + Zufallsstellen <= laengste) return kurz;
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : ziel) h = (h ^ c) * 1099511628211ull;
    char pruef[Pruefstellen + 1];
    std::snprintf(pruef, sizeof pruef, "%016llx", static_cast<unsigned long long>(h));
    const size_t rest = 1 + 1 + Pruefstellen + 4 + Zufallsstellen;  // ".", "~", checksum, ".tmp", letters
    size_t anfang = laengste > rest ? std::min(ziel.size(), laengste - rest) : 0;
    while (anfang > 0 && (static_cast<unsigned char>(ziel[anfang]) & 0xC0) == 0x80) --anfang;
    return "." + ziel.substr(0, anfang) + "~" + pruef + ".tmp";
}

size_t LaengsterName(const std::filesystem::path& ordner) {
    long n = ::pathconf(ordner.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<size_t>(n) : 255;
}

std::string NeuerName(const std::filesystem::path& ordner, const std::string& muster) {
    static thread_local std::mt19937_64 zufall{std::random_device{}()};
    std::string name = muster;
    for (size_t i = 0; i < Zufallsstellen; ++i) name += Zeichen[zufall() % 62];
    return (ordner / name).string();
}

// A written temporary file: its name and the descriptor that holds its lock. The name goes with
// it unless the rename took it.
struct Geschrieben {
    std::string name;
    Datei datei;
    Geschrieben(std::string n, Datei d) : name(std::move(n)), datei(std::move(d)) {}
    Geschrieben(Geschrieben&& o) noexcept : name(std::exchange(o.name, {})), datei(std::move(o.datei)) {}
    Geschrieben& operator=(Geschrieben&&) = delete;
    ~Geschrieben() {
        if (!name.empty()) ::unlink(name.c_str());
    }
};

// Removes the temporary files of `ziel` that no running save holds. A save locks its file for as
// long as the file has a name, and the lock goes with the process, so an unlocked one is left
// over. Anything else in the folder (other names, links, folders, files in use) stays.
void UebrigeEntfernen(const std::filesystem::path& ordner, const std::string& ziel, size_t laengste) {
    std::error_code ec;
    std::filesystem::directory_iterator it(ordner, ec), ende;
    for (; !ec && it != ende; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IstZwischendateiVon(name, ziel, laengste)) continue;
        std::string pfad = it->path().string();
        Datei d(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!d.offen()) continue;
        struct stat offen;
        if (::fstat(d.fd(), &offen) != 0 || !S_ISREG(offen.st_mode)) continue;
        if (::flock(d.fd(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file that was locked (not one a new save just put under the same name).
        if (NochDieselbe(d.fd(), pfad)) ::unlink(pfad.c_str());
    }
}

void Schreiben(int fd, const std::string& inhalt) {
    if (!AllesSchreiben(fd, inhalt.data(), inhalt.size())) Scheitern(errno, "write");
}

struct AclFrei {
    void operator()(acl_t a) const { acl_free(a); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFrei>;

// The permissions of one entry of an access control list, as mode bits (rwx = 7).
mode_t Rechte(acl_entry_t e) {
    acl_permset_t r;
    if (acl_get_permset(e, &r) != 0) return 0;
    return static_cast<mode_t>((acl_get_perm(r, ACL_READ) == 1 ? 4 : 0) | (acl_get_perm(r, ACL_WRITE) == 1 ? 2 : 0) |
                               (acl_get_perm(r, ACL_EXECUTE) == 1 ? 1 : 0));
}

// The first entry of `art` in the list.
std::optional<acl_entry_t> Eintrag(acl_t acl, acl_tag_t art) {
    acl_entry_t e;
    for (int id = ACL_FIRST_ENTRY; acl_get_entry(acl, id, &e) == 1; id = ACL_NEXT_ENTRY) {
        acl_tag_t t;
        if (acl_get_tag_type(e, &t) == 0 && t == art) return e;
    }
    return std::nullopt;
}

std::string BenutzerName(uid_t u) {
    if (const passwd* pw = ::getpwuid(u); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(u);
}

std::string GruppenName(gid_t g) {
    if (const group* gr = ::getgrgid(g); gr && gr->gr_name) return gr->gr_name;
    return std::to_string(g);
}

// What the new file takes over from the one it replaces.
struct Besitz {
    bool alt = false;
    mode_t modus = 0;  // with an access control list, the group bits are the owning group's own
    uid_t eigner = 0;
    gid_t gruppe = 0;
    Acl acl;           // where the file system keeps lists
    bool erweitert = false;  // the list holds more than the mode says
    std::vector<std::pair<std::string, std::string>> attribute;
    std::vector<std::string> hinweise;
};

Besitz BesitzVon(const std::filesystem::path& ziel) {
    Besitz b;
    struct stat alt;
    if (::stat(ziel.c_str(), &alt) != 0) {
        mode_t maske = ::umask(0);
        ::umask(maske);
        b.modus = 0666 & ~maske;
        return b;
    }
    b.alt = true;
    b.modus = alt.st_mode & 07777;
    b.eigner = alt.st_uid;
    b.gruppe = alt.st_gid;
    // Even a list equal to the mode is set on the new file: it drops what the folder's default
    // list gave the new file.
    b.acl.reset(acl_get_file(ziel.c_str(), ACL_TYPE_ACCESS));
    if (b.acl) {
        b.erweitert = acl_equiv_mode(b.acl.get(), nullptr) == 1;
        // With a list, the mode's group bits are its mask: the most any named user or group may
        // have, not what the owning group has.
        if (b.erweitert)
            if (auto g = Eintrag(b.acl.get(), ACL_GROUP_OBJ)) {
                mode_t maske = 07;
                if (auto m = Eintrag(b.acl.get(), ACL_MASK)) maske = Rechte(*m);
                b.modus = (b.modus & ~mode_t{070}) | ((Rechte(*g) & maske) << 3);
            }
    } else if (errno != ENOTSUP && errno != ENOSYS) {
        b.hinweise.push_back("Die Zugriffsliste (ACL) der alten Datei ließ sich nicht lesen.");
    }
    ssize_t n = ::llistxattr(ziel.c_str(), nullptr, 0);
    std::string namen(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) n = ::llistxattr(ziel.c_str(), namen.data(), namen.size());
    if (n < 0 && errno != ENOTSUP) b.hinweise.push_back("Die erweiterten Attribute der alten Datei ließen sich nicht lesen.");
    for (size_t i = 0; n > 0 && i < static_cast<size_t>(n);) {
        std::string name = namen.c_str() + i;
        i += name.size() + 1;
        // The lists are kept as lists above.
        if (name.rfind("system.posix_acl_", 0) == 0) continue;
        ssize_t m = ::lgetxattr(ziel.c_str(), name.c_str(), nullptr, 0);
        std::string wert(m > 0 ? static_cast<size_t>(m) : 0, '\0');
        if (m > 0) m = ::lgetxattr(ziel.c_str(), name.c_str(), wert.data(), wert.size());
        if (m < 0) {
            b.hinweise.push_back("Das erweiterte Attribut " + name + " der alten Datei ließ sich nicht lesen.");
            continue;
        }
        wert.resize(static_cast<size_t>(m));
        b.attribute.emplace_back(std::move(name), std::move(wert));
    }
    return b;
}

// Gives the written file the old file's rights; returns what it could not give.
std::vector<std::string> Uebernehmen(int fd, Besitz& b) {
    std::vector<std::string> hinweise = b.hinweise;
    // Before the mode: a change of owner clears the set-id bits. Only root gives a file to
    // another owner; a member of the group keeps the group.
    if (b.alt && ::fchown(fd, b.eigner, b.gruppe) != 0) {
        const bool gruppe = ::fchown(fd, static_cast<uid_t>(-1), b.gruppe) == 0;
        struct stat jetzt;
        if (::fstat(fd, &jetzt) == 0 && jetzt.st_uid != b.eigner)
            hinweise.push_back("Die Datei gehört nun " + BenutzerName(jetzt.st_uid) + " statt " + BenutzerName(b.eigner) + ".");
        if (!gruppe) {
            // The new group is not the one the rights were given to.
            b.modus &= ~mode_t{070};
            if (b.acl)
                if (auto g = Eintrag(b.acl.get(), ACL_GROUP_OBJ)) {
                    acl_permset_t r;
                    if (acl_get_permset(*g, &r) == 0) acl_clear_perms(r);
                }
            hinweise.push_back("Die Datei gehört nun der Gruppe " + GruppenName(jetzt.st_gid) + " statt " + GruppenName(b.gruppe) +
                               "; diese Gruppe hat keine Rechte an ihr.");
        }
    }
    if (::fchmod(fd, b.modus) != 0) Scheitern(errno, "fchmod");
    if (b.acl && acl_set_fd(fd, b.acl.get()) != 0 && b.erweitert)
        hinweise.push_back("Die Zugriffsliste (ACL) der Datei ließ sich nicht übernehmen (" + std::string(std::strerror(errno)) +
                           "); es gelten nur noch die Rechte von Eigentümer, Gruppe und anderen.");
    std::string verloren;
    for (const auto& [name, wert] : b.attribute) {
        if (::fsetxattr(fd, name.c_str(), wert.data(), wert.size(), 0) == 0) continue;
        // One the new file has anyway (a security label the system gave it) is kept.
        std::string da(wert.size() + 1, '\0');
        ssize_t m = ::fgetxattr(fd, name.c_str(), da.data(), da.size());
        if (m == static_cast<ssize_t>(wert.size()) && da.compare(0, wert.size(), wert) == 0) continue;
        verloren += (verloren.empty() ? "" : ", ") + name;
    }
    if (!verloren.empty()) hinweise.push_back("Die erweiterten Attribute " + verloren + " ließen sich nicht übernehmen.");
    return hinweise;
}

// Data, rights, then the flush, so that what the rename publishes is complete.
std::vector<std::string> Fuellen(int fd, Besitz& besitz, const std::string& inhalt) {
    Schreiben(fd, inhalt);
    std::vector<std::string> hinweise = Uebernehmen(fd, besitz);
    if (::fsync(fd) != 0) Scheitern(errno, "fsync");
    return hinweise;
}

// An unnamed file in `ordner`, locked, written, then named. Nothing (and nothing left behind)
// when the file system has no unnamed files or cannot give one a name.
std::optional<Geschrieben> UnbenanntSchreiben(const std::filesystem::path& ordner, const std::string& muster, Besitz& besitz,
                                              const std::string& inhalt, std::vector<std::string>& hinweise) {
    Datei d(::open(ordner.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!d.offen()) return std::nullopt;
    ::flock(d.fd(), LOCK_EX);  // it has no name yet, so nobody else can hold it
    hinweise = Fuellen(d.fd(), besitz, inhalt);
    const std::string selbst = "/proc/self/fd/" + std::to_string(d.fd());
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string name = NeuerName(ordner, muster);
        // AT_EMPTY_PATH needs a capability; the process's own descriptor link does not.
        if (::linkat(d.fd(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, selbst.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return Geschrieben{name, std::move(d)};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// A file named from the start: created, locked, written.
Geschrieben BenanntSchreiben(const std::filesystem::path& ordner, const std::string& muster, Besitz& besitz,
                             const std::string& inhalt, std::vector<std::string>& hinweise) {
    for (int versuch = 0; versuch < 100; ++versuch) {
        std::string name = NeuerName(ordner, muster);
        Datei d(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!d.offen()) {
            if (errno == EEXIST) continue;
            Scheitern(errno, "open");
        }
        ::flock(d.fd(), LOCK_EX);
        // Another save may have taken it for a leftover between its creation and the lock.
        struct stat st;
        if (::fstat(d.fd(), &st) != 0 || st.st_nlink == 0) continue;
        Geschrieben g{name, std::move(d)};
        hinweise = Fuellen(g.datei.fd(), besitz, inhalt);
        return g;
    }
    Scheitern(EEXIST, "open");
}

}  // namespace

bool IstZwischendateiVon(const std::string& dateiname, const std::string& ziel, size_t laengste) {
    const std::string anfang = Muster(ziel, laengste);
    if (dateiname.size() != anfang.size() + Zufallsstellen || dateiname.compare(0, anfang.size(), anfang) != 0) return false;
    for (size_t i = anfang.size(); i < dateiname.size(); ++i) {
        char c = dateiname[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

Ersetzt DateiErsetzen(const std::filesystem::path& ziel, const std::string& inhalt, bool unbenannt,
                      const std::function<void()>& vorDemUmbenennen) {
    std::filesystem::path ordner = ziel.parent_path();
    if (ordner.empty()) ordner = ".";
    const std::string name = ziel.filename().string();
    const size_t laengste = LaengsterName(ordner);
    const std::string muster = Muster(name, laengste);
    UebrigeEntfernen(ordner, name, laengste);
    Besitz besitz = BesitzVon(ziel);
    Ersetzt r;
    std::optional<Geschrieben> g = unbenannt ? UnbenanntSchreiben(ordner, muster, besitz, inhalt, r.hinweise) : std::nullopt;
    if (!g) g.emplace(BenanntSchreiben(ordner, muster, besitz, inhalt, r.hinweise));
    if (vorDemUmbenennen) vorDemUmbenennen();
    // The state this save leaves, from the file itself: a path looked at after the rename may
    // already name another program's file.
    struct stat vorher, nachher;
    if (::fstat(g->datei.fd(), &vorher) != 0) Scheitern(errno, "fstat");
    // The lock is held until the name is gone.
    if (::rename(g->name.c_str(), ziel.c_str()) != 0) Scheitern(errno, "rename");
    g->name.clear();
    // The rename sets the status time; a write since would also have moved size or content time.
    const bool unveraendert = ::fstat(g->datei.fd(), &nachher) == 0 && nachher.st_size == vorher.st_size &&
                              nachher.st_mtim.tv_sec == vorher.st_mtim.tv_sec && nachher.st_mtim.tv_nsec == vorher.st_mtim.tv_nsec;
    r.stand = StandAus(unveraendert ? nachher : vorher);
    g.reset();
    Datei verzeichnis(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (verzeichnis.offen()) ::fsync(verzeichnis.fd());
    return r;
}

}  // namespace flavo::word::detail

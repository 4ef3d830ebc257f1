#include "platform/word/Pfad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/word/Zugriffsfehler.h"

namespace fs = std::filesystem;

namespace flavo::word::detail {

namespace {

// As the kernel does, give up after 40 links.
constexpr int HoechstensLinks = 40;

std::optional<fs::path> Echt(const fs::path& ordner, int& fehler) {
    std::unique_ptr<char, void (*)(void*)> r(::realpath(ordner.c_str(), nullptr), std::free);
    if (!r) {
        fehler = errno;
        return std::nullopt;
    }
    return fs::path(r.get());
}

}  // namespace

fs::path LinkZiel(const fs::path& p) {
    std::error_code ec;
    fs::path z = fs::absolute(p, ec);
    if (ec) return p;
    for (int hop = 0; hop <= HoechstensLinks; ++hop) {
        const fs::path name = z.filename();
        int fehler = 0;
        if (name.empty() || name == "." || name == "..") {
            // A folder: open and save fail on it as one.
            auto ordner = Echt(z, fehler);
            return ordner ? *ordner : z;
        }
        auto ordner = Echt(z.parent_path(), fehler);
        if (!ordner) {
            if (fehler == ENOENT || fehler == ENOTDIR) return z;
            ZugriffsFehler(p, fehler);
        }
        z = *ordner / name;
        struct stat st;
        if (::lstat(z.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return z;
        fs::path weiter = fs::read_symlink(z, ec);
        if (ec) ZugriffsFehler(p, ec.value());
        // A relative target starts in the real folder of the link, not in the folder the path's text names.
        z = weiter.is_absolute() ? weiter : *ordner / weiter;
    }
    ZugriffsFehler(p, ELOOP);
}

std::optional<Namensort> NamensortVon(const fs::path& echt) {
    struct stat st;
    if (::stat(echt.parent_path().c_str(), &st) != 0) return std::nullopt;
    return Namensort{st.st_dev, st.st_ino, echt.filename().string()};
}

}  // namespace flavo::word::detail

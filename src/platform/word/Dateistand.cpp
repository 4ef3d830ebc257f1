/*
 * Turns a stat result into a Dateistand and compares two states field by field, nanoseconds
 * included, so any difference in device, inode, size, modification time or status time makes them
 * unequal. StandVon takes the state of the file a path names after its links. NichtBeschreibbar
 * gives the reason an existing file may not be written.
 */
#include "platform/word/Dateistand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/word/Zugriffsfehler.h"

namespace fs = std::filesystem;

namespace flavo::word::detail {

namespace {
bool Gleich(const std::timespec& a, const std::timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

bool Dateistand::operator==(const Dateistand& o) const {
    return geraet == o.geraet && knoten == o.knoten && groesse == o.groesse && Gleich(geaendert, o.geaendert) && Gleich(status, o.status);
}

Dateistand StandAus(const struct stat& st) { return Dateistand{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

std::optional<Dateistand> StandVon(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return StandAus(st);
}

std::optional<std::string> NichtBeschreibbar(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    // Like the word processor, a file nobody may write counts as write-protected, also for root.
    if ((st.st_mode & 0222) == 0) return std::string("Die Datei ist schreibgeschützt.");
    // AT_EACCESS checks with the effective user and group ids, and the failing errno becomes its
    // German text.
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) return ZugriffsText(errno);
    return std::nullopt;
}

}  // namespace flavo::word::detail

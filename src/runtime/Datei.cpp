/*
 * Implements the move-only ownership of a descriptor by Datei and two helpers that work on raw
 * descriptors. A moved-from Datei holds -1, so only one destructor closes a given descriptor.
 */
#include "runtime/Datei.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace flavo {

Datei::Datei(Datei&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Datei& Datei::operator=(Datei&& o) noexcept {
    // Swapping hands the old descriptor to `o`, which closes it when it is destroyed.
    std::swap(fd_, o.fd_);
    return *this;
}

Datei::~Datei() {
    if (fd_ >= 0) ::close(fd_);
}

bool AllesSchreiben(int fd, const char* daten, std::size_t n) {
    std::size_t fertig = 0;
    while (fertig < n) {
        ssize_t k = ::write(fd, daten + fertig, n - fertig);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        // A zero-byte write is reported as ENOSPC, so the loop cannot spin forever.
        if (k == 0) {
            errno = ENOSPC;
            return false;
        }
        fertig += static_cast<std::size_t>(k);
    }
    return true;
}

bool NochDieselbe(int fd, const std::filesystem::path& pfad) {
    struct stat offen, jetzt;
    // st_nlink > 0 excludes a file unlinked since it was opened; lstat makes a symlink at `pfad`
    // compare by its own inode, not its target's.
    return ::fstat(fd, &offen) == 0 && offen.st_nlink > 0 && ::lstat(pfad.c_str(), &jetzt) == 0 &&
           offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino;
}

}  // namespace flavo

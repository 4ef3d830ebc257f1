#pragma once
// An open file of the operating system, as the layers that write files on disk hold it (the
// document's temporary file and lock file, the error log): one owner closes it, whatever way the
// code leaves, and closing drops the operating-system lock (flock) held on it.
#include <cstddef>
#include <filesystem>

namespace flavo {

class Datei {
public:
    Datei() = default;
    explicit Datei(int fd) : fd_(fd) {}
    Datei(Datei&& o) noexcept;
    Datei& operator=(Datei&& o) noexcept;
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    ~Datei();
    int fd() const { return fd_; }
    bool offen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes all `n` bytes at the file's position, going on after short writes and interruptions;
// false with errno set when the disk or the file refuses the rest.
bool AllesSchreiben(int fd, const char* daten, std::size_t n);

// Whether the open file is still the one `pfad` names (the same device and inode, and not
// removed), not one that took its name since it was opened. The last component of `pfad` is not
// followed.
bool NochDieselbe(int fd, const std::filesystem::path& pfad);

}  // namespace flavo

#pragma once
// The state of a document file on disk, taken when it is opened and when it is saved, so that a
// save never overwrites what another program wrote since: the file itself (device and inode),
// its size, and the times of its last change of content and of any change at all (status time,
// nanoseconds). The status time is set by the kernel on every write, rename and change of
// times, so a change in place that keeps the size and puts the modification time back still shows.
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace flavo::word::detail {

struct Dateistand {
    dev_t geraet = 0;
    ino_t knoten = 0;
    off_t groesse = 0;
    std::timespec geaendert{};  // content
    std::timespec status{};     // anything
    bool operator==(const Dateistand&) const;
};
Dateistand StandAus(const struct stat& st);
std::optional<Dateistand> StandVon(const std::filesystem::path& p);  // nothing when there is no file

// Why the user may not write the existing file p (no write bit at all, no permission, a
// read-only file system); nothing when they may.
std::optional<std::string> NichtBeschreibbar(const std::filesystem::path& p);

}  // namespace flavo::word::detail

#pragma once
// Where a path leads, as the kernel follows it: every symbolic link on the way is read and its
// target taken from the real folder of the link (that folder with its own links and ".." already
// followed), hop by hop. A file is then named by its real folder and the name in it, and two
// paths name the same file when their real folders are the same folder (device and inode) and
// the names are equal, whatever text the paths had.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace flavo::word::detail {

// The real folder of the file `p` names, joined with the file's name there; that name is no
// symbolic link. It need not exist yet (a new file, or the target of a link that leads nowhere,
// which the kernel would create). A folder on the way that does not exist gives the path as it
// stands, for the open or the save to fail on; a link loop or a folder that may not be searched
// raises 75.
std::filesystem::path LinkZiel(const std::filesystem::path& p);

// Where a name stands: its folder (device and inode) and the name in it.
struct Namensort {
    dev_t geraet = 0;
    ino_t knoten = 0;
    std::string name;
    bool operator==(const Namensort&) const = default;
};
// The place of a path that LinkZiel gave; nothing when its folder does not exist.
std::optional<Namensort> NamensortVon(const std::filesystem::path& echt);

}  // namespace flavo::word::detail

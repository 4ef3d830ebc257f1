#pragma once
// Replacing a file on disk through a temporary file beside it, so that a reader, a crash or a
// kill at any moment finds the old file or the new one whole, and no temporary file outlives the
// save that made it (or, where one does, the next save of the same file removes it). The new
// file takes the rights of the one it replaces: mode, owner and group as far as the user may set
// them, the access control list and the extended attributes.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/word/Dateistand.h"

namespace flavo::word::detail {

struct Ersetzt {
    Dateistand stand;                    // of the new file, as this save left it
    std::vector<std::string> hinweise;   // German: what of the old file's rights it could not keep
};

// Writes `inhalt` to `ziel`: a temporary file in the same folder, written, given the old file's
// rights, flushed, then renamed over `ziel` (a new file gets 0666 less the umask). `ziel` names
// the file itself, not a link to it. Where the file system has unnamed temporary files, the data
// is written to one and it gets a name only just before the rename; elsewhere it is named
// ".NAME.tmpXXXXXX" from the start (a name too long for that is cut, with a checksum of the whole
// name in its place, so that every name the folder takes can be replaced). Either way it is
// locked while the save runs, and every save first removes the unlocked files of its pattern
// beside `ziel`: those a killed save left.
//
// Rights the old file had and the new one cannot take are never widened: without the owner's
// group the group gets no rights, without the access control list the owning group has its own
// rights, not the list's mask; each such loss is in `hinweise`.
//
// `vorDemUmbenennen` runs just before the rename and may refuse by throwing. On failure throws
// (std::system_error for the system's refusal) and `ziel` is as it was. `unbenannt` false keeps
// to the named form (the form of file systems without unnamed files).
Ersetzt DateiErsetzen(const std::filesystem::path& ziel, const std::string& inhalt, bool unbenannt = true,
                      const std::function<void()>& vorDemUmbenennen = {});

// The temporary files of DateiErsetzen for the file NAME in a folder that takes names of up to
// `laengste` bytes: ".NAME.tmpXXXXXX" (X a letter or digit), or its cut form for a long NAME.
bool IstZwischendateiVon(const std::string& dateiname, const std::string& ziel, std::size_t laengste = 255);

}  // namespace flavo::word::detail

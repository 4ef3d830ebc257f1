#pragma once
// Replacing a file on disk through a temporary file beside it, so that a reader, a crash or a
// kill at any moment finds the old file or the new one whole, and no temporary file outlives the
// save that made it (or, where one does, the next save of the same file removes it).
#include <filesystem>
#include <string>

namespace flavo::word::detail {

// Writes `inhalt` to `ziel`: a temporary file in the same folder, flushed, then renamed over
// `ziel` (whose permissions, group and owner it takes as far as the user may set them; a new file
// gets 0666 less the umask). `ziel` names the file itself, not a link to it. Where the file system
// has unnamed temporary files, the data is written to one and it gets a name only just before the
// rename; elsewhere it is named ".NAME.tmpXXXXXX" from the start. Either way it is locked while
// the save runs, and every save first removes the unlocked files of that pattern beside `ziel`:
// those a killed save left. On failure throws std::system_error and `ziel` is as it was.
// `unbenannt` false keeps to the named form (the form of file systems without unnamed files).
void DateiErsetzen(const std::filesystem::path& ziel, const std::string& inhalt, bool unbenannt = true);

// ".NAME.tmpXXXXXX" (X a letter or digit) for the file NAME: a temporary file of DateiErsetzen.
bool IstZwischendateiVon(const std::string& dateiname, const std::string& ziel);

}  // namespace flavo::word::detail

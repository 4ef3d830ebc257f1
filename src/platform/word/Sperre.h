#pragma once
// The lock of a document for editing, as office programs lock a document: LibreOffice's lock
// file ".~lock.NAME#" beside the real file (after its links), one line of five comma-separated
// fields ending in ';', with ',' ';' and '\' escaped by '\'. This layer holds an operating-system
// lock (flock) on its own lock file for as long as the document is open, so that a lock file of
// this layer without one is known to be left over by a process that ended.
//
// Taken over is only a lock file that reads as this layer's own (this user, this machine, this
// layer's user folder) and that no process holds. Anything else that stands there is respected
// and refuses the open for editing, naming the lock file and what it says: another process of
// this layer, another user's or another machine's lock, LibreOffice's (also of this user: it
// holds no operating-system lock, so a running LibreOffice cannot be told from a crashed one),
// and a file that is no lock entry at all (empty, cut short, a field too many). A read-only open
// takes no lock and is never refused.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runtime/Datei.h"

namespace flavo::word::detail {

// One entry of a lock file: the office user's name, the system user, the machine, the time the
// document was opened ("TT.MM.JJJJ hh:mm") and the URL of the program's user folder.
struct SperrEintrag {
    std::string name, benutzer, rechner, zeit, profil;
};
std::string SperrText(const SperrEintrag& e);  // comma-separated, escaped, ending in ';'
std::optional<SperrEintrag> SperrLesen(const std::string& text);
// ".~lock.NAME#" beside the file (after its links) that `dokument` names.
std::filesystem::path SperrDatei(const std::filesystem::path& dokument);

// The lock of one open document. Removed with the last holder. The documents of one process
// share the lock of a file, whatever path they named it by (their saves are kept apart by the
// state of the file).
class Sperre {
public:
    // Takes the lock of `dokument` for the office user `name`, or refuses (75) as the header says.
    // Also refused when the lock file's name is longer than the folder takes. Nothing when the
    // folder takes no lock file (read-only or not the user's to write): the save finds out why.
    static std::shared_ptr<Sperre> Nehmen(const std::filesystem::path& dokument, const std::string& name);
    ~Sperre();
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;
    const std::filesystem::path& Datei() const { return datei_; }

private:
    Sperre(std::filesystem::path datei, flavo::Datei fd);
    std::filesystem::path datei_;
    flavo::Datei fd_;
    pid_t prozess_;  // a child made by fork that ends does not remove its parent's lock file
};

}  // namespace flavo::word::detail

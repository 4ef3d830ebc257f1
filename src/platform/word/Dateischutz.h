#pragma once
// What guards a document file as a word processor guards it: the lock other office programs see
// (LibreOffice's lock file beside the document), the state of the file at open and save (so that
// a save never overwrites what another program wrote since), the target of a symbolic link, and
// the German texts of file-access errors.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace flavo::word::detail {

// The file-access error (75) for `p`, with the absolute path and a German text for the cause.
[[noreturn]] void ZugriffsFehler(const std::filesystem::path& p, int fehler);
[[noreturn]] void ZugriffsFehler(const std::filesystem::path& p, const std::string& text);
std::string ZugriffsText(int fehler);

// The file a path names once its symbolic links are followed (the path itself when it is none,
// or when a link leads nowhere).
std::filesystem::path LinkZiel(const std::filesystem::path& p);

// What identifies the content of a file on disk: it changes whenever another program writes it.
struct Dateistand {
    dev_t geraet = 0;
    ino_t knoten = 0;
    off_t groesse = 0;
    std::timespec geaendert{};
    bool operator==(const Dateistand&) const;
};
std::optional<Dateistand> StandVon(const std::filesystem::path& p);  // nothing when there is no file
// Why the user may not write the existing file p (no write bit at all, no permission, a
// read-only file system); nothing when they may.
std::optional<std::string> NichtBeschreibbar(const std::filesystem::path& p);

// One entry of a lock file: the office user's name, the system user, the machine, the time the
// document was opened ("TT.MM.JJJJ hh:mm") and the URL of the program's user folder.
struct SperrEintrag {
    std::string name, benutzer, rechner, zeit, profil;
};
std::string SperrText(const SperrEintrag& e);  // comma-separated, escaped, ending in ';'
std::optional<SperrEintrag> SperrLesen(const std::string& text);
// ".~lock.NAME#" beside the file (after its links) that `dokument` names.
std::filesystem::path SperrDatei(const std::filesystem::path& dokument);

// The lock of one document for editing: its lock file, held with an operating-system lock for as
// long as the document is open, so that a lock file without one is known to be left over by a
// process that ended. Removed with the last holder. The documents of one process share the lock
// of a file (their saves are kept apart by the state of the file).
class Sperre {
public:
    // Takes the lock of `dokument` for the office user `name`. A lock held by another process, or
    // written by another program, user or machine, refuses it (75, naming who holds it since when);
    // a lock file this layer left on this machine that nobody holds any more is taken over.
    // Nothing when the folder takes no lock file (read-only or not the user's to write).
    static std::shared_ptr<Sperre> Nehmen(const std::filesystem::path& dokument, const std::string& name);
    ~Sperre();
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;
    const std::filesystem::path& Datei() const { return datei_; }

private:
    Sperre(std::filesystem::path datei, int fd);
    std::filesystem::path datei_;
    int fd_ = -1;
    pid_t prozess_;  // a child made by fork that ends does not remove its parent's lock file
};

}  // namespace flavo::word::detail

/*
 * Builds the file-access error of the document layer. ZugriffsText maps errno values to German
 * reasons, grouping related codes under one text and falling back to a text that gives the raw
 * number. ZugriffsFehler throws Laufzeitfehler PfadZugriff with the absolute path and the reason.
 */
#include "platform/word/Zugriffsfehler.h"

#include <cerrno>

#include "runtime/Laufzeitfehler.h"

namespace fs = std::filesystem;

namespace flavo::word::detail {

std::string ZugriffsText(int fehler) {
    switch (fehler) {
        case ENOSPC:
        case EDQUOT:
            return "Auf dem Datenträger ist nicht genug Platz frei.";
        case EACCES:
        case EPERM:
            return "Sie haben keine Berechtigung, diese Datei oder diesen Ordner zu schreiben.";
        case ENOENT:
        case ENOTDIR:
            return "Der Ordner oder die Datei existiert nicht.";
        case EROFS:
            return "Das Dateisystem ist schreibgeschützt.";
        case EFBIG:
            return "Die Datei ist für das Dateisystem zu groß.";
        case EIO:
            return "Der Datenträger meldet einen Ein-/Ausgabefehler.";
        case EISDIR:
            return "Der Pfad ist ein Ordner.";
        case ELOOP:
            return "Der Pfad enthält zu viele symbolische Verknüpfungen.";
        case ENAMETOOLONG:
            return "Der Pfad ist zu lang.";
        case EMFILE:
        case ENFILE:
            return "Es sind zu viele Dateien geöffnet.";
        default:
            return "Das Betriebssystem meldet den Fehler Nr. " + std::to_string(fehler) + ".";
    }
}

void ZugriffsFehler(const fs::path& p, const std::string& text) {
    std::error_code ec;
    fs::path voll = fs::absolute(p, ec);
    // If the path cannot be made absolute, the path as given appears in the message instead.
    throw Laufzeitfehler(flavo::fehler::PfadZugriff, "Pfad-/Dateizugriffsfehler: " + (ec ? p : voll).string() + ": " + text);
}

void ZugriffsFehler(const fs::path& p, int fehler) { ZugriffsFehler(p, ZugriffsText(fehler)); }

}  // namespace flavo::word::detail

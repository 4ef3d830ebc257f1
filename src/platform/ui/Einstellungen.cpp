/*
 * Keeps per-application settings, each application in its own INI file read and written through
 * QSettings. Every call opens the file afresh, addresses the value as "section/key" and, when
 * writing, creates the folder and syncs at once, so no state is held between calls except the
 * optional folder override.
 */
#include "platform/ui/Einstellungen.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace flavo::ui {

namespace {
// The folder override; an empty path means the XDG folder is used.
std::filesystem::path& Ordner() {
    static std::filesystem::path o;
    return o;
}

// E.g. section "Fenster/Haupt" and key "Pos" give "Fenster_Haupt/Pos". An empty key gives the
// section alone, which lets DeleteSetting remove the whole group.
QString Schlüsselpfad(const std::string& abschnitt, const std::string& schlüssel) {
    // The store's own separators must not split a name the caller sees as one.
    auto sauber = [](const std::string& s) { return QString::fromStdString(s).replace(u'/', u'_').replace(u'\\', u'_'); };
    return schlüssel.empty() ? sauber(abschnitt) : sauber(abschnitt) + u'/' + sauber(schlüssel);
}
}  // namespace

std::filesystem::path EinstellungsDatei(const std::string& Anwendung) {
    std::filesystem::path basis = Ordner();
    if (basis.empty()) {
        const QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        basis = std::filesystem::path(xdg.toStdString()) / "Flavo";
    }
    return basis / (Anwendung + ".ini");
}

void SetzeEinstellungsOrdner(const std::filesystem::path& ordner) { Ordner() = ordner; }

std::string GetSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel,
                       const std::string& Standard) {
    QSettings s(QString::fromStdString(EinstellungsDatei(Anwendung).string()), QSettings::IniFormat);
    const QVariant v = s.value(Schlüsselpfad(Abschnitt, Schlüssel));
    // An invalid QVariant means the key is absent from the file, or the file itself is.
    if (!v.isValid()) return Standard;
    // A value with commas written by hand reads as a list; it is one text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',').toStdString();
    return v.toString().toStdString();
}

void SaveSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel,
                 const std::string& Wert) {
    const std::filesystem::path datei = EinstellungsDatei(Anwendung);
    std::error_code fehler;
    // The error_code overload puts a failure into fehler instead of throwing.
    std::filesystem::create_directories(datei.parent_path(), fehler);
    QSettings s(QString::fromStdString(datei.string()), QSettings::IniFormat);
    s.setValue(Schlüsselpfad(Abschnitt, Schlüssel), QString::fromStdString(Wert));
    s.sync();
}

void DeleteSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel) {
    QSettings s(QString::fromStdString(EinstellungsDatei(Anwendung).string()), QSettings::IniFormat);
    s.remove(Schlüsselpfad(Abschnitt, Schlüssel));
    s.sync();
}

}  // namespace flavo::ui

#pragma once
// The per-user settings store: values by application, section and key. Each application is an
// INI file in the user's XDG configuration folder ($XDG_CONFIG_HOME or ~/.config, below
// "Flavo/"), written at once, so the values outlast the process.
#include <filesystem>
#include <string>

namespace flavo::ui {

// The stored value, or `Standard` when nothing is stored.
std::string GetSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel,
                       const std::string& Standard = "");
void SaveSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel,
                 const std::string& Wert);
// Removes a key (or, with an empty key, the whole section).
void DeleteSetting(const std::string& Anwendung, const std::string& Abschnitt, const std::string& Schlüssel = "");

// Tests: keeps the store in another folder; an empty path restores the XDG folder.
void SetzeEinstellungsOrdner(const std::filesystem::path& ordner);
std::filesystem::path EinstellungsDatei(const std::string& Anwendung);

}  // namespace flavo::ui

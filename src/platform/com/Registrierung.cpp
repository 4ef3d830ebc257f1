/*
 * Keeps the per-user class registry as an INI file, held in memory as an ordered list of sections,
 * each with an ordered list of key/value pairs. Registering, unregistering and looking up each
 * read the whole file with Lesen. The calls that change it then write it back whole with
 * Schreiben, and nothing is kept between calls. Section names are compared ignoring ASCII case, so
 * lookups by ProgID or CLSID text ignore letter case.
 */
#include "platform/com/Registrierung.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "runtime/Laufzeitfehler.h"

namespace flavo::com {

namespace {

// Sections in file order, each with its keys in order.
struct Abschnitt {
    std::string name;
    std::vector<std::pair<std::string, std::string>> werte;
    // Returns the first value of the key, compared exactly. An absent key gives an empty string,
    // the same as a key written with no value.
    std::string Wert(const std::string& schluessel) const {
        for (const auto& [k, v] : werte)
            if (k == schluessel) return v;
        return {};
    }
};
using Ini = std::vector<Abschnitt>;

std::string Klein(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A missing or unreadable file gives an empty list, so the first registration starts from nothing.
// Keys and values keep their blanks. A key line before any section header is dropped, and a line
// without '=' is ignored.
Ini Lesen(const std::filesystem::path& datei) {
    Ini ini;
    std::ifstream in(datei);
    std::string zeile;
    while (std::getline(in, zeile)) {
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        if (zeile.empty() || zeile[0] == ';' || zeile[0] == '#') continue;
        if (zeile.front() == '[' && zeile.back() == ']') {
            ini.push_back({zeile.substr(1, zeile.size() - 2), {}});
        } else if (auto p = zeile.find('='); p != std::string::npos && !ini.empty()) {
            ini.back().werte.emplace_back(zeile.substr(0, p), zeile.substr(p + 1));
        }
    }
    return ini;
}

void Schreiben(const std::filesystem::path& datei, const Ini& ini) {
    std::ostringstream s;
    s << "; Per-user registry of in-process servers. Written by DllRegisterServer.\n";
    for (const auto& a : ini) {
        s << "[" << a.name << "]\n";
        for (const auto& [k, v] : a.werte) s << k << "=" << v << "\n";
    }
    std::error_code ec;
    // A failure to create the directory is not reported here. It shows up as the stream failing
    // below and ends in the same error.
    std::filesystem::create_directories(datei.parent_path(), ec);
    auto temp = datei;
    // The process id in the name keeps two processes registering at once from writing into the
    // same temporary file. The rename then replaces the target in one step.
    temp += ".tmp" + std::to_string(::getpid());
    bool gut = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << s.str();
        out.flush();
        gut = static_cast<bool>(out);
    }
    if (gut) {
        std::filesystem::rename(temp, datei, ec);
        gut = !ec;
    }
    // On any failure the temporary file is removed and the registry file stays as it was.
    if (!gut) {
        std::filesystem::remove(temp, ec);
        throw Laufzeitfehler(fehler::PfadZugriff, Laufzeitfehler::StandardText(fehler::PfadZugriff) + ": " + datei.string());
    }
}

void Entfernen(Ini& ini, const std::string& name) {
    std::erase_if(ini, [&](const Abschnitt& a) { return Klein(a.name) == Klein(name); });
}

const Abschnitt* Finden(const Ini& ini, const std::string& name) {
    for (const auto& a : ini)
        if (Klein(a.name) == Klein(name)) return &a;
    return nullptr;
}

// Removes the class's sections and every ProgID pointing at it.
void KlasseEntfernen(Ini& ini, const GUID& clsid) {
    const std::string text = clsid.Text();
    // The type library has to be looked up before the CLSID section goes, because its GUID is
    // known only from that section.
    if (const Abschnitt* a = Finden(ini, "CLSID\\" + text)) {
        std::string typeLib = a->Wert("TypeLib");
        if (!typeLib.empty()) Entfernen(ini, "TypeLib\\" + typeLib);
    }
    Entfernen(ini, "CLSID\\" + text);
    // ProgID sections are matched by their CLSID value, so a ProgID under any name that still
    // names this class is removed too.
    std::erase_if(ini, [&](const Abschnitt& a) {
        return Klein(a.name).rfind("progid\\", 0) == 0 && Klein(a.Wert("CLSID")) == Klein(text);
    });
}

}  // namespace

// Example: with XDG_CONFIG_HOME unset and HOME=/h, this gives /h/.config/flavo/registry.ini. With
// neither variable set, the path is relative to the working directory.
std::filesystem::path RegistryDatei() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path basis;
    if (xdg && *xdg) {
        basis = xdg;
    } else {
        const char* home = std::getenv("HOME");
        basis = std::filesystem::path(home && *home ? home : ".") / ".config";
    }
    return basis / "flavo" / "registry.ini";
}

void KlasseRegistrieren(const Klasseneintrag& e) {
    const auto datei = RegistryDatei();
    Ini ini = Lesen(datei);
    // Clearing old entries first makes a second registration replace the first instead of
    // duplicating it. Removing the ProgID section also takes that ProgID away from any other class
    // it pointed at.
    KlasseEntfernen(ini, e.Clsid);
    Entfernen(ini, "ProgID\\" + e.ProgId);
    const std::string clsid = e.Clsid.Text();
    const std::string typeLib = e.TypeLib.Text();
    ini.push_back({"CLSID\\" + clsid,
                   {{"Name", e.Name}, {"ProgID", e.ProgId}, {"InprocServer32", e.Bibliothek.string()}, {"TypeLib", typeLib}}});
    ini.push_back({"ProgID\\" + e.ProgId, {{"CLSID", clsid}}});
    ini.push_back({"TypeLib\\" + typeLib,
                   {{"Name", e.TypeLibName}, {"Version", e.TypeLibVersion}, {"Path", e.Bibliothek.string()}}});
    Schreiben(datei, ini);
}

void KlasseAbmelden(const GUID& clsid) {
    const auto datei = RegistryDatei();
    std::error_code ec;
    // A missing file stays missing instead of being created empty. An error while checking counts
    // as missing.
    if (!std::filesystem::exists(datei, ec)) return;
    Ini ini = Lesen(datei);
    KlasseEntfernen(ini, clsid);
    Schreiben(datei, ini);
}

std::optional<Klasseneintrag> KlasseSuchen(const std::string& progIdOderClsid) {
    Ini ini = Lesen(RegistryDatei());
    GUID clsid;
    // Text that parses as a GUID is taken as a CLSID. Anything else is looked up as a ProgID,
    // whose section must hold a parsable CLSID.
    if (!GUID::Lesen(progIdOderClsid, clsid)) {
        const Abschnitt* p = Finden(ini, "ProgID\\" + progIdOderClsid);
        if (!p || !GUID::Lesen(p->Wert("CLSID"), clsid)) return std::nullopt;
    }
    const Abschnitt* k = Finden(ini, "CLSID\\" + clsid.Text());
    // A class without a library path counts as not registered.
    if (!k || k->Wert("InprocServer32").empty()) return std::nullopt;
    Klasseneintrag e;
    e.Clsid = clsid;
    e.Name = k->Wert("Name");
    e.ProgId = k->Wert("ProgID");
    e.Bibliothek = k->Wert("InprocServer32");
    // Without a matching TypeLib section, the name stays empty and the version stays "1.0".
    GUID::Lesen(k->Wert("TypeLib"), e.TypeLib);
    if (const Abschnitt* t = Finden(ini, "TypeLib\\" + e.TypeLib.Text())) {
        e.TypeLibName = t->Wert("Name");
        e.TypeLibVersion = t->Wert("Version");
    }
    return e;
}

}  // namespace flavo::com

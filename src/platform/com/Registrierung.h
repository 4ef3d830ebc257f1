#pragma once
// The per-user registry of in-process servers: which library serves a class, under which ProgID,
// with which type library. One INI file, $XDG_CONFIG_HOME/flavo/registry.ini (~/.config when the
// variable is unset or empty); written whole to a temporary file and renamed, so a reader never
// sees half of it.
//
//   [CLSID\{ADE2ECAB-...}]
//   Name=Flavo
//   ProgID=flavo_hx_02.Flavo
//   InprocServer32=/…/libflavo_hx_02.so
//   TypeLib={5CA2B280-...}
//   [ProgID\flavo_hx_02.Flavo]
//   CLSID={ADE2ECAB-...}
//   [TypeLib\{5CA2B280-...}]
//   Name=flavo_hx_02
//   Version=1.0
//   Path=/…/libflavo_hx_02.so
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/Com.h"

namespace flavo::com {

struct Klasseneintrag {
    GUID Clsid;
    std::string ProgId;
    std::string Name;
    std::filesystem::path Bibliothek;
    GUID TypeLib;
    std::string TypeLibName;
    std::string TypeLibVersion = "1.0";
};

std::filesystem::path RegistryDatei();

// Enters the class (replacing an entry of the same CLSID or ProgID). Raises 75 when the file
// cannot be written; the file on disk is then unchanged.
void KlasseRegistrieren(const Klasseneintrag& eintrag);
// Removes the class, its ProgID and its type library; a class not entered is no failure.
void KlasseAbmelden(const GUID& clsid);
// The class entered under that ProgID (case-insensitive) or CLSID text ("{...}").
std::optional<Klasseneintrag> KlasseSuchen(const std::string& progIdOderClsid);

}  // namespace flavo::com

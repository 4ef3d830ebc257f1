#pragma once
// The component loaded as a host loads it, and a scratch database with the example schema.
#include <filesystem>
#include <string>

#include "platform/com/Client.h"
#include "platform/dao/Dao.h"
#include "runtime/Variant.h"

namespace flavo::test {

// Points the per-user registry at a folder of the test run, loads the component library,
// registers it (DllRegisterServer) and returns its handle.
void* KomponenteRegistriert();
// The component's entry point of that name.
void* Einsprung(const char* name);

// A new Flavo through the registry, as a host creates it.
com::Objekt NeuesFlavo();

// A fresh database file with the example schema (no rows) in the test's scratch folder.
std::filesystem::path LeereDatenbank();

// The blocks of the log in `datei` (each block's text up to its empty line).
std::vector<std::string> Blöcke(const std::filesystem::path& datei);

}  // namespace flavo::test

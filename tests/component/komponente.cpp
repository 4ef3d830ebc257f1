/*
 * Loads the component library once per test process and registers it in a private per-user
 * registry. On top of that it offers entry-point lookup, creation by ProgID, a scratch database
 * with the example schema, and a splitter for the blocks of the log. Every helper that needs the
 * component goes through KomponenteRegistriert, whose static initialiser does the setup only once.
 */
#include "komponente.h"

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/com/Server.h"
#include "testsupport.h"

namespace flavo::test {

void* KomponenteRegistriert() {
    static void* h = [] {
        // A registry of this process's own: the test programs run side by side, and one that
        // unregisters the class must not take it from another.
        static const auto ordner = BuildDir() / "scratch" / "component-registry" / std::to_string(::getpid());
        std::filesystem::create_directories(ordner);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ordner, ec);
        });
        // This is set before dlopen and DllRegisterServer, so the registration writes under the
        // private folder.
        setenv("XDG_CONFIG_HOME", ordner.c_str(), 1);
        // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here instead of
        // in the middle of a test.
        void* handle = dlopen(FLAVO_KOMPONENTE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) ADD_FAILURE() << dlerror();
        auto reg = reinterpret_cast<com::DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
        EXPECT_EQ(reg(), S_OK);
        return handle;
    }();
    return h;
}

void* Einsprung(const char* name) { return dlsym(KomponenteRegistriert(), name); }

com::Objekt NeuesFlavo() {
    KomponenteRegistriert();
    return com::Objekt(com::CreateObject("flavo_hx_02.Flavo"));
}

std::filesystem::path LeereDatenbank() {
    auto p = Scratch() / "Rechnung.sqlite";
    // An empty file is created first so that OpenDatabase has a file to open; the schema is then
    // run against it.
    std::ofstream(p).close();
    auto db = dao::DBEngine::Instance().Workspaces(0)->OpenDatabase(p.string());
    db->Execute(DateiLesen(SourceDir() / "examples" / "datenbank" / "schema.sql"));
    return p;
}

std::vector<std::string> Blöcke(const std::filesystem::path& datei) {
    std::vector<std::string> r;
    std::string text = DateiLesen(datei);
    size_t pos = 0;
    while (pos < text.size()) {
        // A block ends in an empty line, which is CR LF CR LF, and pos skips those four bytes.
        // "a\r\n\r\nb\r\n\r\n" gives "a" and "b".
        size_t ende = text.find("\r\n\r\n", pos);
        if (ende == std::string::npos) ende = text.size();
        r.push_back(text.substr(pos, ende - pos));
        pos = ende + 4;
    }
    return r;
}

}  // namespace flavo::test

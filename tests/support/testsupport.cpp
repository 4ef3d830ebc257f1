/*
 * Finds the fixture, build and source folders, makes a fresh scratch folder for each test, and
 * sets the runtime locale. Both scratch helpers name their folder after the running gtest suite
 * and test. ScratchFuerAndere records its temporary folders in a static Weg, whose destructor
 * removes them at exit. It removes them only in the process that created Weg, so a forked child
 * that exits leaves them in place.
 */
#include "testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>
#include <fstream>
#include <sstream>

#include "runtime/Gebietsschema.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::test {

std::filesystem::path Fixtures() {
    const char* ort = std::getenv("FLAVO_FIXTURES");
    // An empty FLAVO_FIXTURES counts as unset, and the built-in folder is used.
    return (ort && *ort) ? std::filesystem::path(ort) : std::filesystem::path(FLAVO_FIXTURES_DIR);
}

std::string FixturesFehlen() {
    std::error_code ec;
    auto p = Fixtures();
    // The error_code overload turns a missing or unreadable path into "not a folder" instead of an
    // exception.
    if (std::filesystem::is_directory(p, ec)) return {};
    return "the fixtures made by other programs are not at " + p.string() +
           " (set FLAVO_FIXTURES to their folder; by default they are ../shared/fixtures beside the checkout)";
}

bool ImCI() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}
std::filesystem::path BuildDir() { return FLAVO_BUILD_DIR; }
std::filesystem::path SourceDir() { return FLAVO_SOURCE_DIR; }

std::filesystem::path Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "ohne-test";
    // Parameterized test names contain '/', which would otherwise create nested folders.
    for (char& c : name)
        if (c == '/' ) c = '_';
    auto p = BuildDir() / "scratch" / name;
    // Leftovers from an earlier run of the same test are removed first, so the folder starts
    // empty.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

namespace {
// The folders ScratchFuerAndere made, removed by the process that made them (not by a child that
// ends), also after a failed test.
struct Weg {
    pid_t prozess = ::getpid();
    std::vector<std::filesystem::path> ordner;
    ~Weg() {
        std::error_code ec;
        // Only the creating process deletes: a forked child inherits this static and runs its
        // destructor on exit too.
        if (::getpid() == prozess)
            for (const auto& o : ordner) std::filesystem::remove_all(o, ec);
    }
};
Weg& Aufraeumen() {
    static Weg w;
    return w;
}
}  // namespace

std::filesystem::path ScratchFuerAndere() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "ohne-test";
    for (char& c : name)
        if (c == '/') c = '_';
    std::string muster = (std::filesystem::temp_directory_path() / ("flavo-" + name + "-XXXXXX")).string();
    // mkdtemp replaces the six X's with a unique suffix and creates the folder readable only by
    // its owner.
    if (!::mkdtemp(muster.data())) throw std::runtime_error("no temporary folder: " + muster);
    std::filesystem::path p = muster;
    // Widened to 0755 so that another user can enter the folder and read from it.
    std::filesystem::permissions(p, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
    Aufraeumen().ordner.push_back(p);
    return p;
}

void Deutsch() { Gebietsschema::Setze(Gebietsschema::Deutsch()); }
void Englisch() { Gebietsschema::Setze(Gebietsschema::Englisch()); }

std::string DateiLesen(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only Laufzeitfehler is caught; any other exception reaches the caller.
int32_t Fehlernummer(const std::function<void()>& schritt) {
    try {
        schritt();
    } catch (const Laufzeitfehler& e) {
        return e.Nummer();
    }
    return 0;
}

}  // namespace flavo::test

#pragma once
// What every test program shares: the fixture folders, a scratch folder per test, a fixed locale.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace flavo::test {

// The documents and workbooks made by other programs: $FLAVO_FIXTURES, else ../shared/fixtures of
// the checkout. They are not part of the repository; a test that reads them starts with
// FLAVO_BRAUCHT_FIXTURES().
std::filesystem::path Fixtures();
// Empty when Fixtures() is a folder; otherwise the one message saying where they were looked for.
std::string FixturesFehlen();
// CI=true: a run that must not skip anything.
bool ImCI();
// The build folder, where tests write PNGs and other files for a person to look at.
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();
// A fresh empty folder for the running test, below the build folder.
std::filesystem::path Scratch();
// A fresh empty folder for a test that works as another user: below the system's temporary
// folder, which every user may enter, since the build folder may lie in one only its owner may
// (a home folder, a private temporary folder). Removed when the test program ends.
std::filesystem::path ScratchFuerAndere();

// Sets the runtime's user locale for the rest of the test program.
void Deutsch();
void Englisch();

std::string DateiLesen(const std::filesystem::path& p);

// The number of the Laufzeitfehler `schritt` raises; 0 when it raises none.
int32_t Fehlernummer(const std::function<void()>& schritt);

}  // namespace flavo::test

// Skips the running test when the fixtures are missing; under CI it fails instead, so that a CI
// run never passes without them. Returns from the test body, as GTEST_SKIP does.
#define FLAVO_BRAUCHT_FIXTURES()                                                     \
    do {                                                                             \
        const std::string flavo_fehlt_ = ::flavo::test::FixturesFehlen();            \
        if (!flavo_fehlt_.empty()) {                                                 \
            if (::flavo::test::ImCI()) GTEST_FAIL() << flavo_fehlt_ << " (CI=true)"; \
            GTEST_SKIP() << flavo_fehlt_;                                            \
        }                                                                            \
    } while (0)

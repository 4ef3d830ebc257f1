#pragma once
// What every test program shares: the fixture folders, a scratch folder per test, a fixed locale.
#include <filesystem>
#include <string>

namespace flavo::test {

// ../shared/fixtures of the checkout (documents and workbooks made by other programs).
std::filesystem::path Fixtures();
// The build folder, where tests write PNGs and other files for a person to look at.
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();
// A fresh empty folder for the running test, below the build folder.
std::filesystem::path Scratch();

// Sets the runtime's user locale for the rest of the test program.
void Deutsch();
void Englisch();

std::string DateiLesen(const std::filesystem::path& p);

}  // namespace flavo::test

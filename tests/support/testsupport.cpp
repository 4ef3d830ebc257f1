#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/Gebietsschema.h"

namespace flavo::test {

std::filesystem::path Fixtures() { return std::filesystem::path(FLAVO_SHARED_DIR) / "fixtures"; }
std::filesystem::path BuildDir() { return FLAVO_BUILD_DIR; }
std::filesystem::path SourceDir() { return FLAVO_SOURCE_DIR; }

std::filesystem::path Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "ohne-test";
    for (char& c : name)
        if (c == '/' ) c = '_';
    auto p = BuildDir() / "scratch" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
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

}  // namespace flavo::test

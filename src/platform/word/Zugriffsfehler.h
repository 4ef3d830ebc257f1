#pragma once
// The file-access error (75) of the document layer: the absolute path of the file and, in
// German, why the operating system refused it.
#include <filesystem>
#include <string>

namespace flavo::word::detail {

[[noreturn]] void ZugriffsFehler(const std::filesystem::path& p, int fehler);
[[noreturn]] void ZugriffsFehler(const std::filesystem::path& p, const std::string& text);
// The German text for an errno value.
std::string ZugriffsText(int fehler);

}  // namespace flavo::word::detail

// Runs a fuzz harness once over every file given, and every file of every folder given, in name
// order. Stands in for libFuzzer where the build has none (g++), so the kept corpus is replayed
// by every build. Options (arguments starting with '-') are libFuzzer's and are ignored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Einmal(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  // An empty input gets a real (one-past) pointer too, as libFuzzer gives.
  LLVMFuzzerTestOneInput(data.empty() ? reinterpret_cast<const std::uint8_t*>("") : data.data(),
                         data.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t n = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.empty() && arg[0] == '-') continue;
    std::filesystem::path p(arg);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) { Einmal(f); ++n; }
    } else if (std::filesystem::is_regular_file(p)) {
      Einmal(p);
      ++n;
    } else {
      std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", arg.c_str());
      return 2;
    }
  }
  std::printf("replay: %zu inputs, no failure\n", n);
  return 0;
}

// Writes the fuzz target's seed corpus into the folder it is given: a
// sample of the system's zone files, each as the file that TZ names, and
// each rule of the test table with no file behind it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/zone/zone_rules.h"

namespace {

// Flags: seekable; then an instant in 2066, past every file's transitions.
std::string header() {
  std::string bytes(1, '\x01');
  const std::int64_t instant = 3'000'000'000;
  char raw[sizeof instant];
  std::memcpy(raw, &instant, sizeof instant);
  bytes.append(raw, sizeof raw);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]));
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int count = 0;
  const auto seed = [&](const std::string& bytes) {
    std::ofstream(folder / ("seed-" + std::to_string(++count)),
                  std::ios::binary)
        << bytes;
  };
  int k = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator("/usr/share/zoneinfo")) {
    if (entry.is_regular_file() && k++ % 25 == 0) {
      std::ifstream in(entry.path(), std::ios::binary);
      seed(header() + "Zone" + '\0' + '\0' +
           std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  for (const std::string& rule : zone_rules()) {
    seed(header() + rule + '\0' + '\0');
  }
  std::printf("%d seeds in %s\n", count, folder.c_str());
  return 0;
}

// Writes the fuzz target's seed corpus into the folder it is given: each
// rule of the test table given whole as TZ, two zone files whose leap
// seconds insert none, then inputs of pseudo-random choices, the same each
// run, that the target makes into zone files, posixrules files and values
// from its grammar.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/zone/zone_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]));
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int count = 0;
  bool written = true;
  const auto seed = [&](const std::string& bytes) {
    std::ofstream out(folder / ("seed-" + std::to_string(++count)),
                      std::ios::binary);
    out << bytes;
    written = written && out.flush();
  };
  std::uint64_t state = 0x2545f4914f6cdd1dULL;
  const auto random_bytes = [&](std::size_t length) {
    std::string bytes;
    for (std::size_t k = 0; k < length; ++k) {
      state ^= state << 13U;
      state ^= state >> 7U;
      state ^= state << 17U;
      bytes += static_cast<char>(state & 0xffU);
    }
    return bytes;
  };
  // A first choice of zero takes TZ whole, up to a zero byte.
  for (const std::string& rule : zone_rules()) {
    std::string bytes(1, '\0');
    bytes.append(rule, 0, 300).append(1, '\0').append(random_bytes(48));
    seed(bytes);
  }
  // Choices, in the order the target takes them, that make a version 4 zone
  // file of UTC alone, named by TZ in a TZDIR without posixrules, with leap
  // second records half a year apart after 1000000000: corrections of 1 and
  // then 1 again, or a single one of 0. The target compares the reader with
  // glibc at each record's instant, where neither inserts a second.
  const std::string zone_named = {5, 0, 0, 1, 1, 0, 2, 5, 0, 1,
                                  0, 0, 1, 1, 1, 7, 0, 4, 0, 0};
  const std::string rest = {1, 1, 1, 1, 0, 1, 10, 0};
  seed(zone_named + std::string{1, 7, 0, 4, 1, 0, 2, 1, 0, 1} + rest);
  seed(zone_named + std::string{0, 7, 0, 4, 1, 0, 1} + rest);
  for (int k = 0; k < 400; ++k) {
    seed(random_bytes(16 + static_cast<std::size_t>(k % 20) * 16));
  }
  if (!written) {
    static_cast<void>(std::fprintf(stderr, "cannot write the seeds\n"));
    return 1;
  }
  std::printf("%d seeds in %s\n", count, folder.c_str());
  return 0;
}

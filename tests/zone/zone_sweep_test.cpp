// The zone reader against glibc, in this process: every zone file of the
// system, and a table of rules, at every transition the files list, a
// second either side, and across the years that only a footer rule covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/zone/glibc_zone.h"
#include "tests/zone/zone_rules.h"

namespace {

const std::filesystem::path zoneinfo = "/usr/share/zoneinfo";

// 1890-01-01 and 2110-01-01, UTC: past both ends of the files' 64-bit data.
const std::time_t sweep_start = -2524521600;
const std::time_t sweep_end = 4417977600;
const std::time_t week = std::time_t{7} * 86400;
const std::time_t month = (std::time_t{30} * 24 + 3) * 3600 + 7;

std::vector<std::string> zone_file_names() {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(zoneinfo)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string magic(4, '\0');
    if (in.read(magic.data(), 4) && magic == "TZif") {
      names.push_back(entry.path().lexically_relative(zoneinfo).string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The transition times that a zone file lists in its 64-bit data (or its
// 32-bit data, for a version 1 file).
std::vector<std::time_t> listed_transitions(const std::string& bytes) {
  const auto be = [&](std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int k = 0; k < width; ++k) {
      value = value << 8U | static_cast<unsigned char>(
                                bytes[at + static_cast<std::size_t>(k)]);
    }
    return width == 4
               ? static_cast<std::int64_t>(static_cast<std::int32_t>(value))
               : static_cast<std::int64_t>(value);
  };
  std::vector<std::time_t> times;
  if (bytes.size() < 44) {
    return times;
  }
  std::size_t at = 0;
  int width = 4;
  if (bytes[4] != '\0') {
    const auto count = [&](int k) {
      return static_cast<std::size_t>(
          be(20 + 4 * static_cast<std::size_t>(k), 4));
    };
    at = 44 + count(3) * 5 + count(4) * 6 + count(5) + count(2) * 8 + count(1) +
         count(0);
    width = 8;
  }
  if (at + 44 > bytes.size()) {
    return times;
  }
  const std::size_t transitions = static_cast<std::size_t>(be(at + 32, 4));
  for (std::size_t k = 0; k < transitions; ++k) {
    const std::size_t place = at + 44 + k * static_cast<std::size_t>(width);
    if (place + static_cast<std::size_t>(width) > bytes.size()) {
      break;
    }
    times.push_back(be(place, width));
  }
  return times;
}

struct Sweep {
  long compared = 0;
  long differ = 0;
  std::string report;
};

// Compares the case at each instant given and a second either side, at
// monthly steps across the sweep, and a second either side of every change
// of offset that glibc shows after the last instant given (the footer's).
void compare(const ZoneCase& setting, const std::vector<std::time_t>& listed,
             DiskFiles& files, Sweep& sweep) {
  glibc_select(setting);
  const zone::Zone zone = reader_zone(setting, files);
  std::vector<std::time_t> instants;
  for (const std::time_t t : listed) {
    instants.insert(instants.end(), {t - 1, t, t + 1});
  }
  const std::time_t footer_from =
      listed.empty() ? sweep_start : std::max(listed.back(), sweep_start);
  for (std::time_t t = footer_from; t < sweep_end; t += week) {
    if (glibc_offset(t) != glibc_offset(t + week)) {
      std::time_t low = t;
      std::time_t high = t + week;
      while (high - low > 1) {
        const std::time_t middle = low + (high - low) / 2;
        (glibc_offset(middle) == glibc_offset(t) ? low : high) = middle;
      }
      instants.insert(instants.end(), {high - 1, high, high + 1});
    }
  }
  for (std::time_t t = sweep_start; t < sweep_end; t += month) {
    instants.push_back(t);
  }
  int reported = 0;
  for (const std::time_t t : instants) {
    ++sweep.compared;
    const std::string expected = glibc_time(t);
    const std::string shown = reader_time(zone, t);
    if (shown != expected) {
      ++sweep.differ;
      if (reported++ < 3) {
        sweep.report.append("\n  ").append(setting.label()).append(" at ");
        sweep.report.append(std::to_string(t)).append(": reader ");
        sweep.report.append(shown).append(", glibc ").append(expected);
      }
    }
  }
}

void print(const char* what, const Sweep& sweep) {
  std::printf("%s: %ld comparisons, %ld differ\n", what, sweep.compared,
              sweep.differ);
}

TEST(ZoneReaderAgainstGlibc, EveryZoneFile) {
  DiskFiles files;
  Sweep sweep;
  for (const std::string& name : zone_file_names()) {
    std::ifstream in(zoneinfo / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    compare(ZoneCase{name, std::nullopt}, listed_transitions(bytes), files,
            sweep);
  }
  print("zone files", sweep);
  EXPECT_EQ(sweep.differ, 0) << sweep.report;
}

TEST(ZoneReaderAgainstGlibc, EveryRuleOfTheTable) {
  DiskFiles files;
  Sweep sweep;
  for (const std::string& rule : zone_rules()) {
    compare(ZoneCase{rule, std::nullopt}, {}, files, sweep);
  }
  print("rules", sweep);
  EXPECT_EQ(sweep.differ, 0) << sweep.report;
}

}  // namespace

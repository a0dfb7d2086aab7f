// Zone files for the tests: the system's, read whole, and ones made from
// them or from scratch to break a reader that trusts them.
#ifndef CLOCK12_TESTS_SUPPORT_ZONE_FILES_H
#define CLOCK12_TESTS_SUPPORT_ZONE_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern const std::filesystem::path zoneinfo;  // /usr/share/zoneinfo

std::string file_bytes(const std::filesystem::path& path);

// A big-endian 32-bit count or time, as zone files hold them.
std::string be32(std::uint32_t value);

// A version 1 zone file: `transitions` transitions (at the epoch, each to
// `type_index`) and `types` local time types of +1:00 and more, each with
// its abbreviation at `abbreviation`.
std::string version_1_zone(unsigned char type_index, unsigned char abbreviation,
                           std::uint32_t types = 1,
                           std::uint32_t transitions = 1);

// A zone file from its parts, as zic lays one out. Version '\0' gives the
// 32-bit data alone; any other, an empty 32-bit part, then the 64-bit data
// and the footer, each as given: a footer without its final newline, or
// flag counts that do not match the types, make a broken file on purpose.
struct ZoneType {
  std::int32_t offset;
  bool dst;
  unsigned char abbreviation;  // index into the names
};
struct ZoneParts {
  char version = '2';
  std::vector<std::pair<std::int64_t, unsigned char>> transitions;
  std::vector<ZoneType> types;
  std::string names;  // abbreviations, each ended by a zero byte
  std::vector<std::pair<std::int64_t, std::int32_t>> leaps;
  std::string standard_flags;   // one byte a type
  std::string universal_flags;  // one byte a type
  std::string footer;           // what follows the 64-bit data, whole
};
std::string zone_file(const ZoneParts& parts);

// Asia/Tokyo with its footer rule replaced by `footer`.
std::string tokyo_with_footer(const std::string& footer);

// Zone files made to break a reader that trusts them, by name: truncated,
// counts and indexes that do not fit, odd and huge footers, and text. One,
// "footer_month_99", has a footer rule with month 99, which makes glibc read
// past its own month table.
std::vector<std::pair<std::string, std::string>> crafted_zone_files();

#endif

/*
 * Builds time zone files as byte strings in memory; the system's own are read from disk and
 * nothing is written there. Some results are laid out field by field, from 32-bit and 64-bit
 * big-endian numbers up to a header and its data. Others start from a real file's bytes, which are
 * cut short, patched at fixed offsets or given another footer. The list of named cases at the end
 * draws on both ways.
 */
#include "tests/support/zone_files.h"

#include <fstream>
#include <iterator>

const std::filesystem::path zoneinfo = "/usr/share/zoneinfo";

// A file that cannot be opened gives an empty string, not an error, since the stream then yields
// no characters.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string be32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    // The highest byte goes first: 3600 is 0x00000e10, so the shifts 24, 16, 8 and 0 give 00 00 0e
    // 10.
    bytes[static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (24 - 8 * i)) & 0xffU);
  }
  return bytes;
}

// Neither index is checked against what the file holds, so a caller can point past the end. With
// one type, a type index of 5 names none; the names take 4 bytes, so an abbreviation index of 4 is
// the first one outside them.
std::string version_1_zone(unsigned char type_index, unsigned char abbreviation,
                           std::uint32_t types, std::uint32_t transitions) {
  std::string file = "TZif";
  // The version byte, zero for version 1, and the 15 reserved bytes after it.
  file += std::string(16, '\0');
  for (std::uint32_t count : {0U, 0U, 0U, transitions, types, 4U}) {
    file += be32(count);
  }
  for (std::uint32_t k = 0; k < transitions; ++k) {
    file += be32(0);
  }
  for (std::uint32_t k = 0; k < transitions; ++k) {
    file += static_cast<char>(type_index);
  }
  for (std::uint32_t k = 0; k < types; ++k) {
    file += be32(3600 * (k + 1));
    file += '\0';
    file += static_cast<char>(abbreviation);
  }
  file += std::string("ABC\0", 4);
  return file;
}

namespace {

std::string be64(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return be32(static_cast<std::uint32_t>(bits >> 32U)) +
         be32(static_cast<std::uint32_t>(bits & 0xffffffffU));
}

// The counts in the header run in another order than the data: the flags are counted first but
// written last, and the leap seconds are counted before the transitions but written after the
// names. A reader finds each block by adding up the sizes before it, so both orders must stay as
// they are.
std::string zone_data(const ZoneParts& parts, bool wide) {
  std::string data = "TZif";
  data += parts.version;
  data += std::string(15, '\0');
  for (std::size_t count :
       {parts.universal_flags.size(), parts.standard_flags.size(),
        parts.leaps.size(), parts.transitions.size(), parts.types.size(),
        parts.names.size()}) {
    data += be32(static_cast<std::uint32_t>(count));
  }
  // Only transition and leap times widen to 8 bytes; offsets and corrections take 4 in both forms.
  // The narrow form keeps a time's low 32 bits.
  const auto time = [wide](std::int64_t t) {
    return wide ? be64(t) : be32(static_cast<std::uint32_t>(t));
  };
  for (const auto& transition : parts.transitions) {
    data += time(transition.first);
  }
  for (const auto& transition : parts.transitions) {
    data += static_cast<char>(transition.second);
  }
  for (const ZoneType& type : parts.types) {
    data += be32(static_cast<std::uint32_t>(type.offset));
    data += static_cast<char>(type.dst ? 1 : 0);
    data += static_cast<char>(type.abbreviation);
  }
  data += parts.names;
  for (const auto& leap : parts.leaps) {
    data += time(leap.first) + be32(static_cast<std::uint32_t>(leap.second));
  }
  return data + parts.standard_flags + parts.universal_flags;
}

}  // namespace

std::string zone_file(const ZoneParts& parts) {
  if (parts.version == '\0') {
    return zone_data(parts, false);
  }
  // All six counts are zero here, so this part is a bare 44-byte header and the 64-bit header
  // follows it directly.
  ZoneParts empty;
  empty.version = parts.version;
  return zone_data(empty, false) + zone_data(parts, true) + parts.footer;
}

std::string tokyo_with_footer(const std::string& footer) {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  // The search starts one byte before the final newline, so it finds the newline that opens the
  // footer. From a file ending in "\nJST-9\n", all of that is dropped, and both newlines are put
  // back around the new rule.
  std::string file = tokyo.substr(0, tokyo.rfind('\n', tokyo.size() - 2));
  file.append("\n").append(footer).append("\n");
  return file;
}

namespace {

std::string fuzzer_finding() {
  const char* const hex =
      "545a696600000000000000000000000000000000000000000000000000000000"
      "3200000000000000000000000000000000000000000000000000000000000003"
      "000000040000000c800000009bd64b709ef93b00010201ffff92c40000ffff9d"
      "900004ffff8f800008ffff9d9000044c4d54004d53540050535400545a696632"
      "0000000000000000000000000000000000000000000000000000000000000300"
      "0000040000000cffffffff5e3d70bc040000009cd64b70ffffffff9ef93b0001"
      "0201ffff92c40000ffff9d900004ffff8f800008ffff9d9000044c4d54004d53"
      "5400505354000a4d5354370a";
  std::string bytes;
  // Takes two digits at a time and stops at the end of the text; an odd last digit would be left
  // out.
  for (const char* at = hex; at[0] != '\0' && at[1] != '\0'; at += 2) {
    bytes += static_cast<char>(std::stoi(std::string(at, 2), nullptr, 16));
  }
  return bytes;
}

// UTC with the leap seconds given, each as (instant, correction).
std::string with_leaps(
    const std::vector<std::pair<std::int64_t, std::int32_t>>& leaps) {
  ZoneParts parts;
  parts.types = {{0, false, 0}};
  parts.names = std::string("UTC\0", 4);
  parts.leaps = leaps;
  // An empty rule between its two newlines, so the footer is present but names no zone.
  parts.footer = "\n\n";
  return zone_file(parts);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> crafted_zone_files() {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  const std::string new_york = file_bytes(zoneinfo / "America/New_York");
  std::string huge_counts = tokyo;
  // The counts start at byte 20, 4 bytes each, so the transitions, fourth, are at 32 and the
  // types, fifth, at 36. Only the first header is patched. On a string shorter than the offset,
  // replace throws std::out_of_range.
  huge_counts.replace(32, 4, be32(0x00ffffffU));
  std::string negative_counts = tokyo;
  negative_counts.replace(32, 4, be32(0xffffffffU));
  std::string huge_types = tokyo;
  huge_types.replace(36, 4, be32(0x000000ffU));
  std::string no_types = tokyo;
  no_types.replace(36, 4, be32(0));
  std::string version_1 = new_york;
  // Only the first header's version byte changes; the bytes after its data stay in the file.
  version_1[4] = '\0';
  return {
      {"header_only_zero_counts", "TZif2" + std::string(39, '\0') + "\n"},
      {"empty", ""},
      {"magic_only", "TZif"},
      {"truncated_header", tokyo.substr(0, 30)},
      {"truncated_data", tokyo.substr(0, 60)},
      {"truncated_half", tokyo.substr(0, tokyo.size() / 2)},
      {"truncated_in_footer", new_york.substr(0, new_york.size() - 8)},
      {"no_footer_newline", new_york.substr(0, new_york.size() - 1)},
      {"counts_past_the_end", huge_counts},
      {"negative_counts", negative_counts},
      {"types_past_the_end", huge_types},
      {"no_types_with_transitions", no_types},
      {"bad_type_index", version_1_zone(5, 0)},
      {"bad_abbreviation_index", version_1_zone(0, 200)},
      {"abbreviation_at_the_end", version_1_zone(0, 4)},
      {"no_transitions_two_types", version_1_zone(0, 0, 2, 0)},
      {"version_1_of_new_york", version_1},
      {"huge_footer",
       tokyo_with_footer(std::string("<").append(100000, 'A').append(">-3"))},
      {"footer_rule", tokyo_with_footer("<+03>-3<+04>,M3.5.0,M10.5.0/3")},
      {"footer_with_no_dates", tokyo_with_footer("EST5EDT")},
      {"footer_junk", tokyo_with_footer("%s%n\xff")},
      {"footer_empty", tokyo_with_footer("")},
      {"footer_month_99", tokyo_with_footer("<garbage>+99:99,M99")},
      {"text", "Asia/Tokyo\n"},
      // No leap second is inserted where a record repeats the correction
      // before it (as one that marks when the table expires does), nor
      // where a first record corrects by 0.
      {"leap_correction_repeated",
       with_leaps({{1000000000, 1}, {1700000000, 1}})},
      {"leap_correction_zero_first", with_leaps({{1000000000, 0}})},
      // A fuzzer's finding, kept as it was found: a version 1 header that
      // counts 838,860,800 transitions and no types, ahead of the rest of
      // a version 2 file. The file is refused, without reading past it.
      {"transitions_past_the_end_no_types", fuzzer_finding()},
  };
}

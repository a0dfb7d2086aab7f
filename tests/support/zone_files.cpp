#include "tests/support/zone_files.h"

#include <fstream>
#include <iterator>

const std::filesystem::path zoneinfo = "/usr/share/zoneinfo";

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string be32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (24 - 8 * i)) & 0xffU);
  }
  return bytes;
}

std::string version_1_zone(unsigned char type_index, unsigned char abbreviation,
                           std::uint32_t types, std::uint32_t transitions) {
  std::string file = "TZif";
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

std::string tokyo_with_footer(const std::string& footer) {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  std::string file = tokyo.substr(0, tokyo.rfind('\n', tokyo.size() - 2));
  file.append("\n").append(footer).append("\n");
  return file;
}

std::vector<std::pair<std::string, std::string>> crafted_zone_files() {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  const std::string new_york = file_bytes(zoneinfo / "America/New_York");
  std::string huge_counts = tokyo;
  huge_counts.replace(32, 4, be32(0x00ffffffU));
  std::string negative_counts = tokyo;
  negative_counts.replace(32, 4, be32(0xffffffffU));
  std::string huge_types = tokyo;
  huge_types.replace(36, 4, be32(0x000000ffU));
  std::string no_types = tokyo;
  no_types.replace(36, 4, be32(0));
  std::string version_1 = new_york;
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
  };
}

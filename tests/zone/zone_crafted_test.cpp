// The zone reader on zone files and settings made to break a reader: each
// gives glibc's answer, or where glibc reads outside its own tables, the
// reader's documented one; none crashes or reads outside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zone_files.h"
#include "tests/zone/glibc_zone.h"

namespace {

class ZoneCrafted : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("clock12-zone-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path folder_;
  DiskFiles files_;
};

// Instants before, among and after Tokyo's transitions and New York's, in
// both halves of a year.
const std::time_t instants[] = {
    -2524521600, -1000000000, 0,          1000000000, 1700000000,
    2145916800,  2500000000,  2600000000, 3000000000, 4102444800};

// Compared afresh at each instant: a footer without dates makes glibc load
// posixrules while it reckons, which changes what it does next.
std::string disagreements(const ZoneCase& setting, DiskFiles& files) {
  std::string found;
  const zone::Zone zone = reader_zone(setting, files);
  for (const std::time_t t : instants) {
    glibc_select(setting);
    const std::string expected = glibc_time(t);
    const std::string shown = reader_time(zone, t);
    if (shown != expected) {
      found.append("\n  ").append(setting.label()).append(" at ");
      found.append(std::to_string(t)).append(": reader ").append(shown);
      found.append(", glibc ").append(expected);
    }
  }
  return found;
}

TEST_F(ZoneCrafted, GiveWhatGlibcGives) {
  std::string found;
  for (const auto& [name, bytes] : crafted_zone_files()) {
    // glibc reads past its month table for this one; ZoneSound below holds
    // the reader to its own answer.
    if (name == "footer_month_99") {
      continue;
    }
    const std::string path = write(name, bytes);
    found += disagreements(ZoneCase{path, std::nullopt}, files_);
    found += disagreements(ZoneCase{":" + path, std::nullopt}, files_);
  }
  EXPECT_EQ(found, "");
}

// TZDIR holding the zone: posixrules missing, with too few types, just
// enough, or odd, for rules that name daylight saving time without dates,
// given in TZ or as the footer of a zone file in the folder (Tokyo's, whose
// last change is in 1951, so that the footer gives nearly every instant).
TEST_F(ZoneCrafted, RulesWithoutDatesTakePosixrulesAsGlibcDoes) {
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"missing", ""},
      {"one_type", version_1_zone(0, 0)},
      {"two_types", version_1_zone(0, 0, 2)},
      {"sydney", file_bytes(zoneinfo / "Australia/Sydney")},
      {"no_footer_dates", tokyo_with_footer("AAA3BBB")},
      {"truncated", file_bytes(zoneinfo / "Europe/Paris").substr(0, 100)},
  };
  std::string found;
  for (const auto& [name, posixrules] : folders) {
    if (!posixrules.empty()) {
      write(name + "/posixrules", posixrules);
    } else {
      std::filesystem::create_directories(folder_ / name);
    }
    const std::string dir = (folder_ / name).string();
    for (const char* rule :
         {"AAA3BBB", "AAA-10BBB-11", "EST5EDT", "EST5EDT,", "XYZ0ABC"}) {
      found += disagreements(ZoneCase{rule, dir}, files_);
    }
    write(name + "/Here/Zone", tokyo_with_footer("AAA3BBB"));
    found += disagreements(ZoneCase{"Here/Zone", dir}, files_);
  }
  EXPECT_EQ(found, "");
}

// Leap seconds: at each one a right/ zone lists, and either side of it,
// with the inserted second shown as 60.
TEST_F(ZoneCrafted, LeapSecondsShowAsGlibcShowsThem) {
  const ZoneCase setting{"right/UTC", std::nullopt};
  glibc_select(setting);
  const zone::Zone zone = reader_zone(setting, files_);
  const std::string bytes = file_bytes(zoneinfo / "right/UTC");
  ASSERT_GT(bytes.size(), 44U);
  // The 64-bit data's leap records follow a first header and its data.
  const auto count = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      value = value << 8U | static_cast<unsigned char>(bytes[at + k]);
    }
    return static_cast<std::size_t>(value);
  };
  std::size_t at = 44 + count(32) * 5 + count(36) * 6 + count(40) +
                   count(28) * 8 + count(24) + count(20);
  const std::size_t leaps = count(at + 28);
  at += 44 + count(at + 32) * 9 + count(at + 36) * 6 + count(at + 40);
  ASSERT_GT(leaps, 20U);
  int sixties = 0;
  std::string found;
  for (std::size_t k = 0; k < leaps; ++k) {
    std::uint64_t when = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      when = when << 8U | static_cast<unsigned char>(bytes[at + 12 * k + b]);
    }
    for (const std::time_t t :
         {static_cast<std::time_t>(when) - 1, static_cast<std::time_t>(when),
          static_cast<std::time_t>(when) + 1}) {
      const std::string shown = reader_time(zone, t);
      sixties += shown.ends_with(":60") ? 1 : 0;
      if (shown != glibc_time(t)) {
        found += "\n  at " + std::to_string(t) + ": reader " + shown +
                 ", glibc " + glibc_time(t);
      }
    }
  }
  EXPECT_EQ(found, "");
  EXPECT_GT(sixties, 20) << "no inserted second shown as 60";
}

// Differences a differential fuzzer found between the reader and glibc,
// each at the instant that showed it, with the time date showed there.
struct FoundCase {
  const char* name;
  std::string tz;          // the zone file's path stands for "@"
  std::string file;        // written and named by "@", when not empty
  std::string posixrules;  // written into a TZDIR of its own, when not empty
  std::time_t instant;
  const char* shown;  // by date, as H:MM:SS
};

void PrintTo(const FoundCase& c, std::ostream* out) { *out << c.name; }

class ZoneFound : public ZoneCrafted,
                  public testing::WithParamInterface<FoundCase> {};

TEST_P(ZoneFound, GivesWhatGlibcGives) {
  const FoundCase& c = GetParam();
  ZoneCase setting{c.tz, std::nullopt};
  if (!c.file.empty()) {
    setting.tz = write(std::string(c.name) + ".zone", c.file);
  }
  if (!c.posixrules.empty()) {
    write(std::string(c.name) + "/posixrules", c.posixrules);
    setting.tzdir = (folder_ / c.name).string();
  }
  glibc_select(setting);
  EXPECT_EQ(glibc_time(c.instant), c.shown) << "glibc has changed";
  EXPECT_EQ(reader_time(reader_zone(setting, files_), c.instant), c.shown);
}

ZoneParts one_type(std::int64_t transition, std::int32_t offset,
                   const std::string& footer) {
  ZoneParts parts;
  parts.transitions = {{transition, 0}};
  parts.types = {{offset, false, 0}};
  parts.names = std::string("AAA\0", 4);
  parts.footer = footer;
  return parts;
}

ZoneParts with_leap_second(ZoneParts parts) {
  parts.leaps = {{500000, 1}};
  return parts;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneFound,
    testing::Values(
        // A '/' that ends a rule: its time stays the zero glibc cleared it
        // to, not the default 2:00.
        FoundCase{"SlashEndsTheValue", "EST5EDT,M3.2.0,M11.1.0/", "", "",
                  1699160400, "0:00:00"},
        // A footer with no final newline loses its last byte, here the 3 of
        // "/3", and ends in a '/'.
        FoundCase{"FooterLosesItsLastByte", "@",
                  zone_file(one_type(0, -18000, "\nEST5EDT,M3.2.0,M11.1.0/3")),
                  "", 1699160400, "0:00:00"},
        FoundCase{
            "FooterWithItsNewline", "@",
            zone_file(one_type(0, -18000, "\nEST5EDT,M3.2.0,M11.1.0/3\n")), "",
            1699160400, "1:00:00"},
        // posixrules with a header but no tables: glibc is left with its
        // header's count of leap seconds, none, for the footer's instants.
        FoundCase{"PosixrulesHeaderOnlyDropsLeapSeconds", "@",
                  zone_file(with_leap_second(one_type(0, 0, "\nAAA0BBB\n"))),
                  version_1_zone(0, 0, 1, 0).substr(0, 44), 1000001,
                  "13:46:41"},
        // With a whole posixrules, its leap seconds (none) too, and the
        // footer's unread rules, both at the start of 1970, give daylight
        // saving time; without a footer, the file's own leap seconds.
        FoundCase{"PosixrulesWholeGivesItsLeapSeconds", "@",
                  zone_file(with_leap_second(one_type(0, 0, "\nAAA0BBB\n"))),
                  file_bytes(zoneinfo / "America/New_York"), 1000001,
                  "14:46:41"},
        FoundCase{"NoFooterKeepsTheFilesLeapSeconds", "@",
                  zone_file(with_leap_second(one_type(0, 0, "\n\n"))), "",
                  1000001, "13:46:40"},
        // A rule glibc could not read counts as reckoned for the year 0,
        // with its changes at time 0: standard time all that year.
        FoundCase{"UnreadRuleInTheYearZero", "@",
                  zone_file(one_type(-62200000000, -18000, "\nEST5EDT,x\n")),
                  "", -62150000000, "2:06:40"},
        FoundCase{"UnreadRuleInTheYearOne", "@",
                  zone_file(one_type(-62200000000, -18000, "\nEST5EDT,x\n")),
                  "", -62150000000 + std::time_t{366} * 86400, "3:06:40"},
        FoundCase{"FooterWithoutDatesInTheYearZero", "@",
                  zone_file(one_type(-62200000000, -10800, "\nAAA3BBB\n")),
                  file_bytes(zoneinfo / "America/New_York"), -62150000000,
                  "4:06:40"},
        FoundCase{"SecondRuleUnreadInTheYearZero", "AAA3BBB,M3.2.0,M11.1.9", "",
                  "", -62150000000, "5:06:40"},
        // Before any clock: glibc reckons the rule for every year an int
        // holds, and gives no time past that.
        FoundCase{"FarBeforeAnyClock", "AEST-10AEDT,M10.1.0,M4.1.0/3", "", "",
                  -1000000000000001, "9:13:19"},
        FoundCase{"NearTheFirstYearGlibcHolds", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                  "", "", -60000000000000000, "0:20:00"}),
    [](const testing::TestParamInfo<FoundCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Where glibc reads outside its own tables, the reader's answer instead.
struct SoundCase {
  const char* name;
  std::string tz;
  std::string file;  // written, and TZ names it, when not empty
  long offset;       // east of UTC, at every instant
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

class ZoneSound : public ZoneCrafted,
                  public testing::WithParamInterface<SoundCase> {};

TEST_P(ZoneSound, HoldsOneOffsetAllYear) {
  const SoundCase& c = GetParam();
  std::string tz = c.tz;
  if (!c.file.empty()) {
    tz = write(c.name, c.file);
  }
  const zone::Zone zone = reader_zone(ZoneCase{tz, std::nullopt}, files_);
  // Every week of a year far past Tokyo's last transition, and of 2026.
  for (const std::time_t start :
       {std::time_t{1767225600}, std::time_t{4102444800}}) {
    for (std::time_t t = start; t < start + std::time_t{366} * 86400;
         t += 7 * 86400 + 3607) {
      const zone::LocalTime local = zone::local_time(zone, t);
      const long second = ((t + c.offset) % 86400 + 86400) % 86400;
      ASSERT_EQ(local.hour * 3600 + local.minute * 60 + local.second, second)
          << "at " << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneSound,
    testing::Values(
        // A month not 1 to 12: no changes, standard time (24:59 west).
        SoundCase{"MonthNinetyNine", "<garbage>+99:99,M99", "", -89940},
        SoundCase{"MonthZero", "AAA3BBB,M0.1.0,M11.1.0", "", -10800},
        SoundCase{"MonthWrapped", "AAA3BBB,M3.2.0,M-1.1.0", "", -10800},
        SoundCase{"FooterMonthNinetyNine", "",
                  tokyo_with_footer("<garbage>+99:99,M99"), -89940},
        // No local time type at all: no zone, and its path no rule: UTC.
        SoundCase{"NoTypesNoTransitions", "",
                  "TZif2" + std::string(15, '\0') + std::string(24, '\0') +
                      "TZif2" + std::string(15, '\0') + std::string(24, '\0') +
                      "\nJST-9\n",
                  0}),
    [](const testing::TestParamInfo<SoundCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A loader that serves one file from memory, to show what the reader does
// with what a disk cannot give: a pipe, and a set-user-ID run.
struct Served {
  std::map<std::string, std::string> files;
  bool seekable = true;
  std::vector<std::string> asked;
  char path[zone::path_room];
  static char* room(void* context) {
    return static_cast<Served*>(context)->path;
  }
  static bool load(void* context, const char* path, zone::File* file) {
    auto* served = static_cast<Served*>(context);
    served->asked.emplace_back(path);
    const auto found = served->files.find(path);
    if (found == served->files.end()) {
      return false;
    }
    *file =
        zone::File{reinterpret_cast<const unsigned char*>(found->second.data()),
                   found->second.size(), served->seekable};
    return true;
  }
};

int hour_at_noon_utc(const zone::Setting& setting, Served& served) {
  zone::Zone zone{};
  zone::load(setting, zone::Loader{&Served::room, &Served::load, &served},
             &zone);
  return zone::local_time(zone, 1766577600).hour;  // 2025-12-24 12:00 UTC
}

TEST(ZonePipe, ReadsOnlyAVersion1File) {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  std::string version_1 = tokyo;
  version_1[4] = '\0';
  Served served;
  served.seekable = false;
  served.files = {{"/pipe/v2", tokyo}, {"/pipe/v1", version_1}};
  EXPECT_EQ(hour_at_noon_utc({"/pipe/v2", nullptr, false}, served), 12);
  EXPECT_EQ(hour_at_noon_utc({"/pipe/v1", nullptr, false}, served), 21);
  served.seekable = true;
  EXPECT_EQ(hour_at_noon_utc({"/pipe/v2", nullptr, false}, served), 21);
}

struct SecureCase {
  const char* name;
  const char* tz;
  const char* tzdir;
  int hour;                 // at noon UTC
  const char* first_asked;  // the path it read first; nullptr: none
};

void PrintTo(const SecureCase& c, std::ostream* out) { *out << c.name; }

class ZoneSecure : public testing::TestWithParam<SecureCase> {};

TEST_P(ZoneSecure, ReadsOnlyTheSystemsZones) {
  const SecureCase& c = GetParam();
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  Served served;
  served.files = {{"/usr/share/zoneinfo/Asia/Tokyo", tokyo},
                  {"/usr/share/zoneinfo/../zoneinfo/Asia/Tokyo", tokyo},
                  {"/etc/localtime", tokyo},
                  {"/home/user/zones/Asia/Tokyo", file_bytes(zoneinfo / "UTC")},
                  {"/home/user/Tokyo", tokyo}};
  EXPECT_EQ(hour_at_noon_utc({c.tz, c.tzdir, true}, served), c.hour);
  if (c.first_asked == nullptr) {
    EXPECT_TRUE(served.asked.empty() ||
                served.asked.front() == "/usr/share/zoneinfo/posixrules")
        << served.asked.front();
  } else {
    ASSERT_FALSE(served.asked.empty());
    EXPECT_EQ(served.asked.front(), c.first_asked);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneSecure,
    testing::Values(
        SecureCase{"NameUnderTheSystemFolder", "Asia/Tokyo", "/home/user/zones",
                   21, "/usr/share/zoneinfo/Asia/Tokyo"},
        SecureCase{"SystemPath", "/usr/share/zoneinfo/Asia/Tokyo", nullptr, 21,
                   "/usr/share/zoneinfo/Asia/Tokyo"},
        SecureCase{"DefaultZone", nullptr, "/home/user/zones", 21,
                   "/etc/localtime"},
        SecureCase{"OwnPath", "/home/user/Tokyo", nullptr, 12, nullptr},
        SecureCase{"ClimbingOut", "../../home/user/Tokyo", nullptr, 12,
                   nullptr},
        SecureCase{"ClimbingWithin",
                   "/usr/share/zoneinfo/../zoneinfo/Asia/Tokyo", nullptr, 12,
                   nullptr}),
    [](const testing::TestParamInfo<SecureCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

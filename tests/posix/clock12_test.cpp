// The shipped clock12 binary, end to end: on a pseudo-terminal, with no
// terminal, and with a console that fails.
//
// clock12 is linked statically, so no preloaded library can set its clock.
// Instead each run gets a POSIX zone whose offset makes the real clock read,
// in local time, the time of day that the test wants to see.
//
// A clock12 built for another machine runs under its emulator (qemu-user),
// which CLOCK12_EMULATOR names; the package checks point CLOCK12_BINARY at
// the copy unpacked from a package.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/twelve_hour.h"

namespace {

std::string binary() { return test_setting("CLOCK12_BINARY", CLOCK12_BINARY); }

std::string emulator() {
  return test_setting("CLOCK12_EMULATOR", CLOCK12_EMULATOR);
}

// clock_gettime rather than time(): glibc's time() reads the coarse clock,
// which can trail the one that clock12 reads, and a run would then seem to
// have read a second that had not yet begun.
std::time_t utc_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// The current UTC second, taken early enough in it that a run started now
// almost always reads the clock within the same second; a run that does
// straddle two seconds is allowed either.
std::time_t early_in_a_second() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_nsec > 800'000'000L) {
    const timespec pause{0, 1'000'000'000L - now.tv_nsec + 1'000'000L};
    nanosleep(&pause, nullptr);
  }
  return utc_now();
}

// A zone in which local time at UTC instant `utc` is `second_of_day`. The
// offset is kept within half a day either way of UTC.
std::string zone_showing(int second_of_day, std::time_t utc) {
  int offset = static_cast<int>(utc % 86400) - second_of_day;  // west of UTC
  offset = ((offset % 86400) + 86400 + 43200) % 86400 - 43200;
  const int size = offset < 0 ? -offset : offset;
  char zone[32];
  static_cast<void>(std::snprintf(zone, sizeof zone, "<CLK>%c%02d:%02d:%02d",
                                  offset < 0 ? '-' : '+', size / 3600,
                                  size / 60 % 60, size % 60));
  return zone;
}

// clock12 started through `runner` (an emulator and its options; empty:
// directly).
ChildSpec clock12_through(const std::vector<std::string>& runner,
                          const std::string& zone,
                          const std::vector<std::string>& args = {}) {
  ChildSpec spec;
  spec.argv = runner;
  spec.argv.push_back(binary());
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment = {"TZ=" + zone};
  return spec;
}

ChildSpec clock12(const std::string& zone,
                  const std::vector<std::string>& args = {}) {
  std::vector<std::string> runner;
  if (!emulator().empty()) {
    runner.push_back(emulator());
  }
  return clock12_through(runner, zone, args);
}

// What a run did, with the texts that the clock allowed it to show: one for
// each UTC second that the run spanned, normally just the one.
struct TimedRun {
  ChildResult result;
  std::vector<std::string> allowed;
};

template <typename ShownAt>
TimedRun run_timed(const ChildSpec& spec, std::time_t start, ShownAt shown_at) {
  TimedRun run{run_child(spec), {}};
  const std::time_t end = utc_now();
  for (std::time_t t = start; t <= end; ++t) {
    run.allowed.push_back(shown_at(t));
  }
  return run;
}

// Runs clock12 where local time reads `second_of_day`.
TimedRun run_showing(int second_of_day,
                     const std::vector<std::string>& args = {},
                     std::optional<ConsoleWriteFault> fault = {},
                     Stream standard_error = Stream::captured) {
  const std::time_t start = early_in_a_second();
  ChildSpec spec = clock12(zone_showing(second_of_day, start), args);
  spec.console_write_fault = fault;
  spec.standard_error = standard_error;
  return run_timed(spec, start, [&](std::time_t t) {
    return twelve_hour(static_cast<int>((second_of_day + (t - start)) % 86400));
  });
}

bool one_of(const std::string& text, const std::vector<std::string>& allowed) {
  return std::ranges::find(allowed, text) != allowed.end();
}

std::string listed(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) {
    all += (all.empty() ? "" : " or ") + text;
  }
  return all;
}

// Exactly the text, no line end, on the terminal; nothing on standard output
// or standard error; return code 0.
void expect_shown_on_terminal_only(const TimedRun& run) {
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_TRUE(one_of(run.result.terminal, run.allowed))
      << "shown \"" << run.result.terminal << "\", expected "
      << listed(run.allowed);
  EXPECT_EQ(run.result.standard_output, "");
  EXPECT_EQ(run.result.standard_error, "");
  EXPECT_EQ(run.result.exit_code, 0);
}

class Clock12 : public testing::Test {
 protected:
  void SetUp() override {
    if (binary().empty()) {
      GTEST_FAIL() << "CLOCK12_BINARY is not set";
    }
  }
};

struct TimeCase {
  const char* name;
  int hour;
  int minute;
  int second;
};

void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class Clock12AtTime : public Clock12,
                      public testing::WithParamInterface<TimeCase> {};

TEST_P(Clock12AtTime, ShowsTheTimeOnTheTerminalOnly) {
  const TimeCase& c = GetParam();
  const TimedRun run = run_showing(c.hour * 3600 + c.minute * 60 + c.second);
  expect_shown_on_terminal_only(run);
}

INSTANTIATE_TEST_SUITE_P(
    TellingTimes, Clock12AtTime,
    testing::Values(TimeCase{"Midnight", 0, 0, 0},
                    TimeCase{"LastOfTheMidnightHour", 0, 59, 59},
                    TimeCase{"OneAm", 1, 0, 0}, TimeCase{"Morning", 9, 5, 7},
                    TimeCase{"BeforeNoon", 11, 59, 59},
                    TimeCase{"Noon", 12, 0, 0}, TimeCase{"OnePm", 13, 0, 0},
                    TimeCase{"Evening", 21, 5, 7},
                    TimeCase{"BeforeMidnight", 23, 59, 59}),
    [](const testing::TestParamInfo<TimeCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The oldest CPUs that the program's users have, each under qemu-user with
// that CPU: an instruction that one lacks ends the run with SIGILL.
TEST_F(Clock12, ShowsTheTimeOnTheOldestCpusItServes) {
  const std::string qemu = test_setting("CLOCK12_QEMU", CLOCK12_QEMU);
  const std::string cpus = CLOCK12_OLDEST_CPUS;
  if (cpus == "-") {
    GTEST_SKIP() << "qemu-user models none of this machine's oldest CPUs";
  }
  ASSERT_FALSE(cpus.empty()) << "no oldest CPU named for this machine";
  if (qemu.empty()) {
    GTEST_SKIP() << "no qemu-user for this machine";
  }
  for (std::size_t at = 0; at <= cpus.size();) {
    const std::size_t end = std::min(cpus.find(',', at), cpus.size());
    const std::string cpu = cpus.substr(at, end - at);
    at = end + 1;
    SCOPED_TRACE("-cpu " + cpu);
    const int second_of_day = 21 * 3600 + 5 * 60 + 7;
    const std::time_t start = early_in_a_second();
    const TimedRun run = run_timed(
        clock12_through({qemu, "-cpu", cpu}, zone_showing(second_of_day, start)),
        start, [&](std::time_t t) {
          return twelve_hour(
              static_cast<int>((second_of_day + (t - start)) % 86400));
        });
    EXPECT_EQ(run.result.signal, 0) << "ended by signal " << run.result.signal;
    expect_shown_on_terminal_only(run);
  }
}

// clock12 against date, run in the same zone setting just before and just
// after it: the text must be the one of the two. The zone is glibc's to read
// in both, and a table of settings covers what users and hostile input give
// it: every zone file, POSIX rules valid and not, TZDIR in its forms, and
// zone files made to break a reader.
const std::filesystem::path zoneinfo = "/usr/share/zoneinfo";

struct ZoneSetting {
  std::string group;  // where the result is counted
  std::string label;  // how a mismatch names it
  // TZ and TZDIR, each "NAME=value" or "NAME" alone for unset.
  std::vector<std::string> environment;
  std::string working_directory;
  // Files mounted over /etc/localtime for both programs alone.
  std::string localtime;
  // glibc's reading of it is left to chance (see footer_left_to_chance).
  bool left_to_chance = false;
};

// A footer rule "M99" makes glibc 2.36 read past the end of a table: its
// tzset stores the month 99 in the rule before it rejects it, and then
// computes the change of time with __mon_yday[leap][98]. What lies there is
// whatever the linker put after the table, so the offset taken depends on
// the program's layout. The i686 and 32-bit ARM programs take UTC where
// date, by the same chance, takes -24:59. clock12 cannot steer it short of
// reading zones itself, so there it need only show a time.
constexpr bool footer_left_to_chance =
    CLOCK12_BINARY_MACHINE == EM_386 || CLOCK12_BINARY_MACHINE == EM_ARM;

ZoneSetting zone_setting(std::string group, const std::string& zone,
                         const std::string& tzdir = "") {
  ZoneSetting setting;
  setting.group = std::move(group);
  setting.label =
      "TZ=" + (zone.size() > 60 ? zone.substr(0, 20) + "... (" +
                                      std::to_string(zone.size()) + " bytes)"
                                : zone);
  setting.environment = {"TZ=" + zone, "TZDIR"};
  if (!tzdir.empty()) {
    setting.label +=
        " TZDIR=" + (tzdir.size() > 60
                         ? "... (" + std::to_string(tzdir.size()) + " bytes)"
                         : tzdir);
    setting.environment.back() = "TZDIR=" + tzdir;
  }
  return setting;
}

bool is_zone_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic(4, '\0');
  return in.read(magic.data(), 4) && magic == "TZif";
}

// The names of the zone files below `folder`, relative to the zone folder,
// sorted; the right/ and posix/ copies only when `folder` is one of them.
std::vector<std::string> zone_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) {
    return names;
  }
  for (auto entry = std::filesystem::recursive_directory_iterator(folder);
       entry != std::filesystem::recursive_directory_iterator(); ++entry) {
    const std::string name =
        entry->path().lexically_relative(zoneinfo).string();
    if (entry->is_directory() && (name == "right" || name == "posix")) {
      entry.disable_recursion_pending();
    } else if (entry->is_regular_file() && is_zone_file(entry->path())) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every `step`th of `names`, from the first: a fixed sample.
std::vector<std::string> every(std::size_t step,
                               const std::vector<std::string>& names) {
  std::vector<std::string> sample;
  for (std::size_t i = 0; i < names.size(); i += step) {
    sample.push_back(names[i]);
  }
  return sample;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A big-endian 32-bit count or time, as zone files hold them.
std::string be32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (24 - 8 * i)) & 0xffU);
  }
  return bytes;
}

// A version 1 zone file with one transition (at the epoch, to `type_index`)
// and one local time type, whose abbreviation starts at `abbreviation`.
std::string version_1_zone(unsigned char type_index,
                           unsigned char abbreviation) {
  std::string file = "TZif";
  file += std::string(16, '\0');
  for (std::uint32_t count : {0U, 0U, 0U, 1U, 1U, 4U}) {
    file += be32(count);
  }
  file += be32(0);
  file += static_cast<char>(type_index);
  file += be32(3600);
  file += '\0';
  file += static_cast<char>(abbreviation);
  file += std::string("ABC\0", 4);
  return file;
}

// Zone files made to break a reader that trusts them.
std::vector<std::pair<std::string, std::string>> crafted_zone_files() {
  const std::string tokyo = file_bytes(zoneinfo / "Asia/Tokyo");
  std::string huge_counts = tokyo;
  huge_counts.replace(32, 4, be32(0x00ffffffU));  // transitions
  std::string huge_types = tokyo;
  huge_types.replace(36, 4, be32(0x000000ffU));  // local time types
  std::string no_types = tokyo;
  no_types.replace(36, 4, be32(0));
  std::string bad_footer = tokyo.substr(0, tokyo.rfind('\n', tokyo.size() - 2));
  bad_footer += "\n<garbage>+99:99,M99\n";
  return {
      {"header_only_zero_counts", "TZif2" + std::string(39, '\0') + "\n"},
      {"empty", ""},
      {"magic_only", "TZif"},
      {"truncated_header", tokyo.substr(0, 30)},
      {"truncated_data", tokyo.substr(0, 60)},
      {"truncated_half", tokyo.substr(0, tokyo.size() / 2)},
      {"counts_past_the_end", huge_counts},
      {"types_past_the_end", huge_types},
      {"no_types", no_types},
      {"bad_type_index", version_1_zone(5, 0)},
      {"bad_abbreviation_index", version_1_zone(0, 200)},
      {"bad_footer", bad_footer},
      {"text", "Asia/Tokyo\n"},
  };
}

const char* const posix_rules[] = {
    // Valid, with and without transition dates, ':' and '<...>' names.
    "UTC0", "JST-9", ":JST-9", "CET-1CEST", "GMT0BST", "AEST-10AEDT",
    "EST5EDT4", "<+0530>-5:30", ":<+0530>-5:30", "XYZ-05:30:07",
    "EST5EDT,M3.2.0,M11.1.0", ":EST5EDT,M3.2.0,M11.1.0",
    "NZST-12NZDT,M9.5.0,M4.1.0/3", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
    "IST-1GMT0,M10.5.0,M3.5.0/1", "AAA3BBB,J60/2,J300/2", "AAA3BBB,59,299",
    "EST5EDT,0/0,J365/25", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
    // Invalid or odd: out of range, malformed, empty, or a name only.
    "XYZ-30", "XYZ-5:75", "XYZ+25:00", "<>-5", "<A>-1", "AB-1", "EST", "E5",
    "-5", "5", "EST5EDT,", "EST5EDT,M3.2.0", "EST5EDT,M3.6.0,M11.1.0",
    "EST5EDT,J0,J400", "EST5EDT,M13.1.0,M11.1.0", "EST 5", "\xff\xfe-3", "%s%n",
    "", ":", "::", "/",
    // Paths and names that are not zones, or reach them oddly.
    "/etc/passwd", "/dev/null", "/nonexistent/zone", "/usr/share/zoneinfo",
    "/usr/share/zoneinfo/Asia/Tokyo", ":/usr/share/zoneinfo/Asia/Tokyo",
    "../../../../../../usr/share/zoneinfo/Asia/Tokyo", "Asia/../Asia/Tokyo",
    "Asia/Tokyo/", "Asia", "Nowhere/Town"};

// A TZDIR that, with "/Asia/Tokyo" after it, makes a path of `length` bytes.
std::string zone_folder_for_path_of(std::size_t length) {
  std::string folder = zoneinfo.string();
  const std::size_t rest = std::string("/Asia/Tokyo").size();
  while (folder.size() + rest + 2 <= length) {
    folder += "/.";
  }
  if (folder.size() + rest < length) {
    folder += "/";
  }
  return folder;
}

std::vector<ZoneSetting> zone_settings(const ScratchDirectory& scratch) {
  std::vector<ZoneSetting> settings;
  for (const std::string& name : zone_names(zoneinfo)) {
    settings.push_back(zone_setting("zone files, TZ=name", name));
    settings.push_back(zone_setting("zone files, TZ=:name", ":" + name));
  }
  std::vector<std::string> copies = every(10, zone_names(zoneinfo / "right"));
  for (const std::string& name : every(10, zone_names(zoneinfo / "posix"))) {
    copies.push_back(name);
  }
  copies.insert(copies.end(), {"right/Asia/Tokyo", "right/UTC"});
  for (const std::string& name : copies) {
    settings.push_back(zone_setting("right/ and posix/ sample", name));
    settings.push_back(zone_setting("right/ and posix/ sample", ":" + name));
  }
  for (const char* rule : posix_rules) {
    settings.push_back(zone_setting("rules and odd names", rule));
  }
  ZoneSetting unset = zone_setting("rules and odd names", "");
  unset.label = "TZ unset";
  unset.environment = {"TZ", "TZDIR"};
  settings.push_back(unset);

  settings.push_back(zone_setting("long TZ", std::string(5000, 'A')));
  settings.push_back(
      zone_setting("long TZ", "<" + std::string(4990, 'A') + ">-3"));
  settings.push_back(
      zone_setting("long TZ", "Asia/" + std::string(5000, 'T') + "okyo"));

  // TZDIR: a folder of the test's own, where names mean other zones, a
  // missing name, a name that is a text file there, relative, empty,
  // missing, and folders that bring the path to the system's limit.
  const std::filesystem::path zones = scratch.path() / "zones";
  std::filesystem::create_directories(zones / "Here");
  std::filesystem::create_directories(zones / "America");
  std::filesystem::copy_file(zoneinfo / "Asia/Tokyo", zones / "Here/Zone");
  std::filesystem::copy_file(zoneinfo / "Australia/Sydney",
                             zones / "America/New_York");
  scratch.write_file("zones/EST5EDT", "not a zone\n");
  const std::string dir = zones.string();
  const char* const tzdir_group = "TZDIR";
  settings.push_back(zone_setting(tzdir_group, "Here/Zone", dir));
  settings.push_back(zone_setting(tzdir_group, ":Here/Zone", dir));
  settings.push_back(zone_setting(tzdir_group, "America/New_York", dir));
  settings.push_back(zone_setting(tzdir_group, "Europe/Paris", dir));
  settings.push_back(zone_setting(tzdir_group, "EST5EDT", dir));
  settings.push_back(zone_setting(tzdir_group, "Asia/Tokyo", "/nonexistent"));
  ZoneSetting empty_dir = zone_setting(tzdir_group, "Asia/Tokyo");
  empty_dir.label += " TZDIR=";
  empty_dir.environment.back() = "TZDIR=";
  settings.push_back(empty_dir);
  ZoneSetting relative = zone_setting(tzdir_group, "Here/Zone", "zones");
  relative.working_directory = scratch.path().string();
  settings.push_back(relative);
  ZoneSetting relative_system =
      zone_setting(tzdir_group, "Asia/Kolkata", "usr/share/zoneinfo");
  relative_system.working_directory = "/";
  settings.push_back(relative_system);
  ZoneSetting only_dir = zone_setting(tzdir_group, "", dir);
  only_dir.label = "TZ unset TZDIR=" + dir;
  only_dir.environment.front() = "TZ";
  settings.push_back(only_dir);
  for (std::size_t length = 4090; length <= 4100; ++length) {
    settings.push_back(zone_setting(tzdir_group, "Asia/Tokyo",
                                    zone_folder_for_path_of(length)));
  }

  const std::filesystem::path crafted = scratch.path() / "crafted";
  std::filesystem::create_directories(crafted);
  for (const auto& [name, bytes] : crafted_zone_files()) {
    scratch.write_file("crafted/" + name, bytes);
    const std::string path = (crafted / name).string();
    std::vector<ZoneSetting> forms = {
        zone_setting("crafted zone files", path),
        zone_setting("crafted zone files", ":" + path)};
    if (can_mount_privately()) {
      ZoneSetting system = zone_setting("crafted zone files", "");
      system.label = "/etc/localtime: " + name;
      system.environment = {"TZ", "TZDIR"};
      system.localtime = path;
      forms.push_back(system);
    }
    for (ZoneSetting& form : forms) {
      form.left_to_chance = name == "bad_footer";
      settings.push_back(form);
    }
  }
  if (can_mount_privately()) {
    ZoneSetting leap = zone_setting("right/ and posix/ sample", "");
    leap.label = "/etc/localtime: right/Asia/Tokyo";
    leap.environment = {"TZ", "TZDIR"};
    leap.localtime = (zoneinfo / "right/Asia/Tokyo").string();
    settings.push_back(leap);
  }
  return settings;
}

ChildSpec in_setting(ChildSpec spec, const ZoneSetting& setting) {
  spec.environment = setting.environment;
  spec.working_directory = setting.working_directory;
  if (!setting.localtime.empty()) {
    spec.private_mounts = {{setting.localtime, "/etc/localtime"}};
  }
  return spec;
}

// What date shows in the setting, or why it showed nothing.
std::string date_shows(const ZoneSetting& setting) {
  ChildSpec spec;
  spec.argv = {"date", "+%-I:%M.%S%P"};
  spec.console = Console::none;
  const ChildResult run = run_child(in_setting(spec, setting));
  std::string text = run.standard_output;
  if (run.exit_code != 0 || text.empty() || text.back() != '\n') {
    return "(date failed: " + std::to_string(run.exit_code) + " " +
           run.standard_error + ")";
  }
  text.pop_back();
  return text;
}

// Empty when clock12 agrees with date in the setting; else what it showed.
std::string disagreement(const ZoneSetting& setting) {
  if (setting.left_to_chance && footer_left_to_chance) {
    const ChildResult run = run_child(in_setting(clock12(""), setting));
    static const std::regex a_time("(1[0-2]|[1-9]):[0-5][0-9]\\.[0-5][0-9][ap]m");
    if (run.exit_code == 0 && run.standard_error.empty() &&
        std::regex_match(run.terminal, a_time)) {
      return "";
    }
    return "clock12 showed no time: \"" + run.terminal + "\" (return code " +
           std::to_string(run.exit_code) + ", signal " +
           std::to_string(run.signal) + ", error \"" + run.standard_error +
           "\")";
  }
  std::string last;
  // A loaded machine can stretch date, clock12, date over more than a
  // second; only a run that disagrees every time is a mismatch.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string before = date_shows(setting);
    const ChildResult run = run_child(in_setting(clock12(""), setting));
    const std::string after = date_shows(setting);
    if (run.exit_code == 0 && run.standard_error.empty() &&
        (run.terminal == before || run.terminal == after)) {
      return "";
    }
    last = "clock12 showed \"";
    last += run.terminal;
    last += "\" (return code " + std::to_string(run.exit_code);
    last += ", signal " + std::to_string(run.signal);
    last += ", error \"" + run.standard_error;
    last += "\"); date showed \"" + before;
    last += "\" then \"" + after + "\"";
  }
  return last;
}

TEST_F(Clock12, ShowsWhatDateShowsInEveryZoneSetting) {
  ScratchDirectory scratch;
  std::vector<ZoneSetting> settings = zone_settings(scratch);
  std::vector<std::string> results(settings.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned parallel =
      std::clamp(std::thread::hardware_concurrency(), 1U, 16U);
  for (unsigned i = 0; i < parallel; ++i) {
    workers.emplace_back([&] {
      for (std::size_t k = next++; k < settings.size(); k = next++) {
        results[k] = disagreement(settings[k]);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }

  std::map<std::string, std::pair<int, int>> tally;  // agreed, all
  std::string mismatches;
  for (std::size_t k = 0; k < settings.size(); ++k) {
    auto& [agreed, all] = tally[settings[k].group];
    ++all;
    if (results[k].empty()) {
      ++agreed;
    } else {
      mismatches += "\n  " + settings[k].label + ": " + results[k];
    }
  }
  for (const auto& [group, counts] : tally) {
    std::printf("%s: %d of %d agree with date\n", group.c_str(), counts.first,
                counts.second);
  }
  EXPECT_EQ(mismatches, "") << "clock12 and date disagree:" << mismatches;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class Clock12Arguments : public Clock12,
                         public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Clock12Arguments, ChangeNothing) {
  const TimedRun run = run_showing(21 * 3600 + 5 * 60 + 7, GetParam().args);
  expect_shown_on_terminal_only(run);
}

std::vector<std::string> many_arguments() {
  std::vector<std::string> args;
  args.reserve(500);
  for (int i = 0; i < 500; ++i) {
    args.push_back("arg" + std::to_string(i));
  }
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Clock12Arguments,
    testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"OneEmpty", {""}},
                    ArgumentCase{"Options",
                                 {"--help", "-v", "--version", "--"}},
                    ArgumentCase{"Many", many_arguments()},
                    ArgumentCase{"VeryLong", {std::string(100000, 'x')}},
                    ArgumentCase{"NotUtf8", {"\xff\xfe\xc3", "\x80"}},
                    ArgumentCase{"FormatLike", {"%s%n%p", "+%H"}}),
    [](const testing::TestParamInfo<ArgumentCase>& param_info) {
      return std::string(param_info.param.name);
    });

std::string console_failure(const std::string& reason) {
  return "clock12: cannot write to the console: " + reason + "\n";
}

TEST_F(Clock12, WithNoTerminalSaysSoAndReturnsOne) {
  ChildSpec spec = clock12("UTC");
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.standard_error, console_failure("no controlling terminal"));
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_code, 1);
}

#if CLOCK12_BINARY_STATIC
// Shipped static, for its own machine: no interpreter and no dynamic
// section, so one file runs on any Linux of that architecture, nothing is
// looked up or bound at start-up, and no library can be preloaded into it.
// A field of the file in this machine's byte order; s390x files are
// big-endian.
template <typename Unsigned>
Unsigned in_host_order(Unsigned value, bool big_endian) {
  if (!big_endian) {
    return value;
  }
  Unsigned swapped = 0;
  for (std::size_t i = 0; i < sizeof value; ++i) {
    swapped = static_cast<Unsigned>((swapped << 8U) | (value & 0xffU));
    value = static_cast<Unsigned>(value >> 8U);
  }
  return swapped;
}

template <typename Header, typename Segment>
void expect_static_executable(std::ifstream& in, bool big_endian) {
  Header header{};
  in.seekg(0);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  EXPECT_EQ(in_host_order(header.e_machine, big_endian), CLOCK12_BINARY_MACHINE)
      << "built for another machine";
  ASSERT_EQ(in_host_order(header.e_type, big_endian), ET_EXEC)
      << "not a plain (non-PIE) executable";
  in.seekg(static_cast<std::streamoff>(in_host_order(header.e_phoff, big_endian)));
  for (int i = 0; i < in_host_order(header.e_phnum, big_endian); ++i) {
    Segment segment{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
    const auto type = in_host_order(segment.p_type, big_endian);
    EXPECT_NE(type, static_cast<decltype(type)>(PT_INTERP));
    EXPECT_NE(type, static_cast<decltype(type)>(PT_DYNAMIC));
  }
}

TEST_F(Clock12, IsAStaticExecutableForItsMachine) {
  std::ifstream in(binary(), std::ios::binary);
  std::array<unsigned char, EI_NIDENT> ident{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(ident.data()), EI_NIDENT));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(ident.data()), 4),
            ELFMAG);
  ASSERT_EQ(ident[EI_CLASS], CLOCK12_BINARY_CLASS) << "not the expected width";
  const bool big_endian = CLOCK12_BINARY_MACHINE == EM_S390;
  ASSERT_EQ(ident[EI_DATA], big_endian ? ELFDATA2MSB : ELFDATA2LSB)
      << "not the machine's byte order";
  if (ident[EI_CLASS] == ELFCLASS64) {
    expect_static_executable<Elf64_Ehdr, Elf64_Phdr>(in, big_endian);
  } else {
    expect_static_executable<Elf32_Ehdr, Elf32_Phdr>(in, big_endian);
  }
}
#endif

// What stands in the place of the console, or what is missing around it,
// and the error line that clock12 gives for it. Whatever /dev/tty turns out
// to be (a chroot or a container with a plain /dev can have anything there),
// clock12 writes nothing into it and never waits on it; whatever standard
// error is, it ends with return code 1 and no signal.
enum class DevTty {
  terminal,      // the test's pseudo-terminal
  none,          // no controlling terminal at all
  regular_file,  // these are mounted over /dev/tty
  null_device,
  fifo_without_reader,
  fifo_with_reader,
  folder,  // these replace the whole of /dev
  missing,
};

struct RefusalCase {
  const char* name;
  DevTty dev_tty;
  Stream standard_output;
  Stream standard_error;
  std::vector<std::pair<__rlimit_resource_t, rlim_t>> limits;
  const char* reason;  // in the error line; nullptr: none can be read
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Clock12Refusal : public Clock12,
                       public testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    Clock12::SetUp();
    const DevTty kind = GetParam().dev_tty;
    if (kind != DevTty::terminal && kind != DevTty::none &&
        !can_mount_privately()) {
      if (test_setting("CI", "") == "true") {
        GTEST_FAIL() << "cannot make a mount namespace to replace /dev/tty";
      }
      GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    }
  }
  ScratchDirectory scratch_;
};

TEST_P(Clock12Refusal, WritesNothingThereAndSaysWhy) {
  const RefusalCase& c = GetParam();
  const std::string precious = "precious-data\n";
  const std::string tty = (scratch_.path() / "tty").string();
  ChildSpec spec = clock12("UTC");
  spec.standard_output = c.standard_output;
  spec.standard_error = c.standard_error;
  spec.limits = c.limits;
  int reader = -1;
  switch (c.dev_tty) {
    case DevTty::terminal:
      break;
    case DevTty::none:
      spec.console = Console::none;
      break;
    case DevTty::regular_file:
      scratch_.write_file("tty", precious);
      spec.private_mounts = {{tty, "/dev/tty"}};
      break;
    case DevTty::null_device:
      spec.private_mounts = {{"/dev/null", "/dev/tty"}};
      break;
    case DevTty::fifo_without_reader:
    case DevTty::fifo_with_reader:
      ASSERT_EQ(mkfifo(tty.c_str(), 0600), 0) << std::strerror(errno);
      if (c.dev_tty == DevTty::fifo_with_reader) {
        reader = open(tty.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
      }
      spec.private_mounts = {{tty, "/dev/tty"}};
      break;
    case DevTty::folder:
      std::filesystem::create_directories(scratch_.path() / "dev" / "tty");
      spec.private_mounts = {{(scratch_.path() / "dev").string(), "/dev"}};
      break;
    case DevTty::missing:
      std::filesystem::create_directories(scratch_.path() / "dev");
      spec.private_mounts = {{(scratch_.path() / "dev").string(), "/dev"}};
      break;
  }
  // A hang, not a speed: a blocked open would wait for ever.
  spec.timeout = std::chrono::seconds(5);
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out) << "clock12 blocked";
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(run.standard_error,
            c.reason == nullptr ? "" : console_failure(c.reason));
  if (c.dev_tty == DevTty::regular_file) {
    EXPECT_EQ(scratch_.read_file("tty"), precious);
  }
  if (reader >= 0) {
    char got[256];
    const ssize_t length = read(reader, got, sizeof got);
    EXPECT_LE(length, 0) << "written into the FIFO: "
                         << std::string(got, static_cast<std::size_t>(
                                                 std::max<ssize_t>(length, 0)));
    close(reader);
  }
}

const char* const not_a_terminal = "/dev/tty is not a terminal";

INSTANTIATE_TEST_SUITE_P(
    Cases, Clock12Refusal,
    testing::Values(RefusalCase{"RegularFile",
                                DevTty::regular_file,
                                Stream::captured,
                                Stream::captured,
                                {},
                                not_a_terminal},
                    RefusalCase{"NullDevice",
                                DevTty::null_device,
                                Stream::captured,
                                Stream::captured,
                                {},
                                not_a_terminal},
                    RefusalCase{"FifoWithoutReader",
                                DevTty::fifo_without_reader,
                                Stream::captured,
                                Stream::captured,
                                {},
                                not_a_terminal},
                    RefusalCase{"FifoWithReader",
                                DevTty::fifo_with_reader,
                                Stream::captured,
                                Stream::captured,
                                {},
                                not_a_terminal},
                    RefusalCase{"Folder",
                                DevTty::folder,
                                Stream::captured,
                                Stream::captured,
                                {},
                                not_a_terminal},
                    RefusalCase{"Missing",
                                DevTty::missing,
                                Stream::captured,
                                Stream::captured,
                                {},
                                "/dev/tty: No such file or directory"},
                    // With standard error closed, what /dev/tty opens as takes
                    // its number, 2; the error line must not go into it.
                    RefusalCase{"RegularFileWithStandardErrorClosed",
                                DevTty::regular_file,
                                Stream::captured,
                                Stream::closed,
                                {},
                                nullptr},
                    RefusalCase{"FifoWithReaderWithStandardErrorClosed",
                                DevTty::fifo_with_reader,
                                Stream::captured,
                                Stream::closed,
                                {},
                                nullptr},
                    // Standard error that cannot take the line.
                    RefusalCase{"StandardErrorPipeWithoutReader",
                                DevTty::none,
                                Stream::captured,
                                Stream::broken_pipe,
                                {},
                                nullptr},
                    RefusalCase{"StandardErrorFileAtSizeLimit",
                                DevTty::none,
                                Stream::captured,
                                Stream::captured,
                                {{RLIMIT_FSIZE, 0}},
                                nullptr}),
    [](const testing::TestParamInfo<RefusalCase>& param_info) {
      return std::string(param_info.param.name);
    });

#if CLOCK12_BINARY_STATIC
// The console opens as descriptor 1, and nothing above 2 is free. The
// sanitizers' run-time cannot start with so few descriptors, so this runs on
// the static programs alone.
INSTANTIATE_TEST_SUITE_P(
    Static, Clock12Refusal,
    testing::Values(RefusalCase{"NoDescriptorAboveTwo",
                                DevTty::terminal,
                                Stream::closed,
                                Stream::captured,
                                {{RLIMIT_NOFILE, 2}},
                                "no file descriptor above 2 is free"}),
    [](const testing::TestParamInfo<RefusalCase>& param_info) {
      return std::string(param_info.param.name);
    });
#endif

// With standard error closed the terminal would be the first free
// descriptor, 2, and a failed write would send the error line through it
// into the text. The text stops where the write failed, and the return code
// still says so.
TEST_F(Clock12, WithStandardErrorClosedKeepsTheErrorOffTheTerminal) {
  ChildSpec spec = clock12(zone_showing(21 * 3600 + 5 * 60 + 7, utc_now()));
  spec.standard_error = Stream::closed;
  spec.console_write_fault =
      ConsoleWriteFault{ConsoleWriteFault::Kind::fail, 4, EIO};
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.terminal.size(), 4U) << run.terminal;
  EXPECT_EQ(run.terminal.find("clock12"), std::string::npos) << run.terminal;
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_code, 1);
}

// A zone that takes its time to load, here a FIFO that is fed only after a
// wait: the text shows the time once the zone is there, not the time before.
TEST_F(Clock12, ReadsTheClockAfterTheZoneHasLoaded) {
  ScratchDirectory scratch;
  const std::string fifo = (scratch.path() / "zone").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string zone_file = file_bytes(zoneinfo / "UTC");
  ASSERT_FALSE(zone_file.empty()) << "no /usr/share/zoneinfo/UTC";

  // The zone goes in after two seconds, to whoever has the FIFO open then.
  // A C library that does not wait for it never opens it for long, so the
  // feeder gives up after a while.
  std::thread feeder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int attempt = 0; attempt < 300; ++attempt) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        const ssize_t written = write(fd, zone_file.data(), zone_file.size());
        static_cast<void>(written);
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ChildSpec spec = clock12(fifo);
  spec.timeout = std::chrono::seconds(15);
  const ChildResult run = run_child(spec);
  const std::time_t end = utc_now();
  feeder.join();
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  // Read when the text was written: the second the run ended in, or the
  // one before it.
  const std::vector<std::string> allowed = {
      twelve_hour(static_cast<int>((end - 1) % 86400)),
      twelve_hour(static_cast<int>(end % 86400))};
  EXPECT_TRUE(one_of(run.terminal, allowed))
      << "shown \"" << run.terminal << "\", expected " << listed(allowed);
}

struct FaultCase {
  const char* name;
  ConsoleWriteFault fault;
  Stream standard_error;
  const char* terminal;  // everything the terminal shows; nullptr: the time
  int reported;          // the error in the message; 0: the run succeeds
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class Clock12ConsoleFault : public Clock12,
                            public testing::WithParamInterface<FaultCase> {};

TEST_P(Clock12ConsoleFault, StopsAtTheFailedWriteAndSaysWhy) {
  const FaultCase& c = GetParam();
  const TimedRun run =
      run_showing(21 * 3600 + 5 * 60 + 7, {}, c.fault, c.standard_error);
  ASSERT_FALSE(run.result.timed_out);
  ASSERT_EQ(run.allowed.front(), "9:05.07pm");
  if (c.terminal == nullptr) {
    EXPECT_TRUE(one_of(run.result.terminal, run.allowed))
        << run.result.terminal;
  } else {
    EXPECT_EQ(run.result.terminal, c.terminal);
  }
  EXPECT_EQ(run.result.standard_output, "");
  const bool captured = c.standard_error == Stream::captured;
  EXPECT_EQ(run.result.standard_error,
            c.reported == 0 || !captured
                ? ""
                : console_failure(std::strerror(c.reported)));
  EXPECT_EQ(run.result.exit_code, c.reported == 0 ? 0 : 1);
}

using Kind = ConsoleWriteFault::Kind;

INSTANTIATE_TEST_SUITE_P(
    Faults, Clock12ConsoleFault,
    testing::Values(
        // Interrupted writes are retried, and the text arrives whole.
        FaultCase{"Interrupted",
                  {Kind::interrupt, 0, 0},
                  Stream::captured,
                  nullptr,
                  0},
        // A terminal gone before the first character, or part way.
        FaultCase{
            "HungUpAtOnce", {Kind::fail, 0, EIO}, Stream::captured, "", EIO},
        FaultCase{"HungUpAfterHour",
                  {Kind::fail, 4, EIO},
                  Stream::captured,
                  "9:05",
                  EIO},
        FaultCase{"HungUpAtLastLetter",
                  {Kind::fail, 8, EIO},
                  Stream::captured,
                  "9:05.07p",
                  EIO},
        FaultCase{
            "NoSpace", {Kind::fail, 2, ENOSPC}, Stream::captured, "9:", ENOSPC},
        // A write that makes no progress is a failure too, not a retry.
        FaultCase{"NoProgress",
                  {Kind::no_progress, 3, 0},
                  Stream::captured,
                  "9:0",
                  EIO},
        // Standard error on the same terminal: the line starts on a line of
        // its own once part of the time is there, and only then.
        FaultCase{"ErrorOnTheTerminalAfterHour",
                  {Kind::fail, 4, EIO},
                  Stream::terminal,
                  "9:05\r\nclock12: cannot write to the console: "
                  "Input/output error\r\n",
                  EIO},
        FaultCase{"ErrorOnTheTerminalAtOnce",
                  {Kind::fail, 0, EIO},
                  Stream::terminal,
                  "clock12: cannot write to the console: "
                  "Input/output error\r\n",
                  EIO}),
    [](const testing::TestParamInfo<FaultCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

// clock12's local time in every zone setting, against date's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/posix/clock12_run.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/twelve_hour.h"
#include "tests/support/zone_files.h"

namespace {

// clock12 against date, run in the same zone setting just before and just
// after it: the text must be the one of the two. date reads the zone with
// glibc and clock12 with its own reader, and a table of settings covers what
// users and hostile input give them: every zone file, POSIX rules valid and
// not, TZDIR in its forms, and zone files made to break a reader. One of
// those, a footer "M99", makes glibc read past its month table; the reader
// holds standard time there instead, which is what x86-64's glibc happens
// to read too (the reader's own test pins it down).
struct ZoneSetting {
  std::string group;  // where the result is counted
  std::string label;  // how a mismatch names it
  // TZ and TZDIR, each "NAME=value" or "NAME" alone for unset.
  std::vector<std::string> environment;
  std::string working_directory;
  // Files mounted over /etc/localtime for both programs alone.
  std::string localtime;
};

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

// The settings in which musl and glibc give the same time, for the portable
// program built with musl: real zones by name, and POSIX rules with their
// dates, in the forms POSIX gives them. Elsewhere the two part on purpose:
// musl ignores TZDIR, reads right/ zones as UTC, takes the US dates for a
// rule without its own, reads a name as a rule before it looks for the
// file (EST5EDT, GB-Eire), takes a rule after ':' for a file name, and
// reads its own ways into odd names and files.
const char* const agreed_rules[] = {
    "UTC0",
    "JST-9",
    "<+0530>-5:30",
    "XYZ-05:30:07",
    "EST5EDT,M3.2.0,M11.1.0",
    "NZST-12NZDT,M9.5.0,M4.1.0/3",
    "AAA3BBB,J60/2,J300/2",
    "AAA3BBB,59,299",
    "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45"};

// No TZ at all, nor TZDIR: the system's zone, /etc/localtime.
ZoneSetting tz_unset(const std::string& group) {
  ZoneSetting unset = zone_setting(group, "");
  unset.label = "TZ unset";
  unset.environment = {"TZ", "TZDIR"};
  return unset;
}

std::vector<ZoneSetting> agreed_zone_settings() {
  std::vector<ZoneSetting> settings;
  const std::regex rule_like("[A-Za-z]+[-+0-9].*");
  for (const std::string& name : zone_names(zoneinfo)) {
    if (std::regex_match(name, rule_like)) {
      continue;
    }
    settings.push_back(zone_setting("zone files, TZ=name", name));
    settings.push_back(zone_setting("zone files, TZ=:name", ":" + name));
  }
  for (const std::string& name : every(10, zone_names(zoneinfo / "posix"))) {
    settings.push_back(zone_setting("posix/ sample", name));
  }
  for (const char* rule : agreed_rules) {
    settings.push_back(zone_setting("rules", rule));
  }
  settings.push_back(tz_unset("rules"));
  return settings;
}

std::vector<ZoneSetting> zone_settings(const ScratchDirectory& scratch) {
  if (suite_machine.zones_agreed) {
    return agreed_zone_settings();
  }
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
  settings.push_back(tz_unset("rules and odd names"));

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
  // As getenv finds them: the first of two TZ entries, and neither a TZX
  // before TZ nor a TZDIRX, which only begin with the names. qemu-user
  // gives its guest one entry of each name, the last, so two TZ entries
  // reach a program only when it runs natively.
  if (emulator().empty()) {
    ZoneSetting twice = zone_setting(tzdir_group, "Asia/Tokyo");
    twice.label = "TZ=Asia/Tokyo then TZ=UTC";
    twice.environment.push_back("TZ=UTC");
    settings.push_back(twice);
  }
  ZoneSetting longer_tz = zone_setting(tzdir_group, "UTC");
  longer_tz.label = "TZX=Asia/Tokyo then TZ=UTC";
  longer_tz.environment.insert(longer_tz.environment.begin(), "TZX=Asia/Tokyo");
  settings.push_back(longer_tz);
  ZoneSetting longer_tzdir = zone_setting(tzdir_group, "Here/Zone");
  longer_tzdir.label = "TZ=Here/Zone TZDIRX=" + dir;
  longer_tzdir.environment.push_back("TZDIRX=" + dir);
  settings.push_back(longer_tzdir);
  // A TZDIRX beside the real TZDIR must not take its place, ahead of it or
  // behind it: in its folder Here/Zone is another zone (Sydney's). Both
  // orders, since qemu-user hands its guest the environment reversed.
  const std::filesystem::path elsewhere = scratch.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere / "Here");
  std::filesystem::copy_file(zoneinfo / "Australia/Sydney",
                             elsewhere / "Here/Zone");
  const std::string tzdirx = "TZDIRX=" + elsewhere.string();
  for (const bool ahead : {true, false}) {
    ZoneSetting both = zone_setting(tzdir_group, "Here/Zone", dir);
    const auto at = ahead ? both.environment.end() - 1 : both.environment.end();
    both.environment.insert(at, tzdirx);
    both.label =
        "TZ=Here/Zone " + both.environment[1] + " then " + both.environment[2];
    settings.push_back(both);
  }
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
    for (const ZoneSetting& form : forms) {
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

// What date shows in the setting, or why it showed nothing: at the time it
// reads, or, with `stamp` (a file), at the file's time, which is set to
// `instant` first. A file's time rather than -d @instant, whose parse has
// glibc reckon the present before the instant, and glibc's answer in some
// zones hangs on what it reckoned before.
std::string date_shows(const ZoneSetting& setting,
                       const std::string& stamp = "", std::time_t instant = 0) {
  ChildSpec spec;
  spec.argv = {"date", "+%-I:%M.%S%P"};
  if (!stamp.empty()) {
    const int fd = open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const timespec times[2] = {{instant, 0}, {instant, 0}};
    if (fd < 0 || futimens(fd, times) != 0) {
      const std::string why = std::strerror(errno);
      if (fd >= 0) {
        close(fd);
      }
      return "(cannot date " + stamp + ": " + why + ")";
    }
    close(fd);
    spec.argv.insert(spec.argv.begin() + 1, {"-r", stamp});
  }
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

// Empty when clock12 shows what date shows in the setting at a second that
// the run spans; else what each showed. date runs just before clock12 and
// just after it; on a loaded machine the three can take more than a second,
// and clock12 may then read a second between date's two, whose text date
// gives again from `stamp`, a file of the caller's.
std::string disagreement(const ZoneSetting& setting, const std::string& stamp) {
  const std::time_t start = utc_now();
  const std::string before = date_shows(setting);
  const ChildResult run = run_child(in_setting(clock12(""), setting));
  const std::string after = date_shows(setting);
  const std::time_t end = utc_now();
  std::vector<std::string> between;
  for (std::time_t second = start + 1; second < end; ++second) {
    between.push_back(date_shows(setting, stamp, second));
  }
  if (run.exit_code == 0 && run.standard_error.empty() &&
      (run.terminal == before || run.terminal == after ||
       one_of(run.terminal, between))) {
    return "";
  }
  std::string shown = "clock12 showed \"";
  shown += run.terminal;
  shown += "\" (return code " + std::to_string(run.exit_code);
  shown += ", signal " + std::to_string(run.signal);
  shown += ", error \"" + run.standard_error;
  shown += "\"); date showed \"" + before;
  shown += "\" then \"" + after + "\"";
  if (!between.empty()) {
    shown += ", and between them " + listed(between);
  }
  return shown;
}

// The CPUs that this process may run on, as nproc counts them: under
// taskset or in a container given a CPU set, hardware_concurrency still gives
// every CPU of the machine, and as many workers as that would crowd the few
// there are, stretching each run.
unsigned usable_cpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  }
  return std::thread::hardware_concurrency();
}

TEST_F(Clock12, ShowsWhatDateShowsInEveryZoneSetting) {
  ScratchDirectory scratch;
  std::vector<ZoneSetting> settings = zone_settings(scratch);
  std::vector<std::string> results(settings.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned parallel = std::clamp(usable_cpus(), 1U, 16U);
  for (unsigned i = 0; i < parallel; ++i) {
    workers.emplace_back([&, i] {
      const std::string stamp =
          (scratch.path() / ("stamp-" + std::to_string(i))).string();
      for (std::size_t k = next++; k < settings.size(); k = next++) {
        results[k] = disagreement(settings[k], stamp);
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

// A zone that takes its time to load, here a FIFO that is fed only after a
// wait: the text shows the time once the zone is there, not the time before.
TEST_F(Clock12, ReadsTheClockAfterTheZoneHasLoaded) {
  if (suite_machine.zones_agreed) {
    GTEST_SKIP() << "musl maps zone files and does not wait for a FIFO";
  }
  ScratchDirectory scratch;
  const std::string fifo = (scratch.path() / "zone").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string zone_file = file_bytes(zoneinfo / "UTC");
  ASSERT_FALSE(zone_file.empty()) << "no /usr/share/zoneinfo/UTC";

  // The zone goes in after two seconds, to whoever has the FIFO open then.
  // A C library that does not wait for it never opens it for long, so the
  // feeder gives up after a while.
  std::time_t fed = 0;
  std::thread feeder([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int attempt = 0; attempt < 300; ++attempt) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        fed = utc_now();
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
  ASSERT_NE(fed, 0) << "clock12 never opened the zone file";
  // Read after the zone went in, and before the run ended, however long a
  // loaded machine takes to end it.
  std::vector<std::string> allowed;
  for (std::time_t second = fed; second <= end; ++second) {
    allowed.push_back(twelve_hour(static_cast<int>(second % 86400)));
  }
  EXPECT_TRUE(one_of(run.terminal, allowed))
      << "shown \"" << run.terminal << "\", expected " << listed(allowed);
}

}  // namespace

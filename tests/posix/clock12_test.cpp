// The shipped clock12 binary, end to end: on a pseudo-terminal, with no
// terminal, and with a console that fails.
//
// clock12 is linked statically, so no preloaded library can set its clock.
// Instead each run gets a POSIX zone whose offset makes the real clock read,
// in local time, the time of day that the test wants to see.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/twelve_hour.h"

namespace {

std::string binary() { return test_setting("CLOCK12_BINARY", CLOCK12_BINARY); }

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
  std::snprintf(zone, sizeof zone, "<CLK>%c%02d:%02d:%02d",
                offset < 0 ? '-' : '+', size / 3600, size / 60 % 60, size % 60);
  return zone;
}

ChildSpec clock12(const std::string& zone,
                  const std::vector<std::string>& args = {}) {
  ChildSpec spec;
  spec.argv = {binary()};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment = {"TZ=" + zone};
  return spec;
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
                     std::optional<ConsoleWriteFault> fault = {}) {
  const std::time_t start = early_in_a_second();
  ChildSpec spec = clock12(zone_showing(second_of_day, start), args);
  spec.console_write_fault = fault;
  return run_timed(spec, start, [&](std::time_t t) {
    return twelve_hour(static_cast<int>((second_of_day + (t - start)) % 86400));
  });
}

bool one_of(const std::string& text, const std::vector<std::string>& allowed) {
  for (const std::string& candidate : allowed) {
    if (text == candidate) {
      return true;
    }
  }
  return false;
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
  int hour;
  int minute;
  int second;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
  *out << c.hour << ':' << c.minute << ':' << c.second;
}

class Clock12AtTime : public Clock12,
                      public testing::WithParamInterface<TimeCase> {};

TEST_P(Clock12AtTime, ShowsTheTimeOnTheTerminalOnly) {
  const TimeCase& c = GetParam();
  const TimedRun run = run_showing(c.hour * 3600 + c.minute * 60 + c.second);
  expect_shown_on_terminal_only(run);
}

INSTANTIATE_TEST_SUITE_P(TellingTimes, Clock12AtTime,
                         testing::Values(TimeCase{0, 0, 0}, TimeCase{0, 59, 59},
                                         TimeCase{1, 0, 0}, TimeCase{9, 5, 7},
                                         TimeCase{11, 59, 59},
                                         TimeCase{12, 0, 0}, TimeCase{13, 0, 0},
                                         TimeCase{21, 5, 7},
                                         TimeCase{23, 59, 59}));

// What glibc makes of a zone, for comparison: the test runs on glibc, like
// the rest of the system, whatever the C library of the binary under test.
// An empty `tzdir` is the system's.
struct ZoneSetting {
  std::string zone;
  std::string tzdir;
};

template <typename Use>
auto with_zone(const ZoneSetting& setting, Use use) {
  const std::string saved_zone = test_setting("TZ", "");
  const std::string saved_tzdir = test_setting("TZDIR", "");
  const auto set_or_unset = [](const char* name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  };
  set_or_unset("TZ", setting.zone);
  set_or_unset("TZDIR", setting.tzdir);
  tzset();
  const auto result = use();
  set_or_unset("TZ", saved_zone);
  set_or_unset("TZDIR", saved_tzdir);
  tzset();
  return result;
}

std::tm local_time_in(const ZoneSetting& setting, std::time_t utc) {
  return with_zone(setting, [&] {
    std::tm local{};
    localtime_r(&utc, &local);
    return local;
  });
}

std::string shown_in_zone(const ZoneSetting& setting, std::time_t utc) {
  const std::tm local = local_time_in(setting, utc);
  return twelve_hour(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

bool summer_time_now(const ZoneSetting& setting) {
  return local_time_in(setting, utc_now()).tm_isdst > 0;
}

struct ZoneCase {
  const char* zone;
  // Run under a TZDIR of the test's own, in which the zone's name holds a
  // zone that is in the other season from the real one today: summer time
  // where the real zone has winter time now, and winter time where it has
  // summer time. Both seasons are then covered, whatever the date.
  bool other_season;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
  *out << c.zone << (c.other_season ? " (other season)" : "");
}

class Clock12InZone : public Clock12,
                      public testing::WithParamInterface<ZoneCase> {
 protected:
  // A zone file of the system's that has, today, the other season from
  // `zone`.
  static std::string other_season_from(const char* zone) {
    const bool summer = summer_time_now({zone, ""});
    for (const char* candidate :
         {"Europe/London", "Australia/Sydney", "Etc/GMT+5"}) {
      if (summer_time_now({candidate, ""}) != summer) {
        return candidate;
      }
    }
    return "";
  }

  ScratchDirectory tzdir_;
};

// The zone file of TZ's name wins over reading the name as a POSIX rule, as
// in glibc: EST5EDT and its kin have their files' summer time, W-SU and
// GB-Eire their files' offsets.
TEST_P(Clock12InZone, FollowsTheZoneDatabaseAsGlibcDoes) {
  const ZoneCase& c = GetParam();
  ZoneSetting setting{c.zone, ""};
  if (c.other_season) {
    const std::string source = other_season_from(c.zone);
    ASSERT_FALSE(source.empty()) << "no zone in the other season today";
    const std::string name = c.zone[0] == ':' ? c.zone + 1 : c.zone;
    const std::filesystem::path copy = tzdir_.path() / name;
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file("/usr/share/zoneinfo/" + source, copy);
    setting.tzdir = tzdir_.path().string();
    ASSERT_NE(summer_time_now(setting), summer_time_now({c.zone, ""}))
        << source << " did not give " << c.zone << " the other season";
  }
  ChildSpec spec = clock12(setting.zone);
  if (!setting.tzdir.empty()) {
    spec.environment.push_back("TZDIR=" + setting.tzdir);
  }
  const TimedRun run = run_timed(spec, early_in_a_second(), [&](std::time_t t) {
    return shown_in_zone(setting, t);
  });
  EXPECT_TRUE(one_of(run.result.terminal, run.allowed))
      << "shown \"" << run.result.terminal << "\", expected "
      << listed(run.allowed);
  EXPECT_EQ(run.result.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Named, Clock12InZone,
    testing::Values(ZoneCase{"UTC", false}, ZoneCase{"Asia/Kolkata", false},
                    ZoneCase{"America/St_Johns", false},
                    ZoneCase{"Pacific/Kiritimati", false},
                    ZoneCase{"Pacific/Pago_Pago", false},
                    ZoneCase{"EST5EDT", false}, ZoneCase{"EST5EDT", true},
                    ZoneCase{":EST5EDT", false}, ZoneCase{"PST8PDT", false},
                    ZoneCase{"PST8PDT", true}, ZoneCase{"CST6CDT", false},
                    ZoneCase{"CST6CDT", true}, ZoneCase{"MST7MDT", false},
                    ZoneCase{"MST7MDT", true}, ZoneCase{"W-SU", false},
                    ZoneCase{"W-SU", true}, ZoneCase{"GB-Eire", false},
                    ZoneCase{"GB-Eire", true},
                    ZoneCase{"America/New_York", true}),
    [](const testing::TestParamInfo<ZoneCase>& param_info) {
      std::string name;
      for (const char* letter = param_info.param.zone; *letter != '\0';
           ++letter) {
        name += std::isalnum(static_cast<unsigned char>(*letter)) != 0 ? *letter
                                                                       : '_';
      }
      return name + (param_info.param.other_season ? "_other_season" : "");
    });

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
  for (int i = 0; i < 500; ++i) {
    args.push_back("arg" + std::to_string(i));
  }
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Clock12Arguments,
    testing::Values(ArgumentCase{"none", {}}, ArgumentCase{"one_empty", {""}},
                    ArgumentCase{"options",
                                 {"--help", "-v", "--version", "--"}},
                    ArgumentCase{"many", many_arguments()},
                    ArgumentCase{"very_long", {std::string(100000, 'x')}},
                    ArgumentCase{"not_utf8", {"\xff\xfe\xc3", "\x80"}},
                    ArgumentCase{"format_like", {"%s%n%p", "+%H"}}),
    [](const testing::TestParamInfo<ArgumentCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The binary's own C library's text for an error, not the test's: musl and
// glibc word some of them differently.
std::string error_text(int error) {
  const bool musl =
      test_setting("CLOCK12_BINARY_LIBC", CLOCK12_BINARY_LIBC) == "musl";
  switch (error) {
    case EIO:
      return musl ? "I/O error" : "Input/output error";
    case ENOSPC:
      return "No space left on device";
    default:
      ADD_FAILURE() << "no text for error " << error;
      return "";
  }
}

std::string console_failure(int error) {
  return "clock12: cannot write to the console: " + error_text(error) + "\n";
}

TEST_F(Clock12, WithNoTerminalSaysSoAndReturnsOne) {
  ChildSpec spec = clock12("UTC");
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.standard_error,
            "clock12: cannot write to the console: no controlling terminal\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_code, 1);
}

// Shipped static: no interpreter and no dynamic section, so nothing is
// looked up or bound at start-up, and no library can be preloaded into it.
TEST_F(Clock12, IsLinkedStatically) {
  if (CLOCK12_BINARY_STATIC == 0) {
    GTEST_SKIP() << "the sanitizers need a dynamic build";
  }
  std::ifstream in(binary(), std::ios::binary);
  Elf64_Ehdr header{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(header.e_ident), 4),
            ELFMAG);
  ASSERT_EQ(header.e_type, ET_EXEC) << "not a plain (non-PIE) executable";
  in.seekg(static_cast<std::streamoff>(header.e_phoff));
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
    EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_INTERP));
    EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_DYNAMIC));
  }
}

// Something other than the terminal in the place of /dev/tty, as in a chroot
// or a container with a plain /dev: clock12 writes nothing into it, says so
// and fails, and never waits on it.
struct DevTtyCase {
  const char* name;
  enum class Kind { regular_file, null_device, fifo_without_reader } kind;
};

void PrintTo(const DevTtyCase& c, std::ostream* out) { *out << c.name; }

class Clock12DevTty : public Clock12,
                      public testing::WithParamInterface<DevTtyCase> {
 protected:
  void SetUp() override {
    Clock12::SetUp();
    if (!can_replace_dev_tty()) {
      if (test_setting("CI", "") == "true") {
        GTEST_FAIL() << "cannot make a mount namespace to replace /dev/tty";
      }
      GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    }
  }
  ScratchDirectory scratch_;
};

TEST_P(Clock12DevTty, WritesNothingIntoWhatIsNotATerminal) {
  using Kind = DevTtyCase::Kind;
  const DevTtyCase& c = GetParam();
  const std::string precious = "precious-data\n";
  std::string replacement = "/dev/null";
  if (c.kind == Kind::regular_file) {
    scratch_.write_file("tty", precious);
    replacement = (scratch_.path() / "tty").string();
  } else if (c.kind == Kind::fifo_without_reader) {
    replacement = (scratch_.path() / "tty").string();
    ASSERT_EQ(mkfifo(replacement.c_str(), 0600), 0) << std::strerror(errno);
  }
  ChildSpec spec = clock12("UTC");
  spec.dev_tty_replacement = replacement;
  // A hang, not a speed: a blocked open would wait for ever.
  spec.timeout = std::chrono::seconds(5);
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out) << "clock12 blocked on /dev/tty";
  EXPECT_EQ(run.standard_error,
            "clock12: cannot write to the console: /dev/tty is not a "
            "terminal\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(run.exit_code, 1);
  if (c.kind == Kind::regular_file) {
    EXPECT_EQ(scratch_.read_file("tty"), precious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replaced, Clock12DevTty,
    testing::Values(DevTtyCase{"regular_file", DevTtyCase::Kind::regular_file},
                    DevTtyCase{"null_device", DevTtyCase::Kind::null_device},
                    DevTtyCase{"fifo_without_reader",
                               DevTtyCase::Kind::fifo_without_reader}),
    [](const testing::TestParamInfo<DevTtyCase>& param_info) {
      return std::string(param_info.param.name);
    });

// With standard error closed the terminal would be the first free
// descriptor, 2, and a failed write would send the error line through it
// into the text. The text stops where the write failed, and the return code
// still says so.
TEST_F(Clock12, WithStandardErrorClosedKeepsTheErrorOffTheTerminal) {
  ChildSpec spec = clock12(zone_showing(21 * 3600 + 5 * 60 + 7, utc_now()));
  spec.close_stderr = true;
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
  const std::string zone_file = [] {
    std::ifstream in("/usr/share/zoneinfo/UTC", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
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
  const char* shown;  // what reached the terminal before it failed
  int reported;       // the error in the message; 0: the run succeeds
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class Clock12ConsoleFault : public Clock12,
                            public testing::WithParamInterface<FaultCase> {};

TEST_P(Clock12ConsoleFault, StopsAtTheFailedWriteAndSaysWhy) {
  const FaultCase& c = GetParam();
  const TimedRun run = run_showing(21 * 3600 + 5 * 60 + 7, {}, c.fault);
  ASSERT_FALSE(run.result.timed_out);
  ASSERT_EQ(run.allowed.front(), "9:05.07pm");
  if (c.reported == 0) {
    EXPECT_TRUE(one_of(run.result.terminal, run.allowed))
        << run.result.terminal;
  } else {
    EXPECT_EQ(run.result.terminal, c.shown);
  }
  EXPECT_EQ(run.result.standard_output, "");
  EXPECT_EQ(run.result.standard_error,
            c.reported == 0 ? "" : console_failure(c.reported));
  EXPECT_EQ(run.result.exit_code, c.reported == 0 ? 0 : 1);
}

using Kind = ConsoleWriteFault::Kind;

INSTANTIATE_TEST_SUITE_P(
    Faults, Clock12ConsoleFault,
    testing::Values(
        // Interrupted writes are retried, and the text arrives whole.
        FaultCase{"interrupted", {Kind::interrupt, 0, 0}, "", 0},
        // A terminal gone before the first character, or part way.
        FaultCase{"hung_up_at_once", {Kind::fail, 0, EIO}, "", EIO},
        FaultCase{"hung_up_after_hour", {Kind::fail, 4, EIO}, "9:05", EIO},
        FaultCase{
            "hung_up_at_last_letter", {Kind::fail, 8, EIO}, "9:05.07p", EIO},
        FaultCase{"no_space", {Kind::fail, 2, ENOSPC}, "9:", ENOSPC},
        // A write that makes no progress is a failure too, not a retry.
        FaultCase{"no_progress", {Kind::no_progress, 3, 0}, "9:0", EIO}),
    [](const testing::TestParamInfo<FaultCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

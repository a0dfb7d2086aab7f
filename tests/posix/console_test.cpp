// The console: no terminal, something else in the place of /dev/tty,
// standard error that cannot take the line, and writes that fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/posix/clock12_run.h"
#include "tests/support/child_process.h"
#include "tests/support/console_write_fault.h"
#include "tests/support/scratch_directory.h"

namespace {

TEST_F(Clock12, WithNoTerminalSaysSoAndReturnsOne) {
  ChildSpec spec = clock12("UTC");
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.standard_error, console_failure("no controlling terminal"));
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_code, 1);
}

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
  random_device,  // answers TCGETS with EINVAL, not ENOTTY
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
  std::vector<int> open_descriptors = {};  // inherited above 2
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
  spec.open_descriptors = c.open_descriptors;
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
    case DevTty::random_device:
      spec.private_mounts = {{"/dev/urandom", "/dev/tty"}};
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
                    RefusalCase{"RandomDevice",
                                DevTty::random_device,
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

#if !CLOCK12_SANITIZED
// The console opens as descriptor 1, and nothing above 2 is free: the limit
// allows none (EINVAL), or the one it allows is taken (EMFILE). The
// sanitizers' run-time cannot start with so few descriptors, so this runs on
// the static programs alone.
INSTANTIATE_TEST_SUITE_P(
    Static, Clock12Refusal,
    testing::Values(RefusalCase{"NoDescriptorAboveTwo",
                                DevTty::terminal,
                                Stream::closed,
                                Stream::captured,
                                {{RLIMIT_NOFILE, 2}},
                                "no file descriptor above 2 is free"},
                    RefusalCase{"OnlyDescriptorAboveTwoTaken",
                                DevTty::terminal,
                                Stream::closed,
                                Stream::captured,
                                {{RLIMIT_NOFILE, 4}},
                                "no file descriptor above 2 is free",
                                {3}}),
    [](const testing::TestParamInfo<RefusalCase>& param_info) {
      return std::string(param_info.param.name);
    });
#endif

// A terminal held by flow control (Ctrl-S) while clock12 runs: it waits for
// the terminal to resume, then shows the time.
TEST_F(Clock12, WaitsForAStoppedTerminal) {
  const std::time_t start = early_in_a_second();
  const int second_of_day = 21 * 3600 + 5 * 60 + 7;
  ChildSpec spec = clock12(zone_showing(second_of_day, start));
  spec.stopped_for = std::chrono::milliseconds(500);
  expect_shown_on_terminal_only(run_timed_showing(spec, second_of_day, start));
}

// What the terminal may show when a fault stops the time after `shown`
// characters and `after` follows: the text of each second that the run
// spanned, cut there, since a run that spans two may have read either.
std::vector<std::string> cut_to(const std::vector<std::string>& allowed,
                                std::size_t shown, const std::string& after) {
  std::vector<std::string> cut;
  cut.reserve(allowed.size());
  for (const std::string& text : allowed) {
    cut.push_back(text.substr(0, shown) + after);
  }
  return cut;
}

// With standard error closed the terminal would be the first free
// descriptor, 2, and a failed write would send the error line through it
// into the text. The text stops where the write failed, and the return code
// still says so.
TEST_F(Clock12, WithStandardErrorClosedKeepsTheErrorOffTheTerminal) {
  const TimedRun run = run_showing(
      21 * 3600 + 5 * 60 + 7, {},
      ConsoleWriteFault{ConsoleWriteFault::Kind::fail, 4, EIO}, Stream::closed);
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.terminal.size(), 4U) << run.result.terminal;
  EXPECT_EQ(run.result.terminal.find("clock12"), std::string::npos)
      << run.result.terminal;
  const std::vector<std::string> cut = cut_to(run.allowed, 4, "");
  EXPECT_TRUE(one_of(run.result.terminal, cut))
      << "shown \"" << run.result.terminal << "\", expected " << listed(cut);
  EXPECT_EQ(run.result.standard_output, "");
  EXPECT_EQ(run.result.exit_code, 1);
}

struct FaultCase {
  const char* name;
  ConsoleWriteFault fault;
  Stream standard_error;
  // The terminal shows the first `shown` characters of the time (npos: all
  // of it), then `after`.
  std::size_t shown;
  const char* after;
  int reported;  // the error in the message; 0: the run succeeds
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
  const std::vector<std::string> expected =
      cut_to(run.allowed, c.shown, c.after);
  EXPECT_TRUE(one_of(run.result.terminal, expected))
      << "shown \"" << run.result.terminal << "\", expected "
      << listed(expected);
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
                  std::string::npos,
                  "",
                  0},
        // A terminal gone before the first character, or part way: at
        // 9:05.07pm these show "", "9:05" and "9:05.07p".
        FaultCase{
            "HungUpAtOnce", {Kind::fail, 0, EIO}, Stream::captured, 0, "", EIO},
        FaultCase{"HungUpAfterHour",
                  {Kind::fail, 4, EIO},
                  Stream::captured,
                  4,
                  "",
                  EIO},
        FaultCase{"HungUpAtLastLetter",
                  {Kind::fail, 8, EIO},
                  Stream::captured,
                  8,
                  "",
                  EIO},
        FaultCase{"NoSpace",
                  {Kind::fail, 2, ENOSPC},
                  Stream::captured,
                  2,
                  "",
                  ENOSPC},
        // A write that makes no progress is a failure too, not a retry.
        FaultCase{"NoProgress",
                  {Kind::no_progress, 3, 0},
                  Stream::captured,
                  3,
                  "",
                  EIO},
        // Standard error on the same terminal: the line starts on a line of
        // its own once part of the time is there, and only then.
        FaultCase{"ErrorOnTheTerminalAfterHour",
                  {Kind::fail, 4, EIO},
                  Stream::terminal,
                  4,
                  "\r\nclock12: cannot write to the console: "
                  "Input/output error\r\n",
                  EIO},
        FaultCase{"ErrorOnTheTerminalAtOnce",
                  {Kind::fail, 0, EIO},
                  Stream::terminal,
                  0,
                  "clock12: cannot write to the console: "
                  "Input/output error\r\n",
                  EIO}),
    [](const testing::TestParamInfo<FaultCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

// The time of day that clock12 shows, at the turns of the day, on the
// oldest CPUs it serves, and whatever its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tests/posix/clock12_run.h"
#include "tests/support/child_process.h"

namespace {

// Runs clock12 as a child process at chosen seconds of a day, on named CPUs and with odd
// arguments, and checks the text it shows. Each case boils down to a second of the day, which goes
// to run_showing, or to run_timed_showing when the command line has to be built here; the TimedRun
// that comes back is then judged by expect_shown_on_terminal_only. The parameterized suites share
// the Clock12 fixture and take their test names from each case's name.
struct TimeCase {
  const char* name;
  int hour;
  int minute;
  int second;
};

// gtest finds this by argument type; without it a failure would dump the struct's bytes.
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class Clock12AtTime : public Clock12,
                      public testing::WithParamInterface<TimeCase> {};

TEST_P(Clock12AtTime, ShowsTheTimeOnTheTerminalOnly) {
  const TimeCase& c = GetParam();
  // Seconds since midnight, from 0 to 86399: 9:05:07 gives 32400 + 300 + 7 = 32707.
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
      // gtest needs these names unique within the suite and made of letters, digits and
      // underscores.
      return std::string(param_info.param.name);
    });

#if !CLOCK12_SANITIZED
// The oldest CPUs that the program's users have, each under qemu-user with
// that CPU: an instruction that one lacks ends the run with SIGILL. The
// shipped, static programs only: the sanitizers' run-time does not start
// under qemu-user.
TEST_F(Clock12, ShowsTheTimeOnTheOldestCpusItServes) {
  const std::string qemu = test_setting("CLOCK12_QEMU", suite_machine.qemu);
  const std::string cpus = suite_machine.oldest_cpus;
  if (cpus == "-") {
    GTEST_SKIP() << "qemu-user models none of this machine's oldest CPUs";
  }
  // Only "-" may skip the test; an empty list fails, so a machine without an entry is noticed.
  ASSERT_FALSE(cpus.empty()) << "no oldest CPU named for this machine";
  if (qemu.empty()) {
    GTEST_SKIP() << "no qemu-user for this machine";
  }
  // Splits at commas. For "a,b" the first turn takes [0, 1) and sets at to 2; the second finds no
  // comma, so end is 3 and at becomes 4, past the size of 3.
  for (std::size_t at = 0; at <= cpus.size();) {
    const std::size_t end = std::min(cpus.find(',', at), cpus.size());
    const std::string cpu = cpus.substr(at, end - at);
    at = end + 1;
    SCOPED_TRACE("-cpu " + cpu);
    const int second_of_day = 21 * 3600 + 5 * 60 + 7;
    // Taken anew for each CPU, and the same start must go to both the zone and the run.
    const std::time_t start = early_in_a_second();
    const TimedRun run =
        run_timed_showing(clock12_through({qemu, "-cpu", cpu},
                                          zone_showing(second_of_day, start)),
                          second_of_day, start);
    EXPECT_EQ(run.result.signal, 0) << "ended by signal " << run.result.signal;
    expect_shown_on_terminal_only(run);
  }
}
#endif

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

// Builds "arg0" to "arg499".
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

}  // namespace

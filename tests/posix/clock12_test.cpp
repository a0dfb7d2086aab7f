// The installed-style clock12 binary, end to end: on a pseudo-terminal with
// the clock set by faketime, with no terminal, and with a failing console.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

std::string binary() { return test_setting("CLOCK12_BINARY", CLOCK12_BINARY); }
std::string faketime() {
  return test_setting("CLOCK12_FAKETIME", CLOCK12_FAKETIME);
}
std::string write_fault() {
  return test_setting("CLOCK12_WRITE_FAULT", CLOCK12_WRITE_FAULT);
}

// Seconds since the epoch of a UTC date and time, so that faketime's
// setting does not depend on the zone that the test itself runs in.
std::string epoch_of(const char* utc) {
  std::tm fields{};
  if (strptime(utc, "%Y-%m-%d %H:%M:%S", &fields) == nullptr) {
    ADD_FAILURE() << "bad time " << utc;
  }
  return std::to_string(timegm(&fields));
}

// clock12 run at a frozen UTC instant, in the given zone.
ChildSpec at_time(const char* utc, std::vector<std::string> args = {},
                  const char* zone = "UTC") {
  std::string frozen_at = "@";
  frozen_at += epoch_of(utc);
  ChildSpec spec;
  spec.argv = {faketime(), "-f", frozen_at, binary()};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment = {std::string("TZ=") + zone, "FAKETIME_FMT=%s",
                      "CLOCK12_TEST_WRITE_FAULT"};
  return spec;
}

class Clock12 : public testing::Test {
 protected:
  void SetUp() override {
    if (binary().empty()) {
      GTEST_FAIL() << "CLOCK12_BINARY is not set";
    }
    if (faketime().empty()) {
      GTEST_SKIP() << "faketime is not installed";
    }
  }
};

struct TimeCase {
  const char* utc;
  const char* zone;
  const char* shown;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
  *out << c.utc << " " << c.zone << " -> " << c.shown;
}

class Clock12AtTime : public Clock12,
                      public testing::WithParamInterface<TimeCase> {};

// Exactly the text, no line end, on the terminal; nothing on standard output
// or standard error; return code 0.
TEST_P(Clock12AtTime, ShowsTheTimeOnTheTerminalOnly) {
  const TimeCase& c = GetParam();
  const ChildResult run = run_child(at_time(c.utc, {}, c.zone));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.terminal, c.shown);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    TellingTimes, Clock12AtTime,
    testing::Values(
        TimeCase{"2026-12-21 00:00:00", "UTC", "12:00.00am"},
        TimeCase{"2026-12-21 00:59:59", "UTC", "12:59.59am"},
        TimeCase{"2026-12-21 09:05:07", "UTC", "9:05.07am"},
        TimeCase{"2026-12-21 11:59:59", "UTC", "11:59.59am"},
        TimeCase{"2026-12-21 12:00:00", "UTC", "12:00.00pm"},
        TimeCase{"2026-12-21 13:00:00", "UTC", "1:00.00pm"},
        TimeCase{"2026-12-21 21:05:07", "UTC", "9:05.07pm"},
        TimeCase{"2026-12-21 23:59:59", "UTC", "11:59.59pm"},
        // The zone applies, to the second, and across midnight.
        TimeCase{"2026-12-21 00:00:00", "<XYZ>-05:30:07", "5:30.07am"},
        TimeCase{"2026-12-21 05:00:00", "<ABC>+10", "7:00.00pm"},
        TimeCase{"2026-07-01 12:00:00", "Europe/Berlin", "2:00.00pm"}));

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class Clock12Arguments : public Clock12,
                         public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Clock12Arguments, ChangeNothing) {
  const ChildResult run =
      run_child(at_time("2026-12-21 21:05:07", GetParam().args));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.terminal, "9:05.07pm");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_code, 0);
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

std::string console_failure(int error) {
  return std::string("clock12: cannot write to the console: ") +
         std::strerror(error) + "\n";
}

TEST_F(Clock12, WithNoTerminalSaysSoAndReturnsOne) {
  ChildSpec spec = at_time("2026-12-21 21:05:07");
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.standard_error, console_failure(ENXIO));
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_code, 1);
}

struct FaultCase {
  const char* fault;
  const char* shown;  // what reached the terminal before it failed
  int error;          // 0: the run succeeds
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

class Clock12ConsoleFault : public Clock12,
                            public testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    Clock12::SetUp();
    if (!IsSkipped() && write_fault().empty()) {
      GTEST_FAIL() << "CLOCK12_WRITE_FAULT is not set";
    }
  }
};

TEST_P(Clock12ConsoleFault, StopsAtTheFailedWriteAndSaysWhy) {
  const FaultCase& c = GetParam();
  ChildSpec spec = at_time("2026-12-21 21:05:07");
  spec.environment.push_back(std::string("CLOCK12_TEST_WRITE_FAULT=") +
                             c.fault);
  spec.environment.push_back("LD_PRELOAD=" + write_fault());
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.terminal, c.shown);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, c.error == 0 ? "" : console_failure(c.error));
  EXPECT_EQ(run.exit_code, c.error == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, Clock12ConsoleFault,
                         testing::Values(FaultCase{"eintr:0", "9:05.07pm", 0},
                                         FaultCase{"eio:0", "", EIO},
                                         FaultCase{"eio:4", "9:05", EIO},
                                         FaultCase{"eio:8", "9:05.07p", EIO},
                                         FaultCase{"zero:3", "9:0", EIO}));

}  // namespace

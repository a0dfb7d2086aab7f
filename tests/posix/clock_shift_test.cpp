// The time with the wall clock moved (by the shift_clock tracer, which
// reaches static programs and qemu-user alike): past 2038, when 32-bit
// seconds run out, and a second either side of zone transitions, one of
// them past the zone file's table, where its footer rule takes over, and
// one a leap second. The text expected is date's for the same instant.
#include <elf.h>
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tests/posix/clock12_run.h"
#include "tests/support/child_process.h"

namespace {

// What date shows at `instant` in `zone`.
std::string date_at(const std::string& zone, std::time_t instant) {
  // Appended, not added: GCC 12 warns wrongly of "@" + std::to_string.
  std::string when = "@";
  when += std::to_string(instant);
  ChildSpec spec;
  spec.argv = {"date", "-d", when, "+%-I:%M.%S%P"};
  spec.environment = {"TZ=" + zone};
  spec.console = Console::none;
  const ChildResult run = run_child(spec);
  std::string text = run.standard_output;
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

// clock12 in `zone` with its clock reading `instant` as it starts; the
// texts allowed are date's for each second that the run spanned. `tracer`
// is more for shift_clock to do.
TimedRun run_at(const std::string& zone, std::time_t instant,
                const std::vector<std::string>& tracer = {}) {
  const std::time_t start = early_in_a_second();
  std::vector<std::string> runner = {shift_clock()};
  const std::vector<std::string> old_kernel = old_kernel_options();
  runner.insert(runner.end(), old_kernel.begin(), old_kernel.end());
  runner.insert(runner.end(), tracer.begin(), tracer.end());
  runner.push_back(std::to_string(instant - start));
  if (!emulator().empty()) {
    runner.push_back(emulator());
  }
  TimedRun run{run_child(clock12_through(runner, zone)), {}};
  const std::time_t end = utc_now();
  for (std::time_t t = start; t <= end; ++t) {
    run.allowed.push_back(date_at(zone, instant + (t - start)));
  }
  return run;
}

const char* const clock_out_of_range =
    "clock12: cannot read the clock: Value too large for defined data "
    "type\n";

struct MovedCase {
  const char* name;
  const char* zone;
  std::time_t instant;  // UTC
  const char* shown;    // what the first allowed text must be
};

void PrintTo(const MovedCase& c, std::ostream* out) { *out << c.name; }

class Clock12MovedClock : public Clock12,
                          public testing::WithParamInterface<MovedCase> {};

TEST_P(Clock12MovedClock, ShowsWhatDateShowsThen) {
  const MovedCase& c = GetParam();
  if (suite_machine.zones_agreed && std::string(c.zone).starts_with("right/")) {
    GTEST_SKIP() << "musl reads a right/ zone as UTC, without its leap seconds";
  }
  if (shift_clock().empty()) {
#ifdef __x86_64__
    GTEST_FAIL() << "CLOCK12_SHIFT_CLOCK is not set";
#else
    GTEST_SKIP() << "the clock tracer (shift_clock) reads x86-64's registers "
                    "only";
#endif
  }
  const TimedRun run = run_at(c.zone, c.instant);
  ASSERT_FALSE(run.allowed.empty());
  // The table's own reading of the instant, so that a date that went wrong
  // would not pass unseen.
  ASSERT_EQ(run.allowed.front(), c.shown);
  // A 32-bit program on a kernel with no 64-bit clock call cannot read the
  // time past 2038, and must say so rather than show a wrong one. That
  // kernel cuts the seconds to 32 bits, which read as before 1970 until
  // 2106; from then on they read as a time after 1970 again, which no
  // program can tell from a clock that was set then.
  const bool on_old_32_bit_kernel =
      program_kind().elf_class == ELFCLASS32 && !old_kernel_options().empty();
  if (on_old_32_bit_kernel && c.instant >= 4294967296) {
    GTEST_SKIP() << "past 2106 a 32-bit clock call's cut seconds read as a "
                    "time after 1970 again";
  }
  if (on_old_32_bit_kernel && c.instant > 2147483647) {
    EXPECT_EQ(run.result.terminal, "");
    EXPECT_EQ(run.result.standard_error, clock_out_of_range);
    EXPECT_EQ(run.result.exit_code, 1);
    return;
  }
  expect_shown_on_terminal_only(run);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, Clock12MovedClock,
    testing::Values(
        // 2038-01-19 03:14:07 UTC is the last second of 32-bit time.
        MovedCase{"LastSecondOf32BitTime", "UTC", 2147483647, "3:14.07am"},
        MovedCase{"FirstSecondPast32BitTime", "UTC", 2147483648, "3:14.08am"},
        MovedCase{"In2039", "UTC", 2190412800, "12:00.00am"},
        MovedCase{"In2106", "Asia/Tokyo", 4294967296, "3:28.16pm"},
        // New York springs forward at 07:00 UTC on 2026-03-08, and falls
        // back at 06:00 UTC on 2026-11-01.
        MovedCase{"BeforeSpringForward", "America/New_York", 1772953199,
                  "1:59.59am"},
        MovedCase{"AtSpringForward", "America/New_York", 1772953200,
                  "3:00.00am"},
        MovedCase{"BeforeFallBack", "America/New_York", 1793512799,
                  "1:59.59am"},
        MovedCase{"AtFallBack", "America/New_York", 1793512800, "1:00.00am"},
        // Sydney's table ends in 2037: in 2045 its footer rule gives the
        // change, at 16:00 UTC on 2045-09-30.
        MovedCase{"FooterBeforeChange", "Australia/Sydney", 2390400000 - 1,
                  "1:59.59am"},
        MovedCase{"FooterAtChange", "Australia/Sydney", 2390400000,
                  "3:00.00am"},
        // The leap second at the end of 2016, in a zone that counts it.
        MovedCase{"LeapSecond", "right/UTC", 1483228826, "11:59.60pm"}),
    [](const testing::TestParamInfo<MovedCase>& param_info) {
      return std::string(param_info.param.name);
    });

#if CLOCK12_BINARY_MACHINE == EM_386
// A kernel before 5.1 has no clock_gettime64 (403 on i386). The program
// then reads the clock with the 32-bit call: right until 2038, and after
// that it says it cannot, rather than show a wrong time.
TEST_F(Clock12, WithoutClockGettime64ReadsThe32BitClockUntil2038) {
  const std::vector<std::string> old_kernel = {"--refuse", "403"};
  const TimedRun before = run_at("UTC", 2147483000, old_kernel);
  ASSERT_EQ(before.allowed.front(), "3:03.20am");
  expect_shown_on_terminal_only(before);

  const TimedRun after = run_at("UTC", 2147483648, old_kernel);
  EXPECT_EQ(after.result.terminal, "");
  EXPECT_EQ(after.result.standard_error, clock_out_of_range);
  EXPECT_EQ(after.result.exit_code, 1);
}
#endif

}  // namespace

// report_time: the text for a clock reading, and the calls it makes to get it
// onto the console.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <ostream>
#include <string>

#include "tests/report/fake_platform.h"
#include "tests/support/twelve_hour.h"

namespace {

TimeOfDay at(int hour, int minute, int second, int hundredths = 0) {
  return TimeOfDay{static_cast<unsigned char>(hour),
                   static_cast<unsigned char>(minute),
                   static_cast<unsigned char>(second),
                   static_cast<unsigned char>(hundredths)};
}

struct TimeCase {
  TimeOfDay clock;
  const char* shown;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
  *out << int{c.clock.hour} << ':' << int{c.clock.minute} << ':'
       << int{c.clock.second} << '.' << int{c.clock.hundredths} << " -> "
       << c.shown;
}

class ReportTime : public testing::TestWithParam<TimeCase> {};

// One equality covers the whole run: the clock is read once before anything
// is written, each character is its own console call, no line end follows,
// and the program ends with 0 after the last letter.
TEST_P(ReportTime, ReadsOnceWritesTheTimeAndEndsWithZero) {
  const TimeCase& c = GetParam();
  const PlatformCalls run = run_report(c.clock);
  EXPECT_EQ(run.trace, std::string("[clock]") + c.shown + "[end 0]");
  EXPECT_EQ(run.clock_reads, 1);
  EXPECT_EQ(run.ends, 1);
}

INSTANTIATE_TEST_SUITE_P(
    TwelveHourForm, ReportTime,
    testing::Values(
        // Midnight and the hour after it show 12 with "am".
        TimeCase{at(0, 0, 0), "12:00.00am"},
        TimeCase{at(0, 5, 7), "12:05.07am"},
        TimeCase{at(0, 59, 59), "12:59.59am"},
        TimeCase{at(1, 0, 0), "1:00.00am"},
        // Single-digit minutes and seconds get a zero; the hour never does.
        TimeCase{at(9, 5, 7), "9:05.07am"},
        TimeCase{at(10, 0, 9), "10:00.09am"},
        TimeCase{at(11, 59, 59), "11:59.59am"},
        // Noon is 12pm; the afternoon counts again from 1.
        TimeCase{at(12, 0, 0), "12:00.00pm"},
        TimeCase{at(12, 59, 59), "12:59.59pm"},
        TimeCase{at(13, 0, 0), "1:00.00pm"},
        TimeCase{at(13, 30, 45), "1:30.45pm"},
        TimeCase{at(21, 5, 7), "9:05.07pm"},
        TimeCase{at(22, 10, 10), "10:10.10pm"},
        TimeCase{at(23, 59, 59), "11:59.59pm"}),
    [](const testing::TestParamInfo<TimeCase>& param_info) {
      return shows_name(param_info.param.shown);
    });

TEST(ReportTimeHundredths, NeverChangeTheText) {
  for (int hundredths = 0; hundredths <= 99; ++hundredths) {
    ASSERT_EQ(run_report(at(10, 20, 30, hundredths)).console, "10:20.30am")
        << "hundredths " << hundredths;
  }
}

// An independent rendering of the same form through the C library:
// "%I:%M.%S%p" gives "09:05.07PM", from which the hour's zero is dropped and
// the suffix lowered.
std::string shown_by_strftime(int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  char text[32] = {};
  const std::size_t length =
      std::strftime(text, sizeof text, "%I:%M.%S%p", &fields);
  std::string shown(text, length);
  if (shown.front() == '0') {
    shown.erase(0, 1);
  }
  for (char& letter : shown) {
    letter =
        static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  return shown;
}

TEST(ReportTimeWholeDay, EverySecondMatchesStrftime) {
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      for (int second = 0; second < 60; ++second) {
        const std::string expected = shown_by_strftime(hour, minute, second);
        const PlatformCalls run = run_report(at(hour, minute, second, 50));
        ASSERT_EQ(run.console, expected)
            << hour << ':' << minute << ':' << second;
        ASSERT_EQ(run.console_writes, static_cast<int>(expected.size()));
        ASSERT_TRUE(run.console_writes == 9 || run.console_writes == 10);
        ASSERT_EQ(run.clock_reads, 1);
        ASSERT_EQ(run.ends, 1);
        ASSERT_EQ(run.return_code, 0);
      }
    }
  }
}

}  // namespace

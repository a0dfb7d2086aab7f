// report_time: the text for a clock reading, and the calls it makes to get it
// onto the console.
#include <gtest/gtest.h>

#include <string>

#include "tests/report/fake_platform.h"
#include "tests/support/report_cases.h"
#include "tests/support/twelve_hour.h"

namespace {

TimeOfDay at(int hour, int minute, int second, int hundredths) {
  return TimeOfDay{static_cast<unsigned char>(hour),
                   static_cast<unsigned char>(minute),
                   static_cast<unsigned char>(second),
                   static_cast<unsigned char>(hundredths)};
}

class ReportTime : public testing::TestWithParam<ReportCase> {};

// One equality covers the whole run: the clock is read once before anything
// is written, each character is its own console call, no line end follows,
// and the program ends with 0 after the last letter.
TEST_P(ReportTime, ReadsOnceWritesTheTimeAndEndsWithZero) {
  const ReportCase& c = GetParam();
  const PlatformCalls run =
      run_report(at(c.hour, c.minute, c.second, c.hundredths));
  EXPECT_EQ(run.trace, std::string("[clock]") + c.shown + "[end 0]");
  EXPECT_EQ(run.clock_reads, 1);
  EXPECT_EQ(run.ends, 1);
}

INSTANTIATE_TEST_SUITE_P(
    TwelveHourForm, ReportTime, testing::ValuesIn(report_cases),
    [](const testing::TestParamInfo<ReportCase>& param_info) {
      return shows_name(param_info.param.shown);
    });

TEST(ReportTimeHundredths, NeverChangeTheText) {
  for (int hundredths = 0; hundredths <= 99; ++hundredths) {
    ASSERT_EQ(run_report(at(10, 20, 30, hundredths)).console, "10:20.30am")
        << "hundredths " << hundredths;
  }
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

// write_decimal: the digits it writes and what it leaves in the scratch area.
#include "report/decimal_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/report/fake_platform.h"

namespace {

struct DecimalCase {
  unsigned char value;
  const char* written;
};

class WriteDecimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(WriteDecimal, WritesDigitsMostSignificantFirstWithoutLeadingZero) {
  const DecimalCase& c = GetParam();
  reset_platform_calls();
  char* scratch = digit_buffer;

  write_decimal(c.value, scratch);

  EXPECT_EQ(platform_calls().console, c.written);
  EXPECT_EQ(platform_calls().console_writes,
            static_cast<int>(std::string(c.written).size()));
  EXPECT_EQ(scratch, digit_buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WriteDecimal,
    testing::Values(DecimalCase{0, "0"}, DecimalCase{7, "7"},
                    DecimalCase{9, "9"}, DecimalCase{10, "10"},
                    DecimalCase{12, "12"}, DecimalCase{59, "59"},
                    DecimalCase{99, "99"}, DecimalCase{100, "100"},
                    DecimalCase{200, "200"}, DecimalCase{255, "255"}),
    [](const testing::TestParamInfo<DecimalCase>& param_info) {
      return "Value" + std::to_string(param_info.param.value);
    });

TEST(WriteDecimalAllValues, MatchesStandardLibraryForEveryByte) {
  for (int value = 0; value <= 255; ++value) {
    reset_platform_calls();
    char* scratch = digit_buffer;
    write_decimal(static_cast<unsigned char>(value), scratch);
    ASSERT_EQ(platform_calls().console, std::to_string(value))
        << "value " << value;
    ASSERT_EQ(scratch, digit_buffer) << "value " << value;
  }
}

// A scratch area of our own, with a guard place after the three that a byte
// can need, shows what a call touches.
TEST(WriteDecimalScratch, ShorterValueAfterLongerShowsNoLeftoverDigits) {
  std::array<char, 4> scratch_area{'#', '#', '#', '#'};
  char* const start = scratch_area.data();
  char* scratch = start;
  reset_platform_calls();

  write_decimal(255, scratch);
  EXPECT_EQ(platform_calls().console, "255");
  EXPECT_EQ(scratch, start);

  write_decimal(7, scratch);
  EXPECT_EQ(platform_calls().console, "2557");
  EXPECT_EQ(scratch, start);

  // Built least significant first; the 7 overwrote only the first place,
  // and nothing went past the third.
  EXPECT_EQ(std::string(scratch_area.data(), scratch_area.size()), "752#");
}

TEST(WriteDecimalScratch, StartsWhereTheCallerPoints) {
  std::array<char, 6> scratch_area{'#', '#', '#', '#', '#', '#'};
  char* const start = scratch_area.data() + 2;
  char* scratch = start;
  reset_platform_calls();

  write_decimal(42, scratch);

  EXPECT_EQ(platform_calls().console, "42");
  EXPECT_EQ(scratch, start);
  EXPECT_EQ(std::string(scratch_area.data(), scratch_area.size()), "##24##");
}

}  // namespace

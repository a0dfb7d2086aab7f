// clock12.exe under wine: on a pseudo-terminal, where wine gives it a
// console, and with no terminal, where it has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_seconds.h"
#include "tests/support/twelve_hour.h"

namespace {

// Wine draws the console on its terminal and wraps each write in cursor
// hide and show sequences; what is left once they are gone is the text.
std::string without_terminal_controls(const std::string& drawn) {
  static const std::regex control("\x1b\\[[0-9;?]*[@-~]|\x1b[()][0-9A-Za-z]");
  return std::regex_replace(drawn, control, "");
}

// The text for UTC second `utc` in this machine's local time, which wine
// takes for its own.
std::string local_text(std::time_t utc) {
  std::tm local{};
  localtime_r(&utc, &local);
  return twelve_hour(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// The second of the day that a 12-hour text names, or -1 if it is not one.
int second_of_day_shown(const std::string& text) {
  static const std::regex form(
      "(1[0-2]|[1-9]):([0-5][0-9])\\.([0-5][0-9])(am|pm)");
  std::smatch parts;
  if (!std::regex_match(text, parts, form)) {
    return -1;
  }
  const int hour = std::stoi(parts[1]) % 12 + (parts[4] == "pm" ? 12 : 0);
  return hour * 3600 + std::stoi(parts[2]) * 60 + std::stoi(parts[3]);
}

class Clock12Exe : public testing::Test {
 protected:
  void SetUp() override {
    wine_ = test_setting("CLOCK12_WINE", CLOCK12_WINE);
    if (wine_.empty()) {
      GTEST_SKIP() << "wine64 is not installed";
    }
  }

  // Every run ends the wineserver, so that no test leaves it behind.
  void TearDown() override {
    if (wine_.empty()) {
      return;
    }
    ChildSpec stop;
    stop.argv = {CLOCK12_WINESERVER, "-k"};
    stop.environment = wine_environment();
    stop.console = Console::none;
    stop.timeout = std::chrono::seconds(60);
    run_child(stop);
  }

  static std::vector<std::string> wine_environment() {
    const std::string home = CLOCK12_WINE_HOME;
    return {"HOME=" + home,
            "WINEPREFIX=" + home + "/prefix",
            std::string("WINEARCH=") + CLOCK12_WINEARCH,
            "WINEDEBUG=-all",
            "DISPLAY",
            "WAYLAND_DISPLAY"};
  }

  // Standard output goes to a file; standard error stays on the terminal,
  // because wine draws the console on whichever of the two is a terminal.
  ChildSpec clock12(std::vector<std::string> args = {}) const {
    ChildSpec spec;
    spec.argv = {wine_, test_setting("CLOCK12_EXE", CLOCK12_EXE)};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.environment = wine_environment();
    spec.standard_error = Stream::terminal;
    spec.timeout = std::chrono::seconds(120);
    return spec;
  }

  std::string wine_;
};

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class Clock12ExeOnConsole : public Clock12Exe,
                            public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Clock12ExeOnConsole, ShowsTheCurrentTimeOnTheConsoleOnly) {
  const std::time_t start = second_before_a_run();
  const ChildResult run = run_child(clock12(GetParam().args));
  const std::time_t end = second_after_a_run();
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, "");

  // The whole text, with no line end, and that of a second the run spanned.
  const std::string text = without_terminal_controls(run.terminal);
  ASSERT_NE(second_of_day_shown(text), -1)
      << "not a 12-hour time: \"" << text << "\"";
  std::vector<std::string> allowed;
  for (std::time_t second = start; second <= end; ++second) {
    allowed.push_back(local_text(second));
  }
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), text), allowed.end())
      << "shown " << text << ", expected one of the run's seconds, "
      << allowed.front() << " to " << allowed.back();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Clock12ExeOnConsole,
    testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"OneEmpty", {""}},
                    ArgumentCase{"Options", {"/?", "--help", "-v"}},
                    ArgumentCase{"Many", std::vector<std::string>(200, "x")},
                    ArgumentCase{"Long", {std::string(10000, 'x')}},
                    ArgumentCase{"NotUtf8", {"\xff\xfe\xc3"}}),
    [](const testing::TestParamInfo<ArgumentCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(Clock12Exe, WithNoConsoleSaysSoAndReturnsOne) {
  ChildSpec spec = clock12();
  spec.console = Console::none;
  spec.standard_error = Stream::captured;
  const ChildResult run = run_child(spec);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error,
            "clock12: cannot write to the console: no console\r\n");
}

// Built for the machine it is shipped for: the PE header's machine field.
TEST_F(Clock12Exe, IsAWindowsProgramForItsMachine) {
  std::ifstream in(test_setting("CLOCK12_EXE", CLOCK12_EXE), std::ios::binary);
  std::array<unsigned char, 0x40> dos_header{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(dos_header.data()),
                      static_cast<std::streamsize>(dos_header.size())));
  ASSERT_EQ(dos_header[0], 'M');
  ASSERT_EQ(dos_header[1], 'Z');
  const unsigned pe_offset = dos_header[0x3c] | (dos_header[0x3d] << 8U) |
                             (dos_header[0x3e] << 16U) |
                             (dos_header[0x3f] << 24U);
  std::array<unsigned char, 6> pe{};
  in.seekg(pe_offset);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(pe.data()), 6));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(pe.data()), 4),
            std::string("PE\0\0", 4));
  EXPECT_EQ(pe[4] | (pe[5] << 8U), CLOCK12_EXE_MACHINE);
}

}  // namespace

// CLOCK12.COM in DOSBox, headless: what it leaves on the screen, where the
// cursor stops, its return code and its redirected standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/run_seconds.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/twelve_hour.h"

namespace {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr std::size_t screen_bytes =
    std::size_t{screen_columns} * screen_rows * 2;

struct DosCase {
  const char* name;
  const char* time;          // HH:MM:SS, UTC, on 2026-12-21
  const char* command_tail;  // what follows CLOCK12 on the command line
  bool redirect;             // CLOCK12 ... > OUT.TXT
};

void PrintTo(const DosCase& c, std::ostream* out) { *out << c.name; }

// What the screen dump helper saved after CLOCK12 had run.
struct Screen {
  std::string text;  // every character cell, row by row
  int cursor_column = -1;
  int cursor_row = -1;
};

class Clock12Com : public testing::TestWithParam<DosCase> {
 protected:
  void SetUp() override {
    dosbox_ = test_setting("CLOCK12_DOSBOX", CLOCK12_DOSBOX);
    faketime_ = test_setting("CLOCK12_FAKETIME", CLOCK12_FAKETIME);
    if (dosbox_.empty() || faketime_.empty()) {
      GTEST_SKIP() << "dosbox or faketime is not installed";
    }
    std::filesystem::copy_file(test_setting("CLOCK12_COM", CLOCK12_COM),
                               drive_.path() / "CLOCK12.COM");
    std::filesystem::copy_file(CLOCK12_SCREEN_DUMP,
                               drive_.path() / "SCRDUMP.COM");
  }

  // One DOSBox session: clear the screen, run CLOCK12, record its return
  // code with IF ERRORLEVEL, dump the screen, leave.
  ChildResult run(const DosCase& c) {
    const std::string redirect = c.redirect ? " > OUT.TXT" : "";
    drive_.write_file("RUN.BAT",
                      "@ECHO OFF\r\n"
                      "CLS\r\n"
                      "CLOCK12" +
                          std::string(c.command_tail) + redirect +
                          "\r\n"
                          "IF ERRORLEVEL 1 GOTO NONZERO\r\n"
                          "SCRDUMP\r\n"
                          "ECHO zero> RC.TXT\r\n"
                          "EXIT\r\n"
                          ":NONZERO\r\n"
                          "SCRDUMP\r\n"
                          "ECHO nonzero> RC.TXT\r\n"
                          "EXIT\r\n");
    drive_.write_file("dosbox.conf",
                      "[sdl]\nfullscreen=false\n"
                      "[mixer]\nnosound=true\n"
                      "[speaker]\npcspeaker=false\n"
                      "[autoexec]\nmount c \"" +
                          drive_.path().string() + "\"\nc:\nRUN.BAT\n");
    ChildSpec spec;
    // The DOS clock starts from the host's local time and runs on; a frozen
    // clock would hang DOSBox.
    spec.argv = {
        faketime_, std::string("2026-12-21 ") + c.time,      dosbox_,
        "-conf",   (drive_.path() / "dosbox.conf").string(), "-noconsole",
        "-exit"};
    spec.environment = {"TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                        "HOME=" + drive_.path().string()};
    spec.console = Console::none;
    spec.timeout = std::chrono::seconds(60);
    return run_child(spec);
  }

  Screen screen() const {
    const std::string dump = drive_.read_file("SCREEN.DAT");
    Screen result;
    if (dump.size() != screen_bytes + 2) {
      ADD_FAILURE() << "SCREEN.DAT has " << dump.size() << " bytes";
      return result;
    }
    for (std::size_t cell = 0; cell < screen_bytes; cell += 2) {
      result.text += dump[cell];
    }
    result.cursor_column = static_cast<unsigned char>(dump[screen_bytes]);
    result.cursor_row = static_cast<unsigned char>(dump[screen_bytes + 1]);
    return result;
  }

  ScratchDirectory drive_;
  std::string dosbox_;
  std::string faketime_;
};

TEST_P(Clock12Com, ShowsTheTimeAndLeavesTheCursorAfterIt) {
  const DosCase& c = GetParam();
  const std::time_t started = second_before_a_run();
  const ChildResult session = run(c);
  const std::time_t turned = second_after_a_run() - started;
  ASSERT_FALSE(session.timed_out) << session.standard_error;
  ASSERT_EQ(session.exit_code, 0) << session.standard_error;
  ASSERT_TRUE(drive_.exists("SCREEN.DAT")) << "the batch did not run";

  const Screen shown = screen();
  const std::string first_row = shown.text.substr(0, screen_columns);
  const std::string text = first_row.substr(0, first_row.find(' '));

  // DOSBox starts its clock at the set time and lets it run while it boots
  // and runs the batch, which takes longer on a loaded machine. faketime
  // moves the clock by whole seconds, keeping the fraction of the second it
  // starts in, so the DOS clock turns its seconds with the wall clock's: it
  // reads the set second or one that the wall clock turned to during the
  // session. It ticks 18.2 times a second from a start rounded down to a
  // tick, so the reading may also be a second early.
  // "HH:MM:SS"
  const std::string set_time = c.time;
  ASSERT_EQ(set_time.size(), 8U);
  const int hour = std::stoi(set_time.substr(0, 2));
  const int minute = std::stoi(set_time.substr(3, 2));
  const int second = std::stoi(set_time.substr(6, 2));
  const int set = hour * 3600 + minute * 60 + second;
  bool within = false;
  for (std::time_t late = -1; late <= turned && !within; ++late) {
    within =
        text == twelve_hour(static_cast<int>((set + 86400 + late) % 86400));
  }
  EXPECT_TRUE(within) << "shown \"" << text << "\", expected "
                      << twelve_hour(set) << " or up to " << turned
                      << " s after it, the seconds that the session turned";

  // Nothing else anywhere on the screen, and no line end: the cursor waits
  // on the same row, right after the last letter.
  EXPECT_EQ(shown.text,
            text + std::string(shown.text.size() - text.size(), ' '));
  EXPECT_EQ(shown.cursor_row, 0);
  EXPECT_EQ(shown.cursor_column, static_cast<int>(text.size()));

  EXPECT_EQ(drive_.read_file("RC.TXT"), "zero\r\n");
  if (c.redirect) {
    ASSERT_TRUE(drive_.exists("OUT.TXT"));
    EXPECT_EQ(drive_.read_file("OUT.TXT"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    TellingTimes, Clock12Com,
    testing::Values(
        DosCase{"Midnight", "00:00:00", "", false},
        DosCase{"MidnightHour", "00:30:30", "", false},
        DosCase{"SingleDigits", "09:05:07", "", false},
        DosCase{"BeforeNoon", "11:59:58", "", false},
        DosCase{"Noon", "12:00:01", "", false},
        DosCase{"Afternoon", "13:30:45", "", false},
        DosCase{"Evening", "21:05:07", "", false},
        DosCase{"LastSecond", "23:59:59", "", false},
        DosCase{"Redirected", "10:20:30", "", true},
        DosCase{"Arguments", "21:05:07", " /? -h hello 12:00 %1", false},
        DosCase{"LongArguments", "21:05:07",
                " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                false},
        DosCase{"ArgumentsRedirected", "13:30:45", " one two", true}),
    [](const testing::TestParamInfo<DosCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

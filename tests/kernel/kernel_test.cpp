// The checks of one boot: what the test init reported of each run of
// clock12 on a kernel of its machine, against what a user must see there.
// The boot itself (tests/kernel/boot) leaves the console's log; this reads
// it, given as --kernel-log, with --seccomp=yes where the kernel must have
// seccomp filters and --boot naming the boot as tests/kernel/boots does.
// --zones lists the zone files the boot must put in the initramfs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kernel/cases.h"
#include "tests/support/twelve_hour.h"

namespace kernel_cases {
void PrintTo(const Case& run, std::ostream* out) { *out << run.name; }
}  // namespace kernel_cases

namespace {

using kernel_cases::Case;
using kernel_cases::Refused;
using kernel_cases::Setting;

std::string kernel_log;
std::string boot_name;
bool must_have_seccomp = false;

std::string from_hex(const std::string& text) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(text.substr(at, 2), nullptr, 16));
  }
  return bytes;
}

// The console's log, with the serial line's carriage returns taken out:
// the program writes none, and the terminal adds one to each line end.
const std::string& console_log() {
  static const std::string log = [] {
    std::ifstream file(kernel_log, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    std::string text;
    for (const char byte : read.str()) {
      if (byte != '\r') {
        text += byte;
      }
    }
    return text;
  }();
  return log;
}

// "key=value key=value" into a map.
std::map<std::string, std::string> fields_of(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) {
      fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return fields;
}

std::string line_after(const std::string& log, std::size_t at) {
  const std::size_t end = log.find('\n', at);
  return log.substr(at,
                    end == std::string::npos ? std::string::npos : end - at);
}

// What one run did: its fields, and the text between its markers, which is
// what the program itself wrote to the serial console.
struct Report {
  bool found = false;
  std::string serial;
  std::map<std::string, std::string> fields;
};

Report report_of(const std::string& name) {
  const std::string& log = console_log();
  Report report;
  const std::string begin =
      std::string(kernel_cases::begin_marker) + name + "\n";
  const std::string end =
      std::string("\n") + kernel_cases::end_marker + name + " ";
  const std::size_t begun = log.find(begin);
  if (begun == std::string::npos) {
    return report;
  }
  const std::size_t text = begun + begin.size();
  const std::size_t ended = log.find(end, text);
  if (ended == std::string::npos) {
    return report;
  }
  report.found = true;
  report.serial = log.substr(text, ended - text);
  report.fields = fields_of(line_after(log, ended + end.size()));
  return report;
}

std::map<std::string, std::string> machine_fields() {
  const std::string& log = console_log();
  const std::size_t at = log.find(kernel_cases::machine_marker);
  if (at == std::string::npos) {
    return {};
  }
  return fields_of(
      line_after(log, at + std::string(kernel_cases::machine_marker).size()));
}

bool kernel_has_32_bit_time() { return machine_fields()["time32"] == "1"; }

// The text shown at each UTC second from `before` to `after`, in the zone
// of the case, as the host's C library reads the same zone file or rule.
std::vector<std::string> texts_between(const Case& run, long long before,
                                       long long after) {
  const std::string zone = run.zone[0] == ':' ? run.zone + 1 : run.zone;
  setenv("TZ", zone.c_str(), 1);
  tzset();
  std::vector<std::string> texts;
  for (long long second = before; second <= after; ++second) {
    const auto instant = static_cast<std::time_t>(second);
    std::tm local{};
    localtime_r(&instant, &local);
    texts.push_back(
        twelve_hour(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
  }
  return texts;
}

// The error line a case must give on this kernel.
std::string expected_error(const Case& run) {
  if (std::string(run.error) == kernel_cases::clock_error) {
    return kernel_has_32_bit_time() ? kernel_cases::clock_out_of_range
                                    : kernel_cases::clock_missing;
  }
  return run.error;
}

class OnItsKernel : public testing::TestWithParam<Case> {};

TEST_P(OnItsKernel, RunsAsAUserSeesIt) {
  const Case& run = GetParam();
  if (kernel_log.empty() || !std::ifstream(kernel_log)) {
    const char* const ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") {
      FAIL() << "no console log from the boot: " << kernel_log;
    }
    GTEST_SKIP() << "no console log from the boot (its kernel or qemu was "
                    "not at hand): "
                 << kernel_log;
  }
  const Report report = report_of(run.name);
  ASSERT_TRUE(report.found)
      << "the init reported no run " << run.name << " in " << kernel_log;
  const auto unavailable = report.fields.find("unavailable");
  if (unavailable != report.fields.end()) {
    const std::string why = from_hex(unavailable->second);
    ASSERT_FALSE(must_have_seccomp && why.find("seccomp") != std::string::npos)
        << boot_name << "'s kernel must have seccomp filters, and: " << why;
    GTEST_SKIP() << why;
  }
  auto field = [&](const char* name) {
    const auto found = report.fields.find(name);
    return found == report.fields.end() ? std::string() : found->second;
  };
  const long long before = std::stoll(field("before"));
  const long long after = std::stoll(field("after"));
  ASSERT_LE(before, after);
  if (run.instant != 0) {
    // The init set the clock just before the run.
    ASSERT_GE(before, run.instant) << "the clock was not set";
    ASSERT_LE(before, run.instant + 60) << "the clock was not set";
  }
  const std::vector<std::string> allowed = texts_between(run, before, after);
  const std::string standard_output = from_hex(field("stdout"));
  const std::string standard_error = from_hex(field("stderr"));
  const std::string terminal = from_hex(field("terminal"));
  const bool on_a_pseudo_terminal =
      run.setting == Setting::hangup_during_the_write;
  const std::string& shown = on_a_pseudo_terminal ? terminal : report.serial;
  if (on_a_pseudo_terminal) {
    EXPECT_EQ(report.serial, "") << "the serial console is not its terminal";
  }
  EXPECT_EQ(field("signal"), "0");
  EXPECT_EQ(standard_output, "");
  const std::string error = expected_error(run);
  if (error.empty()) {
    EXPECT_TRUE(one_of(shown, allowed))
        << "clock12 showed \"" << shown << "\"; its clock allowed "
        << listed(allowed);
    EXPECT_EQ(standard_error, "");
    EXPECT_EQ(field("code"), "0");
    return;
  }
  // Where the console fails part-way, the letters before the fault are
  // shown, of whichever second the run read. With standard error on the
  // same terminal the error line follows them there, on a line of its own.
  const bool cut = run.refused == Refused::console_writes ||
                   run.setting == Setting::hangup_during_the_write;
  const bool error_shown =
      run.setting == Setting::serial_console_standard_error_too;
  std::vector<std::string> letters;
  letters.reserve(allowed.size());
  for (const std::string& text : allowed) {
    std::string part =
        cut ? text.substr(0, static_cast<std::size_t>(run.fault.let_through))
            : "";
    if (error_shown) {
      part += (part.empty() ? "" : "\n") + error;
    }
    letters.push_back(part);
  }
  EXPECT_TRUE(one_of(shown, letters))
      << "clock12 showed \"" << shown << "\"; the fault allowed "
      << listed(letters);
  // A pipe with no reader takes nothing, and the return code is still 1,
  // not death by SIGPIPE.
  EXPECT_EQ(standard_error,
            run.setting == Setting::no_terminal_broken_pipe || error_shown
                ? ""
                : error);
  EXPECT_EQ(field("code"), "1");
  if (run.setting == Setting::tty_is_a_regular_file) {
    EXPECT_EQ(from_hex(field("tty_file")), kernel_cases::tty_file_text)
        << "the file in the place of /dev/tty was written to";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, OnItsKernel,
                         testing::ValuesIn(kernel_cases::cases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The kernel is the one its boot names: with or without the 32-bit time
// calls, and with seccomp filters where the machine has them.
TEST(Kernel, IsTheOneItsBootNames) {
  if (kernel_log.empty() || !std::ifstream(kernel_log)) {
    GTEST_SKIP() << "no console log from the boot";
  }
  std::map<std::string, std::string> machine = machine_fields();
  ASSERT_FALSE(machine.empty()) << "the init never started: " << kernel_log;
  EXPECT_EQ(machine["seccomp"], must_have_seccomp ? "1" : "0");
  const bool without_32_bit_time =
      boot_name.find("no_32bit_time") != std::string::npos;
  EXPECT_EQ(machine["time32"], without_32_bit_time ? "0" : "1");
  EXPECT_NE(console_log().find(kernel_cases::done_marker), std::string::npos)
      << "the init did not finish its runs";
}

// The program's system call keeps every value that the compiler holds in a
// register across it, on the kernel itself (tests/support/call_probe.cpp).
TEST(Kernel, CallKeepsTheValuesHeldAcrossIt) {
  if (kernel_log.empty() || !std::ifstream(kernel_log)) {
    GTEST_SKIP() << "no console log from the boot";
  }
  const std::string& log = console_log();
  const std::size_t at = log.find(kernel_cases::call_probe_marker);
  ASSERT_NE(at, std::string::npos) << "the init ran no call probe";
  const std::string line =
      line_after(log, at + std::string(kernel_cases::call_probe_marker).size());
  EXPECT_EQ(line, "code=0 signal=0")
      << "values held across the call came back changed (code 1), the probe "
         "never ended (signal 9: its loop thrown off), or it did not run";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int at = 1; at < argc; ++at) {
    const std::string argument = argv[at];
    if (argument == "--zones") {
      for (const Case& run : kernel_cases::cases) {
        if (run.zone[0] != ':') {
          std::cout << run.zone << '\n';
        }
      }
      return 0;
    }
    if (argument.starts_with("--kernel-log=")) {
      kernel_log = argument.substr(13);
    } else if (argument.starts_with("--boot=")) {
      boot_name = argument.substr(7);
    } else if (argument == "--seccomp=yes") {
      must_have_seccomp = true;
    }
  }
  return RUN_ALL_TESTS();
}

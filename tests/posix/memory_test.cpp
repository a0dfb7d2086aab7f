// The Linux program's run takes no memory from the kernel: no heap and no
// mapping. A zone file is read into the program's own zero-filled storage,
// which the kernel sets up with the program, so that a start-up touches only
// the pages its work needs.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/posix/clock12_run.h"

namespace {

struct MemoryCase {
  const char* name;
  const char* zone;  // the TZ entry; "TZ" alone: unset, so /etc/localtime
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class Clock12Memory : public testing::TestWithParam<MemoryCase> {};

TEST_P(Clock12Memory, TakesNoHeapAndMapsNothing) {
  const MemoryCase& c = GetParam();
  if (!suite_machine.freestanding) {
    GTEST_SKIP() << "linked with a C library, which takes memory as it likes";
  }
  // Every call the program makes, on standard error: strace's trace where
  // this kernel runs the program itself, else qemu-user's of its guest (the
  // calls strace would see there are the emulator's own).
  ChildSpec spec;
  if (emulator().empty()) {
    const std::string strace = test_setting("CLOCK12_STRACE", CLOCK12_STRACE);
    if (strace.empty()) {
      GTEST_SKIP() << "strace is not installed";
    }
    spec.argv = {strace, "-f", "-qq", binary()};
  } else {
    spec.argv = {emulator(), "-strace", binary()};
  }
  spec.environment = {c.zone};
  const ChildResult run = run_child(spec);

  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(std::regex_match(run.terminal,
                               std::regex("(1[0-2]|[1-9]):[0-5][0-9]\\.[0-5]"
                                          "[0-9](am|pm)")))
      << "shown: " << run.terminal;
  // The trace is the program's: it names the console it opened.
  EXPECT_NE(run.standard_error.find("\"/dev/tty\""), std::string::npos)
      << run.standard_error;
  std::smatch call;
  EXPECT_FALSE(
      std::regex_search(run.standard_error, call,
                        std::regex("\\b(brk|mmap|mmap2|munmap|mremap)\\(.*")))
      << "the program called " << call.str();
}

INSTANTIATE_TEST_SUITE_P(
    Zones, Clock12Memory,
    testing::Values(MemoryCase{"LocalTime", "TZ"},
                    // Larger than a page.
                    MemoryCase{"NewYork", "TZ=America/New_York"},
                    // Summer time with no dates: posixrules is read too.
                    MemoryCase{"RuleWithPosixrules", "TZ=AAA5BBB"}),
    [](const testing::TestParamInfo<MemoryCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace

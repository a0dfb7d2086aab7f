// What every end-to-end test of a Linux program does: start it where the
// clock reads a time of day of the test's choosing, and judge what it shows.
#include "tests/posix/clock12_run.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "tests/support/twelve_hour.h"

std::string binary() {
  return test_setting("CLOCK12_BINARY", suite_machine.binary);
}

std::string emulator() {
  return test_setting("CLOCK12_EMULATOR", suite_machine.emulator);
}

ElfKind program_kind() {
  if (!suite_machine.native) {
    return {static_cast<unsigned>(suite_machine.elf_machine),
            static_cast<unsigned char>(suite_machine.elf_class),
            static_cast<unsigned char>(suite_machine.elf_order)};
  }
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::array<unsigned char, EI_NIDENT + 4> start{};
  self.read(reinterpret_cast<char*>(start.data()), start.size());
  // e_machine follows e_type, in the file's own (here: this machine's)
  // byte order.
  std::uint16_t machine = 0;
  std::memcpy(&machine, start.data() + EI_NIDENT + 2, sizeof machine);
  return {machine, start[EI_CLASS], start[EI_DATA]};
}

std::string shift_clock() {
  return test_setting("CLOCK12_SHIFT_CLOCK", CLOCK12_SHIFT_CLOCK);
}

namespace {

bool on_old_kernel() {
  return test_setting("CLOCK12_OLD_KERNEL", "") == "true";
}

// The number of the first system call that Linux 2.6.33 added (recvmmsg)
// in the program's own numbering; the kernel numbers its calls in the
// order they came.
const char* first_call_after_2_6_32() {
  switch (program_kind().machine) {
    case EM_X86_64:
      return "299";
    case EM_386:
      return "337";
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<std::string> old_kernel_options() {
  if (!on_old_kernel()) {
    return {};
  }
  return {"--refuse-from", first_call_after_2_6_32()};
}

// clock_gettime rather than time(): glibc's time() reads the coarse clock,
// which can trail the one that clock12 reads, and a run would then seem to
// have read a second that had not yet begun.
std::time_t utc_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::time_t early_in_a_second() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_nsec > 800'000'000L) {
    const timespec pause{0, 1'000'000'000L - now.tv_nsec + 1'000'000L};
    nanosleep(&pause, nullptr);
  }
  return utc_now();
}

std::string zone_showing(int second_of_day, std::time_t utc) {
  int offset = static_cast<int>(utc % 86400) - second_of_day;  // west of UTC
  offset = ((offset % 86400) + 86400 + 43200) % 86400 - 43200;
  const int size = offset < 0 ? -offset : offset;
  char zone[32];
  static_cast<void>(std::snprintf(zone, sizeof zone, "<CLK>%c%02d:%02d:%02d",
                                  offset < 0 ? '-' : '+', size / 3600,
                                  size / 60 % 60, size % 60));
  return zone;
}

ChildSpec clock12_through(const std::vector<std::string>& runner,
                          const std::string& zone,
                          const std::vector<std::string>& args) {
  ChildSpec spec;
  spec.argv = runner;
  spec.argv.push_back(binary());
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.environment = {"TZ=" + zone};
  return spec;
}

ChildSpec clock12(const std::string& zone,
                  const std::vector<std::string>& args) {
  std::vector<std::string> runner;
  if (on_old_kernel()) {
    runner = {shift_clock()};
    const std::vector<std::string> options = old_kernel_options();
    runner.insert(runner.end(), options.begin(), options.end());
    runner.emplace_back("0");  // the clock as it is
  }
  if (!emulator().empty()) {
    runner.push_back(emulator());
  }
  return clock12_through(runner, zone, args);
}

TimedRun run_timed_showing(const ChildSpec& spec, int second_of_day,
                           std::time_t start) {
  TimedRun run{run_child(spec), {}};
  const std::time_t end = utc_now();
  for (std::time_t t = start; t <= end; ++t) {
    run.allowed.push_back(
        twelve_hour(static_cast<int>((second_of_day + (t - start)) % 86400)));
  }
  return run;
}

TimedRun run_showing(int second_of_day, const std::vector<std::string>& args,
                     std::optional<ConsoleWriteFault> fault,
                     Stream standard_error) {
  const std::time_t start = early_in_a_second();
  ChildSpec spec = clock12(zone_showing(second_of_day, start), args);
  spec.console_write_fault = fault;
  spec.standard_error = standard_error;
  return run_timed_showing(spec, second_of_day, start);
}

void expect_shown_on_terminal_only(const TimedRun& run) {
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_TRUE(one_of(run.result.terminal, run.allowed))
      << "shown \"" << run.result.terminal << "\", expected "
      << listed(run.allowed);
  EXPECT_EQ(run.result.standard_output, "");
  EXPECT_EQ(run.result.standard_error, "");
  EXPECT_EQ(run.result.exit_code, 0);
}

std::string console_failure(const std::string& reason) {
  return "clock12: cannot write to the console: " + reason + "\n";
}

void Clock12::SetUp() {
  if (binary().empty()) {
    GTEST_FAIL() << "CLOCK12_BINARY is not set";
  }
  // The tracer stops the calls of a program that this kernel runs itself;
  // under qemu-user it would meet the emulator's calls instead.
  if (on_old_kernel() && (first_call_after_2_6_32() == nullptr ||
                          !emulator().empty() || shift_clock().empty())) {
    GTEST_FAIL() << "an old kernel is played for the x86 programs alone, "
                    "run natively under the clock tracer";
  }
}

// The shipped clock12 binary, end to end: what the suites of each Linux
// program share. The suites are split by behaviour: times of day and
// arguments, zones, the console and its faults, and the ELF file.
//
// clock12 is linked statically, so no preloaded library can set its clock.
// Instead each run gets a POSIX zone whose offset makes the real clock read,
// in local time, the time of day that the test wants to see.
//
// A clock12 built for another machine runs under its emulator (qemu-user),
// which CLOCK12_EMULATOR names; the package checks point CLOCK12_BINARY at
// the copy unpacked from a package.
#ifndef CLOCK12_TESTS_POSIX_CLOCK12_RUN_H
#define CLOCK12_TESTS_POSIX_CLOCK12_RUN_H

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twelve_hour.h"

// What the build says of the program under test and its machine, in
// machine.cpp: the one file of the suite compiled for each machine, with
// the files that test what only some machines have (clock_shift_test.cpp,
// set_group_id_test.cpp). The rest is compiled once for all.
struct SuiteMachine {
  const char* binary;
  const char* emulator;     // qemu-user that runs it here; "": none
  const char* qemu;         // qemu-user for its oldest CPUs
  const char* oldest_cpus;  // their -cpu names, comma-separated
  int elf_machine;          // EM_...
  int elf_class;            // ELFCLASS32 or ELFCLASS64
  int elf_order;            // ELFDATA2LSB or ELFDATA2MSB
  bool native;        // the host's own program: its ELF header is the test's
  bool is_static;     // linked statically, as every shipped program is
  bool freestanding;  // a Linux program of ours, with no C library
  bool zones_agreed;  // zones compared only where musl and glibc agree
};
extern const SuiteMachine suite_machine;

// The ELF machine, class and byte order that the program must have: those
// of its row in targets/posix/machines, or, for the host's own program,
// those of this test, which the same compiler built for the same machine.
struct ElfKind {
  unsigned machine;
  unsigned char elf_class;
  unsigned char order;
};
ElfKind program_kind();

std::string binary();
std::string emulator();

// The clock tracer, tests/support/shift_clock.
std::string shift_clock();

// With CLOCK12_OLD_KERNEL=true every run is as on Linux 2.6.32, the oldest
// kernel that the x86 programs serve: the tracer refuses each system call
// that came after it, as that kernel would, with ENOSYS. These are the
// tracer's options that do so; none in an ordinary run.
std::vector<std::string> old_kernel_options();

// clock_gettime rather than time(): glibc's time() reads the coarse clock,
// which can trail the one that clock12 reads, and a run would then seem to
// have read a second that had not yet begun.
std::time_t utc_now();

// The current UTC second, taken early enough in it that a run started now
// almost always reads the clock within the same second; a run that does
// straddle two seconds is allowed either.
std::time_t early_in_a_second();

// A zone in which local time at UTC instant `utc` is `second_of_day`. The
// offset is kept within half a day either way of UTC.
std::string zone_showing(int second_of_day, std::time_t utc);

// clock12 started through `runner` (an emulator and its options; empty:
// directly), in `zone`.
ChildSpec clock12_through(const std::vector<std::string>& runner,
                          const std::string& zone,
                          const std::vector<std::string>& args = {});

// clock12 in `zone`, through its emulator if it has one, or on the old
// kernel's terms.
ChildSpec clock12(const std::string& zone,
                  const std::vector<std::string>& args = {});

// What a run did, with the texts that the clock allowed it to show: one for
// each UTC second that the run spanned, normally just the one.
struct TimedRun {
  ChildResult result;
  std::vector<std::string> allowed;
};

// Runs `spec`, a clock12 whose zone makes local time read `second_of_day`
// at the UTC second `start`.
TimedRun run_timed_showing(const ChildSpec& spec, int second_of_day,
                           std::time_t start);

// Runs clock12 where local time reads `second_of_day`.
TimedRun run_showing(int second_of_day,
                     const std::vector<std::string>& args = {},
                     std::optional<ConsoleWriteFault> fault = {},
                     Stream standard_error = Stream::captured);

// Exactly the text, no line end, on the terminal; nothing on standard output
// or standard error; return code 0.
void expect_shown_on_terminal_only(const TimedRun& run);

// The error line for a console that cannot be written to, and why.
std::string console_failure(const std::string& reason);

class Clock12 : public testing::Test {
 protected:
  void SetUp() override;
};

#endif

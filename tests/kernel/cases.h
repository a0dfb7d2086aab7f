// The runs of clock12 that the test init makes on a booted kernel, and what
// each must show: one table, read by the init (what to set up) and by the
// host's checks (what to expect), so that the two cannot drift apart.
#ifndef CLOCK12_TESTS_KERNEL_CASES_H
#define CLOCK12_TESTS_KERNEL_CASES_H

#include <cerrno>

#include "tests/support/child_process.h"

namespace kernel_cases {

// Where the program's console is, and what stands in for it.
enum class Setting {
  // The program is the session leader, with the machine's serial console as
  // its controlling terminal: what a user at that console sees.
  serial_console,
  // A new session with no controlling terminal (after setsid).
  no_terminal,
  // The same, with standard error a pipe whose reader has gone.
  no_terminal_broken_pipe,
  // The serial console as the controlling terminal, and a regular file in
  // the place of /dev/tty.
  tty_is_a_regular_file,
  // The serial console as the controlling terminal and standard error
  // alike, as a shell at that console leaves them: an error line after
  // part of the time must start on a line of its own.
  serial_console_standard_error_too,
  // A pseudo-terminal whose other end closes while the program writes to
  // it; the program is not its session's leader, as under a shell.
  hangup_during_the_write,
};

// What the kernel refuses, with a seccomp filter that the init installs
// for the program's own system call numbers.
enum class Refused {
  nothing,
  // Every call newer than the machine's oldest kernel: statx (4.11) and,
  // on a 32-bit machine whose kernel has the 32-bit time calls,
  // clock_gettime64 (5.1), each with ENOSYS.
  calls_newer_than_the_oldest_kernel,
  // clock_gettime64 alone, with ENOSYS: the clock past 2038 on a 32-bit
  // kernel before 5.1.
  clock_gettime64,
  // statx with EPERM, as older container profiles refuse it.
  statx_with_eperm,
  // Every stat call but statx, with ENOSYS, as on a LoongArch kernel before
  // 6.11, which had no newfstatat or fstat: those where the machine has
  // them, fstatat64 and fstat64 on a 32-bit machine, and the older stat
  // calls where it keeps them. The program looks at /dev/tty's type only
  // when it cannot open it, so the case that tells is one with no
  // controlling terminal.
  stat_calls_but_statx,
  // The console's writes, answered as `fault` says.
  console_writes,
};

struct Case {
  const char* name;
  // A zone name: its file from the host's zone folder stands at
  // /etc/localtime and TZ is unset; or, with a leading ':', TZ's value, a
  // rule.
  const char* zone;
  // The UTC second the clock is set to just before the run; 0: today's.
  long long instant;
  Setting setting;
  Refused refused;
  ConsoleWriteFault fault;
  // What standard error must say: empty for nothing, in which case the
  // return code must be 0 and the whole time shown.
  const char* error;
};

inline constexpr const char northern_zone[] = "Europe/Berlin";
inline constexpr const char southern_zone[] = "Australia/Sydney";
// Lord Howe's half-hour summer time, as a rule: no file of that name.
inline constexpr const char zone_rule[] =
    ":<+1030>-10:30<+11>-11,M10.1.0,M4.1.0";

// 2040-06-01 12:00 UTC: summer in the north, winter in the south, each by
// its zone file's rule for the years past its table.
inline constexpr long long in_2040 = 2222164800;
// 2038-01-19 03:14:08 UTC, the first second past 32-bit time.
inline constexpr long long past_32_bit_time = 2147483648;
// 2099-12-31 23:59:59 UTC.
inline constexpr long long end_of_2099 = 4102444799;

inline constexpr const char no_terminal[] =
    "clock12: cannot write to the console: no controlling terminal\n";
inline constexpr const char not_a_terminal[] =
    "clock12: cannot write to the console: /dev/tty is not a terminal\n";
inline constexpr const char input_output_error[] =
    "clock12: cannot write to the console: Input/output error\n";
inline constexpr const char no_space[] =
    "clock12: cannot write to the console: No space left on device\n";
// Stands for the clock's error line, which depends on the kernel: a cut
// time where it has the 32-bit time calls, none at all where it has not.
inline constexpr const char clock_error[] = "cannot read the clock";
inline constexpr const char clock_out_of_range[] =
    "clock12: cannot read the clock: Value too large for defined data type\n";
inline constexpr const char clock_missing[] =
    "clock12: cannot read the clock: Function not implemented\n";

using Kind = ConsoleWriteFault::Kind;
inline constexpr ConsoleWriteFault no_fault{};

inline constexpr Case cases[] = {
    {"NorthernZoneFile", northern_zone, 0, Setting::serial_console,
     Refused::nothing, no_fault, ""},
    {"SouthernZoneFile", southern_zone, 0, Setting::serial_console,
     Refused::nothing, no_fault, ""},
    {"ZoneRule", zone_rule, 0, Setting::serial_console, Refused::nothing,
     no_fault, ""},
    {"NorthernZoneFileIn2040", northern_zone, in_2040, Setting::serial_console,
     Refused::nothing, no_fault, ""},
    {"SouthernZoneFilePast32BitTime", southern_zone, past_32_bit_time,
     Setting::serial_console, Refused::nothing, no_fault, ""},
    {"ZoneRuleAtTheEndOf2099", zone_rule, end_of_2099, Setting::serial_console,
     Refused::nothing, no_fault, ""},
    {"NoControllingTerminal", northern_zone, 0, Setting::no_terminal,
     Refused::nothing, no_fault, no_terminal},
    {"NoControllingTerminalAndABrokenPipe", northern_zone, 0,
     Setting::no_terminal_broken_pipe, Refused::nothing, no_fault, no_terminal},
    {"TtyIsARegularFile", northern_zone, 0, Setting::tty_is_a_regular_file,
     Refused::nothing, no_fault, not_a_terminal},
    {"HangUpDuringTheWrite",
     northern_zone,
     0,
     Setting::hangup_during_the_write,
     Refused::nothing,
     {Kind::fail, 4, EIO},
     input_output_error},
    {"OldKernelCalls", southern_zone, 0, Setting::serial_console,
     Refused::calls_newer_than_the_oldest_kernel, no_fault, ""},
    {"OldKernelCallsNoControllingTerminal", northern_zone, 0,
     Setting::no_terminal, Refused::calls_newer_than_the_oldest_kernel,
     no_fault, no_terminal},
    {"OldKernelCallsTtyIsARegularFile", northern_zone, 0,
     Setting::tty_is_a_regular_file,
     Refused::calls_newer_than_the_oldest_kernel, no_fault, not_a_terminal},
    {"WithoutClockGettime64In2040", northern_zone, in_2040,
     Setting::serial_console, Refused::clock_gettime64, no_fault, clock_error},
    {"StatxRefusedWithEpermNoControllingTerminal", northern_zone, 0,
     Setting::no_terminal, Refused::statx_with_eperm, no_fault, no_terminal},
    {"OnlyStatxOfTheStatCalls", northern_zone, 0, Setting::serial_console,
     Refused::stat_calls_but_statx, no_fault, ""},
    {"OnlyStatxOfTheStatCallsNoControllingTerminal", southern_zone, 0,
     Setting::no_terminal, Refused::stat_calls_but_statx, no_fault,
     no_terminal},
    {"WriteFailsAtOnce",
     northern_zone,
     0,
     Setting::serial_console,
     Refused::console_writes,
     {Kind::fail, 0, EIO},
     input_output_error},
    {"NoSpaceAfterTwoLetters",
     southern_zone,
     0,
     Setting::serial_console,
     Refused::console_writes,
     {Kind::fail, 2, ENOSPC},
     no_space},
    {"NoSpaceAfterTwoLettersStandardErrorOnTheConsole",
     northern_zone,
     0,
     Setting::serial_console_standard_error_too,
     Refused::console_writes,
     {Kind::fail, 2, ENOSPC},
     no_space},
    {"EveryWriteInterruptedOnce",
     northern_zone,
     0,
     Setting::serial_console,
     Refused::console_writes,
     {Kind::interrupt, 0, 0},
     ""},
    {"HungUpAfterTheHour",
     zone_rule,
     0,
     Setting::serial_console,
     Refused::console_writes,
     {Kind::fail, 4, EIO},
     input_output_error},
};

// What the regular file in the place of /dev/tty holds: the program must
// leave it as it is.
inline constexpr const char tty_file_text[] = "left by an earlier run\n";

// What the init writes on the console about each run: a line before it, the
// program's own text if it writes to the serial console, and a line after
// it with the results, each field hex where it may hold anything.
inline constexpr const char begin_marker[] = "@clock12-run-begin ";
inline constexpr const char end_marker[] = "@clock12-run-end ";
// The first line, on the kernel: "bits=32 seccomp=1 time32=1".
inline constexpr const char machine_marker[] = "@clock12-machine ";
// The line of the run of the call probe (tests/support/call_probe.cpp):
// "code=0 signal=0", or "unavailable".
inline constexpr const char call_probe_marker[] = "@clock12-call-probe ";
// The last line, once every run is done.
inline constexpr const char done_marker[] = "@clock12-done";

}  // namespace kernel_cases

#endif

// Test platform: a set clock, a captured console, and an end that unwinds
// back to the test instead of leaving the process.
#include "tests/report/fake_platform.h"

#include "report/decimal_writer.h"

namespace {

PlatformCalls calls;
TimeOfDay set_clock{};

// Thrown by end_program so that report_time, which never returns, hands
// control back to run_report.
struct ProgramEnded {};

}  // namespace

TimeOfDay read_clock() {
  ++calls.clock_reads;
  calls.trace += "[clock]";
  return set_clock;
}

void write_console_char(char character) {
  ++calls.console_writes;
  calls.console += character;
  calls.trace += character;
}

void end_program(unsigned char return_code) {
  ++calls.ends;
  calls.return_code = return_code;
  calls.trace += "[end " + std::to_string(return_code) + "]";
  throw ProgramEnded{};
}

PlatformCalls run_report(TimeOfDay clock) {
  reset_platform_calls();
  set_clock = clock;
  try {
    report_time();
  } catch (const ProgramEnded&) {
  }
  return calls;
}

void reset_platform_calls() { calls = PlatformCalls{}; }

const PlatformCalls& platform_calls() { return calls; }

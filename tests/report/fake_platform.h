// Test platform: a clock that the test sets and a console captured in memory.
#ifndef CLOCK12_TESTS_REPORT_FAKE_PLATFORM_H
#define CLOCK12_TESTS_REPORT_FAKE_PLATFORM_H

#include <string>

#include "platform/platform.h"

// Everything one run did through the seam. The trace records every call in
// order: "[clock]" for a clock read, the character itself for a console
// write, "[end N]" for the end with return code N.
struct PlatformCalls {
  std::string trace;
  std::string console;
  int clock_reads = 0;
  int console_writes = 0;
  int ends = 0;
  int return_code = -1;
};

// Runs report_time against a clock set to `clock` and returns what it did.
PlatformCalls run_report(TimeOfDay clock);

// Clears the captured calls, for tests that call into the report directly.
void reset_platform_calls();
const PlatformCalls& platform_calls();

#endif

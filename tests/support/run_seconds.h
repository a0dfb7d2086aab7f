// The seconds of the wall clock that a run of a program spans, for the
// checks that take the text they expect from a clock: each second from one
// read before the run to one read after it.
#ifndef CLOCK12_TESTS_SUPPORT_RUN_SECONDS_H
#define CLOCK12_TESTS_SUPPORT_RUN_SECONDS_H

#include <ctime>

// By the coarse clock, which trails the fine one by up to a tick: what reads
// it (glibc's time() does, and wine may) can read a second that the fine
// clock has already left.
inline std::time_t second_before_a_run() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec;
}

// By the fine clock, which no clock of the program's runs ahead of.
inline std::time_t second_after_a_run() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

#endif

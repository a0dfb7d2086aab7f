// POSIX platform: local wall-clock time, the controlling terminal as the
// console, and the hosted entry point.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "report/decimal_writer.h"

namespace {

int console = -1;

// DOS cannot fail to show a character, but a Unix process may have no
// terminal at all, or lose it mid-run. Saying so and failing beats a silent
// success that showed nothing.
[[noreturn]] void fail(const char* operation, int error) {
  const char* const reason = std::strerror(error);
  char prefix[] = "clock12: ";
  char separator[] = ": ";
  char line_end[] = "\n";
  const iovec parts[] = {
      {prefix, sizeof prefix - 1},
      {const_cast<char*>(operation), std::strlen(operation)},
      {separator, sizeof separator - 1},
      {const_cast<char*>(reason), std::strlen(reason)},
      {line_end, sizeof line_end - 1},
  };
  // One writev keeps the line whole. Should standard error be gone as well,
  // nothing is left to tell, and the return code still says it failed.
  const ssize_t reported =
      writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
  static_cast<void>(reported);
  _exit(1);
}

[[noreturn]] void fail_console(int error) {
  fail("cannot write to the console", error);
}

void open_console() {
  // O_NOCTTY: a process with no terminal must not acquire one by opening it.
  for (;;) {
    console = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (console >= 0) {
      return;
    }
    const int error = errno;
    if (error != EINTR) {
      fail_console(error);
    }
  }
}

}  // namespace

TimeOfDay read_clock() {
  timespec now{};
  tm local{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    fail("cannot read the clock", errno);
  }
  // localtime_r applies TZ and the system's zone, as every Unix tool does.
  // It fails only for a time its year cannot hold.
  if (localtime_r(&now.tv_sec, &local) == nullptr) {
    fail("cannot read the clock", errno);
  }
  return TimeOfDay{static_cast<unsigned char>(local.tm_hour),
                   static_cast<unsigned char>(local.tm_min),
                   static_cast<unsigned char>(local.tm_sec),
                   static_cast<unsigned char>(now.tv_nsec / 10'000'000)};
}

void write_console_char(char character) {
  if (console < 0) {
    open_console();
  }
  for (;;) {
    const ssize_t written = write(console, &character, 1);
    if (written == 1) {
      return;
    }
    const int error = errno;
    if (written < 0 && error == EINTR) {
      continue;
    }
    // A one-byte write that returns 0 made no progress and says nothing
    // more; report it as the device failing.
    fail_console(written < 0 ? error : EIO);
  }
}

void end_program(unsigned char return_code) {
  // Nothing is buffered, so there is nothing to flush.
  _exit(return_code);
}

int main() { report_time(); }

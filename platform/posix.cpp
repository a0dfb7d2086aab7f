// POSIX platform: local wall-clock time, the controlling terminal as the
// console, and the hosted entry point.
//
// Only C headers: the shipped build links against musl with no C++ library.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "report/decimal_writer.h"

namespace {

int console = -1;

// DOS cannot fail to show a character, but a Unix process may have no
// terminal at all, or lose it mid-run. Saying so and failing beats a silent
// success that showed nothing.
[[noreturn]] void fail(const char* operation, const char* reason) {
  char prefix[] = "clock12: ";
  char separator[] = ": ";
  char line_end[] = "\n";
  const iovec parts[] = {
      {prefix, sizeof prefix - 1},
      {const_cast<char*>(operation), strlen(operation)},
      {separator, sizeof separator - 1},
      {const_cast<char*>(reason), strlen(reason)},
      {line_end, sizeof line_end - 1},
  };
  // One writev keeps the line whole. Should standard error be gone as well,
  // nothing is left to tell, and the return code still says it failed. The
  // console never sits on descriptor 2 (see open_console), so this line
  // cannot run into the time on the terminal.
  const ssize_t reported =
      writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
  static_cast<void>(reported);
  _exit(1);
}

[[noreturn]] void fail_console(const char* reason) {
  fail("cannot write to the console", reason);
}

[[noreturn]] void fail_console(int error) { fail_console(strerror(error)); }

const char not_a_terminal[] = "/dev/tty is not a terminal";

// Opening /dev/tty fails with ENXIO for a process with no controlling
// terminal, whose strerror text ("No such device or address") tells a user
// nothing. A FIFO with no reader in the place of /dev/tty fails the same way.
[[noreturn]] void fail_open(int error) {
  struct stat device {};
  if (error == ENXIO) {
    const bool is_device =
        stat("/dev/tty", &device) == 0 && S_ISCHR(device.st_mode);
    fail_console(is_device ? "no controlling terminal" : not_a_terminal);
  }
  fail_console(error);
}

// Where /dev/tty is not the terminal device (a chroot or container with a
// plain /dev, a file left by an earlier "> /dev/tty", a bind mount), the
// text must not land in whatever it is: a regular file would lose the bytes
// it is overwritten with, /dev/null would swallow the text and report
// success, and a FIFO with no reader would block the open forever.
void open_console() {
  // O_NOCTTY: a process with no terminal must not acquire one by opening it.
  // O_NONBLOCK: a FIFO fails at once instead of waiting for a reader.
  int opened = -1;
  for (;;) {
    opened = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (opened >= 0) {
      break;
    }
    if (errno != EINTR) {
      fail_open(errno);
    }
  }
  if (isatty(opened) == 0) {
    fail_console(not_a_terminal);
  }
  // A terminal held by flow control (Ctrl-S) must make the write wait, not
  // fail with EAGAIN.
  const int flags = fcntl(opened, F_GETFL);
  if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    fail_console(errno);
  }
  // Started with standard input, output or error closed, the console would
  // take one of their numbers; on 2 the error line would go to the terminal
  // itself, into the text. Above 2 it meets none of them.
  if (opened <= STDERR_FILENO) {
    const int moved = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(opened);
    if (moved < 0) {
      fail_console(error);
    }
    opened = moved;
  }
  console = opened;
}

// The zone setting as glibc would take it, handed to the C library alone.
//
// musl reads a zone file only when TZ begins with ':' or holds a '/', and
// otherwise takes TZ for a POSIX zone rule whenever it reads as one: with
// TZ=EST5EDT it would show summer time all year, and W-SU or GB-Eire hours
// off. glibc, and with it every other program on the system, first looks for
// a zone file of that name under TZDIR (else /usr/share/zoneinfo). So where
// that file exists, TZ is made to name it outright.
//
// clock12 reads nothing else from the environment and starts no program, and
// the C library looks TZ up afresh at tzset and at each localtime_r, one
// comparison per variable. An environment of TZ alone makes each lookup a
// single comparison; on musl that is most of what a run costs beyond
// starting at all.
void settle_zone_setting() {
  char* zone = nullptr;
  const char* folder = nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    char* const variable = *entry;
    if (variable[0] != 'T' || variable[1] != 'Z') {
      continue;
    }
    if (variable[2] == '=' && zone == nullptr) {
      zone = variable;
    } else if (strncmp(variable + 2, "DIR=", 4) == 0 && folder == nullptr) {
      folder = variable + 6;
    }
  }
  // Kept for good: they become the environment.
  static char* zone_only[2] = {nullptr, nullptr};
  static char resolved[PATH_MAX];
  zone_only[0] = zone;
  environ = zone_only;
  if (zone == nullptr) {
    return;
  }
  const char* name = zone + 3;
  if (name[0] == ':') {
    ++name;
  }
  if (name[0] == '\0' || name[0] == '/') {
    return;
  }
  if (folder == nullptr || folder[0] == '\0') {
    folder = "/usr/share/zoneinfo";
  }
  const char prefix[] = "TZ=:";
  const size_t folder_length = strlen(folder);
  const size_t name_length = strlen(name);
  if (sizeof prefix + folder_length + 1 + name_length > sizeof resolved) {
    return;
  }
  char* end = static_cast<char*>(mempcpy(resolved, prefix, sizeof prefix - 1));
  end = static_cast<char*>(mempcpy(end, folder, folder_length));
  *end++ = '/';
  memcpy(end, name, name_length + 1);
  struct stat file {};
  if (stat(resolved + sizeof prefix - 1, &file) == 0 && S_ISREG(file.st_mode)) {
    zone_only[0] = resolved;
  }
}

}  // namespace

TimeOfDay read_clock() {
  // The zone first: loading it may wait (a slow network file system, or a
  // TZ naming something that blocks), and the clock read after it keeps the
  // text and the moment it is shown together. localtime_r then applies TZ
  // and the system's zone, as every Unix tool does, without loading again.
  settle_zone_setting();
  tzset();
  timespec now{};
  tm local{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    fail("cannot read the clock", strerror(errno));
  }
  // It fails only for a time its year cannot hold.
  if (localtime_r(&now.tv_sec, &local) == nullptr) {
    fail("cannot read the clock", strerror(errno));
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

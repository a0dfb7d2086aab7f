// POSIX platform: local wall-clock time, the controlling terminal as the
// console, and the hosted entry point.
//
// Only C headers, and no exceptions or RTTI: the program is linked
// statically against glibc, and nothing of the C++ library goes into it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "report/decimal_writer.h"

namespace {

int console = -1;

// Characters of the time that have reached the console, for an error line
// that has to come after them.
int characters_shown = 0;

// Whether standard error is the very terminal that the console is: then a
// line that follows part of the time must start on a line of its own.
// tcgetsid answers only for the caller's controlling terminal, which is what
// /dev/tty opens; fstat would only tell of /dev/tty itself.
bool error_shares_console() { return tcgetsid(STDERR_FILENO) >= 0; }

// DOS cannot fail to show a character, but a Unix process may have no
// terminal at all, or lose it mid-run. Saying so and failing beats a silent
// success that showed nothing.
[[noreturn]] void fail(const char* operation, const char* reason) {
  // Standard error may be a pipe nobody reads or a file at its size limit;
  // the return code must still be 1, not death by SIGPIPE or SIGXFSZ.
  static_cast<void>(signal(SIGPIPE, SIG_IGN));
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
  char line_start[] = "\n";
  char prefix[] = "clock12: ";
  char separator[] = ": ";
  char line_end[] = "\n";
  const bool after_text = characters_shown > 0 && error_shares_console();
  const iovec parts[] = {
      {line_start, after_text ? sizeof line_start - 1 : 0},
      {prefix, sizeof prefix - 1},
      {const_cast<char*>(operation), strlen(operation)},
      {separator, sizeof separator - 1},
      {const_cast<char*>(reason), strlen(reason)},
      {line_end, sizeof line_end - 1},
  };
  // One writev keeps the line whole. Should standard error be gone as well,
  // nothing is left to tell, and the return code still says it failed. The
  // console never sits on descriptor 2 (see open_console), so this line
  // never lands in whatever /dev/tty turned out to be.
  const ssize_t reported =
      writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
  static_cast<void>(reported);
  _exit(1);
}

[[noreturn]] void fail_console(const char* reason) {
  fail("cannot write to the console", reason);
}

[[noreturn]] void fail_console(int error) { fail_console(strerror(error)); }

const char console_path[] = "/dev/tty";
const char not_a_terminal[] = "/dev/tty is not a terminal";

// strerror alone would not say which file it is about.
[[noreturn]] void fail_console_path(int error) {
  char reason[sizeof console_path + 2 + 128];
  const char* const text = strerror(error);
  char* end = static_cast<char*>(
      mempcpy(reason, console_path, sizeof console_path - 1));
  end = static_cast<char*>(mempcpy(end, ": ", 2));
  const size_t room = sizeof reason - 1 - static_cast<size_t>(end - reason);
  const size_t length = strnlen(text, room);
  end = static_cast<char*>(mempcpy(end, text, length));
  *end = '\0';
  fail_console(reason);
}

// Opening /dev/tty fails with ENXIO for a process with no controlling
// terminal, whose strerror text ("No such device or address") tells a user
// nothing. A FIFO with no reader in the place of /dev/tty fails the same
// way, and a folder there with EISDIR.
[[noreturn]] void fail_open(int error) {
  if (error == ENXIO) {
    struct stat device {};
    const bool is_device =
        stat(console_path, &device) == 0 && S_ISCHR(device.st_mode);
    fail_console(is_device ? "no controlling terminal" : not_a_terminal);
  }
  if (error == EISDIR) {
    fail_console(not_a_terminal);
  }
  fail_console_path(error);
}

// Started with standard input, output or error closed, the console would
// take one of their numbers; on 2 an error line would go into it. So it is
// moved above 2 before anything can fail and report.
int above_standard_streams(int opened) {
  if (opened > STDERR_FILENO) {
    return opened;
  }
  const int moved = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(opened);
  if (moved >= 0) {
    return moved;
  }
  // EINVAL: the descriptor limit itself is 3 or less; EMFILE: all taken.
  if (error == EINVAL || error == EMFILE) {
    fail_console("no file descriptor above 2 is free");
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
    opened = open(console_path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (opened >= 0) {
      break;
    }
    if (errno != EINTR) {
      fail_open(errno);
    }
  }
  opened = above_standard_streams(opened);
  if (isatty(opened) == 0) {
    fail_console(not_a_terminal);
  }
  // A terminal held by flow control (Ctrl-S) must make the write wait, not
  // fail with EAGAIN.
  const int flags = fcntl(opened, F_GETFL);
  if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    fail_console(errno);
  }
  console = opened;
}

}  // namespace

TimeOfDay read_clock() {
  // The zone first: loading it may wait (a slow network file system, or a
  // TZ naming something that blocks), and the clock read after it keeps the
  // text and the moment it is shown together. glibc reads TZ, TZDIR and
  // /etc/localtime here exactly as date and every other tool on the system
  // do, and localtime_r then applies the zone without loading it again.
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
      ++characters_shown;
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

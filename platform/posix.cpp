// POSIX platform, portable: macOS, the BSDs, illumos, and Linux when asked
// for (CLOCK12_PORTABLE), with the system's own C library. The controlling
// terminal as the console, as on Linux, through the same logic
// (platform/unix/console.h); local time from the C library's localtime_r,
// which on those systems is what their `date` shows.
//
// Only POSIX.1-2008 is used, and the build compiles this file with
// _POSIX_C_SOURCE=200809L and nothing more: tcgetsid() where Linux has the
// TIOCGSID request, stat() where it has statx(). What differs by system
// (errno values, O_ flags, struct layouts) comes from the system's headers.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/unix/console.h"
#include "report/decimal_writer.h"

namespace {

// The C library's -1 and errno, in the kernel's form that the console's
// logic takes.
long result_of(long result) { return result == -1 ? -long{errno} : result; }

int descriptor(long file) { return static_cast<int>(file); }

}  // namespace

namespace unix_calls {

long open_file(const char* path, long flags) {
  return result_of(open(path, static_cast<int>(flags)));
}

long write_bytes(long file, const void* bytes, unsigned long length) {
  return result_of(write(descriptor(file), bytes, length));
}

void close_file(long file) { static_cast<void>(close(descriptor(file))); }

long control(long file, long command, long argument) {
  return result_of(fcntl(descriptor(file), static_cast<int>(command),
                         static_cast<int>(argument)));
}

bool is_character_device(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

bool is_terminal(long file) {
  struct termios settings {};
  return tcgetattr(descriptor(file), &settings) == 0;
}

bool is_controlling_terminal(long file) {
  return tcgetsid(descriptor(file)) != -1;
}

void ignore_signal(int number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  static_cast<void>(sigemptyset(&ignore.sa_mask));
  static_cast<void>(sigaction(number, &ignore, nullptr));
}

void exit_with(long code) {
  // _exit, not exit: nothing of stdio is used, so nothing needs flushing,
  // and no handler of anyone else's runs.
  _exit(static_cast<int>(code));
}

}  // namespace unix_calls

TimeOfDay read_clock() {
  // The zone first: loading it may wait (a slow network file system, or a
  // TZ naming something that blocks), and the clock read after it keeps the
  // text and the moment it is shown together. localtime_r need not read
  // TZ by itself; tzset does.
  tzset();
  struct timespec now {};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    unix_console::fail_clock(errno);
  }
  struct tm shown {};
  if (localtime_r(&now.tv_sec, &shown) == nullptr) {
    // A time_t that the local calendar cannot hold.
    unix_console::fail_clock(errno);
  }
  return TimeOfDay{static_cast<unsigned char>(shown.tm_hour),
                   static_cast<unsigned char>(shown.tm_min),
                   // A leap second shows as second 60, as date shows it.
                   static_cast<unsigned char>(shown.tm_sec),
                   static_cast<unsigned char>(now.tv_nsec / 10'000'000)};
}

void write_console_char(char character) { unix_console::write_char(character); }

void end_program(unsigned char return_code) {
  unix_calls::exit_with(return_code);
}

int main() { report_time(); }

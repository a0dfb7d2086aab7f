// Linux platform: no C library. The kernel's system calls, the controlling
// terminal as the console, and local time from our own zone reader.
//
// The machine's start-up and its way of making a system call come from the
// header that the build names in CLOCK12_LINUX_MACHINE: machine.h, which
// picks the file for the compiler's target; its entry point hands the
// initial stack to clock12_start. The sanitized test build names a hosted
// machine file instead, which reaches the same calls through the C library.
//
// System call numbers, flags and structures are the kernel's own, from its
// UAPI headers; they differ by machine, and these headers know each one.
#include <asm/errno.h>
#include <asm/ioctls.h>
#include <asm/signal.h>
#include <asm/stat.h>
#include <asm/termbits.h>  // POWER's TCGETS names its struct termios
#include <asm/unistd.h>
#include <linux/auxvec.h>
#include <linux/fcntl.h>
#include <linux/stat.h>
#include <linux/time_types.h>
#include <linux/uio.h>

#include "platform/platform.h"
#include "report/decimal_writer.h"
#include "zone/zone.h"

[[noreturn]] void run(char** environment, bool secure);
extern "C" [[noreturn]] void clock12_start(long* stack);

#include CLOCK12_LINUX_MACHINE

namespace {

const long clock_realtime = 0;  // CLOCK_REALTIME

// --- System calls: the result, or minus the error number. ---

template <typename Pointer>
long word(Pointer* pointer) {
  return reinterpret_cast<long>(pointer);
}

// Retried when a signal interrupts it: opening a FIFO or a slow file may
// wait.
long open_file(const char* path, long flags) {
  long opened = -EINTR;
  while (opened == -EINTR) {
    opened = machine::call(__NR_openat, AT_FDCWD, word(path), flags);
  }
  return opened;
}

long write_bytes(long file, const void* bytes, unsigned long length) {
  return machine::call(__NR_write, file, word(bytes),
                       static_cast<long>(length));
}

long read_bytes(long file, void* bytes, unsigned long length) {
  return machine::call(__NR_read, file, word(bytes), static_cast<long>(length));
}

void close_file(long file) {
  static_cast<void>(machine::call(__NR_close, file));
}

long control(long file, long command, long argument = 0) {
  return machine::call(__NR_fcntl, file, command, argument);
}

long device_control(long file, unsigned long request, void* argument) {
  return machine::call(__NR_ioctl, file, static_cast<long>(request),
                       word(argument));
}

[[noreturn]] void exit_with(long code) {
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, code));
  }
}

// --- Texts of the errors the program can meet: there is no strerror. ---

struct ErrorText {
  long number;
  const char* text;
};

// glibc's wording, so that the lines read as they did with it.
const ErrorText error_texts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EFAULT, "Bad address"},
    {EBUSY, "Device or resource busy"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ELOOP, "Too many levels of symbolic links"},
    {EOVERFLOW, "Value too large for defined data type"},
    {ESTALE, "Stale file handle"},
    {EDQUOT, "Disk quota exceeded"},
};

// Room for "Unknown error " and any error number.
char unknown_error[32];

const char* error_text(long number) {
  // A loop, not std::find_if: nothing of the C++ library goes in.
  for (const ErrorText& known : error_texts) {
    // cppcheck-suppress useStlAlgorithm
    if (known.number == number) {
      return known.text;
    }
  }
  const char prefix[] = "Unknown error ";
  char* end = unknown_error;
  for (const char* p = prefix; *p != '\0'; ++p) {
    *end++ = *p;
  }
  char digits[24];
  int count = 0;
  unsigned long value = static_cast<unsigned long>(number);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) {
    *end++ = digits[--count];
  }
  *end = '\0';
  return unknown_error;
}

unsigned long length_of(const char* text) {
  unsigned long length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

// --- The console. ---

long console = -1;

// Characters of the time that have reached the console, for an error line
// that has to come after them.
int characters_shown = 0;

// Whether standard error is the very terminal that the console is: then a
// line that follows part of the time must start on a line of its own. Only
// the caller's controlling terminal, which is what /dev/tty opens, answers
// with its session.
bool error_shares_console() {
  int session = 0;
  return device_control(2, TIOCGSID, &session) >= 0;
}

// DOS cannot fail to show a character, but a Unix process may have no
// terminal at all, or lose it mid-run. Saying so and failing beats a silent
// success that showed nothing.
[[noreturn]] void fail(const char* operation, const char* reason) {
  // Standard error may be a pipe nobody reads or a file at its size limit;
  // the return code must still be 1, not death by SIGPIPE or SIGXFSZ.
  // SIG_IGN is 1 in every machine's sigaction, and the rest may stay zero.
  unsigned long ignore[8] = {1};
  static_cast<void>(
      machine::call(__NR_rt_sigaction, SIGPIPE, word(ignore), 0, 8));
  static_cast<void>(
      machine::call(__NR_rt_sigaction, SIGXFSZ, word(ignore), 0, 8));
  char line_start[] = "\n";
  char prefix[] = "clock12: ";
  char separator[] = ": ";
  char line_end[] = "\n";
  const bool after_text = characters_shown > 0 && error_shares_console();
  const iovec parts[] = {
      {line_start, after_text ? sizeof line_start - 1 : 0},
      {prefix, sizeof prefix - 1},
      {const_cast<char*>(operation), length_of(operation)},
      {separator, sizeof separator - 1},
      {const_cast<char*>(reason), length_of(reason)},
      {line_end, sizeof line_end - 1},
  };
  // One writev keeps the line whole. Should standard error be gone as well,
  // nothing is left to tell, and the return code still says it failed. The
  // console never sits on descriptor 2 (see open_console), so this line
  // never lands in whatever /dev/tty turned out to be.
  static_cast<void>(machine::call(__NR_writev, 2, word(parts),
                                  sizeof parts / sizeof parts[0]));
  exit_with(1);
}

[[noreturn]] void fail_console(const char* reason) {
  fail("cannot write to the console", reason);
}

[[noreturn]] void fail_console(long error) { fail_console(error_text(error)); }

const char console_path[] = "/dev/tty";
const char not_a_terminal[] = "/dev/tty is not a terminal";

// The error text alone would not say which file it is about.
[[noreturn]] void fail_console_path(long error) {
  char reason[sizeof console_path + 2 + 64];
  char* end = reason;
  const auto append = [&end, &reason](const char* text) {
    for (; *text != '\0' && end < reason + sizeof reason - 1; ++text) {
      *end++ = *text;
    }
  };
  append(console_path);
  append(": ");
  append(error_text(error));
  *end = '\0';
  fail_console(reason);
}

// statx came in Linux 4.11. An older kernel refuses it with ENOSYS, and
// then the stat call of the machine's own ABI answers, with its own struct:
// newfstatat and struct stat where the machine has them (64-bit machines),
// else fstatat64 and struct stat64 (32-bit machines, sparc64 and alpha),
// both as old as openat. A machine that has neither has only statx.
bool is_character_device(const char* path) {
  // The kernel's own type bits, as in every machine's st_mode.
  const unsigned type_mask = 0170000;
  const unsigned character_device = 0020000;
  struct statx status {};
  long result = machine::call(__NR_statx, AT_FDCWD, word(path), 0, STATX_TYPE,
                              word(&status));
  unsigned mode = status.stx_mode;
#if defined(__NR_newfstatat) || defined(__NR_fstatat64)
  if (result == -ENOSYS) {
#ifdef __NR_newfstatat
    struct stat old {};
    result =
        machine::call(__NR_newfstatat, AT_FDCWD, word(path), word(&old), 0);
#else
    struct stat64 old {};
    result = machine::call(__NR_fstatat64, AT_FDCWD, word(path), word(&old), 0);
#endif
    mode = old.st_mode;
  }
#endif
  return result == 0 && (mode & type_mask) == character_device;
}

// Opening /dev/tty fails with ENXIO for a process with no controlling
// terminal, whose text ("No such device or address") tells a user nothing.
// A FIFO with no reader in the place of /dev/tty fails the same way, and a
// folder there with EISDIR.
[[noreturn]] void fail_open(long error) {
  if (error == ENXIO) {
    fail_console(is_character_device(console_path) ? "no controlling terminal"
                                                   : not_a_terminal);
  }
  if (error == EISDIR) {
    fail_console(not_a_terminal);
  }
  fail_console_path(error);
}

// Started with standard input, output or error closed, the console would
// take one of their numbers; on 2 an error line would go into it. So it is
// moved above 2 before anything can fail and report.
long above_standard_streams(long opened) {
  if (opened > 2) {
    return opened;
  }
  const long moved = control(opened, F_DUPFD_CLOEXEC, 3);
  close_file(opened);
  if (moved >= 0) {
    return moved;
  }
  // EINVAL: the descriptor limit itself is 3 or less; EMFILE: all taken.
  if (moved == -EINVAL || moved == -EMFILE) {
    fail_console("no file descriptor above 2 is free");
  }
  fail_console(-moved);
}

bool is_terminal(long file) {
  // The kernel's struct termios of this machine, which TCGETS fills.
  struct termios settings {};
  return device_control(file, TCGETS, &settings) == 0;
}

// Where /dev/tty is not the terminal device (a chroot or container with a
// plain /dev, a file left by an earlier "> /dev/tty", a bind mount), the
// text must not land in whatever it is: a regular file would lose the bytes
// it is overwritten with, /dev/null would swallow the text and report
// success, and a FIFO with no reader would block the open forever.
void open_console() {
  // O_NOCTTY: a process with no terminal must not acquire one by opening it.
  // O_NONBLOCK: a FIFO fails at once instead of waiting for a reader.
  long opened =
      open_file(console_path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) {
    fail_open(-opened);
  }
  opened = above_standard_streams(opened);
  if (!is_terminal(opened)) {
    fail_console(not_a_terminal);
  }
  // A terminal held by flow control (Ctrl-S) must make the write wait, not
  // fail with EAGAIN.
  const long flags = control(opened, F_GETFL);
  const long set =
      flags < 0 ? flags : control(opened, F_SETFL, flags & ~O_NONBLOCK);
  if (set < 0) {
    fail_console(-set);
  }
  console = opened;
}

// --- The zone: TZ, TZDIR and the files they name. ---

zone::Setting zone_setting{nullptr, nullptr, false};

// The value of TZ and TZDIR in the environment the kernel passed, as
// getenv finds them: the first entry of each name.
void find_zone_variables(char** environment, const char** tz,
                         const char** tzdir) {
  for (char** entry = environment; *entry != nullptr; ++entry) {
    const char* const text = *entry;
    if (text[0] != 'T' || text[1] != 'Z') {
      continue;
    }
    if (text[2] == '=' && *tz == nullptr) {
      *tz = text + 3;
    } else if (text[2] == 'D' && text[3] == 'I' && text[4] == 'R' &&
               text[5] == '=' && *tzdir == nullptr) {
      *tzdir = text + 6;
    }
  }
}

// Zone files are read whole into memory taken with brk: nothing else uses
// it, and a file's bytes stay in place for as long as the run.
char* heap_end = nullptr;

// Grows the heap by `bytes`, contiguous with what it gave before.
bool grow_heap(unsigned long bytes) {
  if (heap_end == nullptr) {
    heap_end = machine::set_break(nullptr);
    if (heap_end == nullptr) {
      return false;
    }
  }
  char* const wanted = heap_end + bytes;
  if (machine::set_break(wanted) != wanted) {
    return false;
  }
  heap_end = wanted;
  return true;
}

// More than any zone file: a device or FIFO that never ends is no zone.
const unsigned long largest_zone_file = 16UL << 20U;

bool load_zone_file(void* /*context*/, const char* path, zone::File* file) {
  // Blocking, as glibc opens it: a FIFO is read once a writer comes.
  const long opened = open_file(path, O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    return false;
  }
  // A pipe cannot seek; glibc then reads a version 1 file only.
  const long seek_from_here = 1;  // SEEK_CUR
  const bool seekable =
      machine::call(__NR_lseek, opened, 0, seek_from_here) >= 0;
  if (heap_end == nullptr && !grow_heap(0)) {
    close_file(opened);
    return false;
  }
  char* const start = heap_end;
  unsigned long length = 0;
  unsigned long room = 0;
  bool complete = false;
  while (length < largest_zone_file) {
    if (length == room) {
      const unsigned long step = 64UL << 10U;
      if (!grow_heap(step)) {
        break;
      }
      room += step;
    }
    const long got = read_bytes(opened, start + length, room - length);
    if (got == -EINTR) {
      continue;
    }
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    length += static_cast<unsigned long>(got);
    // What does not start as a zone file is not read to its end.
    if (length >= 4 && (start[0] != 'T' || start[1] != 'Z' || start[2] != 'i' ||
                        start[3] != 'f')) {
      complete = true;
      break;
    }
  }
  close_file(opened);
  // The next file starts where this one ends.
  heap_end = start + length;
  *file = zone::File{reinterpret_cast<const unsigned char*>(start), length,
                     seekable};
  return complete;
}

}  // namespace

TimeOfDay read_clock() {
  // The zone first: loading it may wait (a slow network file system, or a
  // TZ naming something that blocks), and the clock read after it keeps the
  // text and the moment it is shown together.
  zone::Zone local{};
  zone::load(zone_setting, &load_zone_file, nullptr, &local);
  // 64-bit seconds on every machine: the 32-bit machines have a call of
  // their own for them, which kernels before 5.1 lack.
  __kernel_timespec now{};
  long result = 0;
#ifdef __NR_clock_gettime64
  result = machine::call(__NR_clock_gettime64, clock_realtime, word(&now));
  if (result == -ENOSYS) {
    long old[2] = {0, 0};
    result = machine::call(__NR_clock_gettime, clock_realtime, word(old));
    now.tv_sec = old[0];
    now.tv_nsec = old[1];
  }
#else
  result = machine::call(__NR_clock_gettime, clock_realtime, word(&now));
#endif
  if (result != 0) {
    fail("cannot read the clock", error_text(-result));
  }
  const zone::LocalTime shown = zone::local_time(local, now.tv_sec);
  return TimeOfDay{static_cast<unsigned char>(shown.hour),
                   static_cast<unsigned char>(shown.minute),
                   static_cast<unsigned char>(shown.second),
                   static_cast<unsigned char>(now.tv_nsec / 10'000'000)};
}

void write_console_char(char character) {
  if (console < 0) {
    open_console();
  }
  for (;;) {
    const long written = write_bytes(console, &character, 1);
    if (written == 1) {
      ++characters_shown;
      return;
    }
    if (written == -EINTR) {
      continue;
    }
    // A one-byte write that returns 0 made no progress and says nothing
    // more; report it as the device failing.
    fail_console(written < 0 ? -written : EIO);
  }
}

void end_program(unsigned char return_code) {
  // Nothing is buffered, so there is nothing to flush.
  exit_with(return_code);
}

void run(char** environment, bool secure) {
  // The zone reader itself ignores TZDIR in a set-user-ID run.
  zone_setting.secure = secure;
  find_zone_variables(environment, &zone_setting.tz, &zone_setting.tzdir);
  report_time();
}

// The stack as the kernel builds it: the argument count, the arguments, a
// null, the environment, a null, then the auxiliary vector's pairs.
void clock12_start(long* stack) {
  char** const arguments = reinterpret_cast<char**>(stack + 1);
  char** const environment = arguments + *stack + 1;
  char** end = environment;
  while (*end != nullptr) {
    ++end;
  }
  bool secure = false;
  for (const long* pair = reinterpret_cast<const long*>(end + 1);
       pair[0] != AT_NULL; pair += 2) {
    if (pair[0] == AT_SECURE) {
      secure = pair[1] != 0;
    }
  }
  run(environment, secure);
}

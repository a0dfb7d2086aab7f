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

#include "platform/platform.h"
#include "platform/unix/console.h"
#include "report/decimal_writer.h"
#include "zone/zone.h"

[[noreturn]] void run(char** environment, bool secure);
// Called only from the entry point's assembly, which the compiler cannot
// see into: `used` keeps it, and its name, through link-time optimisation.
extern "C" [[noreturn]] __attribute__((used)) void clock12_start(long* stack);

#include CLOCK12_LINUX_MACHINE

// The kernel's struct sigaction: on most machines its handler is the first
// word and its signal set 64 bits, and rt_sigaction takes the set's size
// fourth; a machine file says where they are not.
#ifndef CLOCK12_SIGACTION_RESTORER
#define CLOCK12_SIGACTION_RESTORER 0
#endif
#ifndef CLOCK12_SIGACTION_HANDLER_WORD
#define CLOCK12_SIGACTION_HANDLER_WORD 0
#endif
#ifndef CLOCK12_SIGNAL_SET_BYTES
#define CLOCK12_SIGNAL_SET_BYTES 8
#endif

namespace {

const long clock_realtime = 0;  // CLOCK_REALTIME

// --- System calls: the result, or minus the error number. ---

template <typename Pointer>
long word(Pointer* pointer) {
  return reinterpret_cast<long>(pointer);
}

// The kernel takes the request as 32 bits, whatever its sign in a long:
// on some machines (SH, MIPS, POWER, SPARC) the top bit of a request that
// reads is set.
long device_control(long file, unsigned long request, void* argument) {
  return machine::call(__NR_ioctl, file, static_cast<long>(request),
                       word(argument));
}

long read_bytes(long file, void* bytes, unsigned long length) {
  return machine::call(__NR_read, file, word(bytes), static_cast<long>(length));
}

}  // namespace

// The calls beneath the console, as the kernel's system calls.
namespace unix_calls {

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

void close_file(long file) {
  static_cast<void>(machine::call(__NR_close, file));
}

long control(long file, long command, long argument) {
  return machine::call(__NR_fcntl, file, command, argument);
}

// statx came in Linux 4.11. An older kernel refuses it with ENOSYS, and an
// older container profile's seccomp filter with EPERM; then the stat call
// of the machine's own ABI answers, with its own struct:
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
  if (result == -ENOSYS || result == -EPERM) {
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

bool is_terminal(long file) {
  // The kernel's struct termios of this machine, which TCGETS fills.
  struct termios settings {};
  return device_control(file, TCGETS, &settings) == 0;
}

bool is_controlling_terminal(long file) {
  int session = 0;
  return device_control(file, TIOCGSID, &session) >= 0;
}

void ignore_signal(int number) {
  // SIG_IGN is 1 in every machine's sigaction, and the rest may stay zero.
  unsigned long ignore[8] = {};
  ignore[CLOCK12_SIGACTION_HANDLER_WORD] = 1;
  // SPARC's call takes a restorer, which SIG_IGN needs none of, before the
  // set's size.
  const long size = CLOCK12_SIGNAL_SET_BYTES;
  const long fourth = CLOCK12_SIGACTION_RESTORER ? 0 : size;
  const long fifth = CLOCK12_SIGACTION_RESTORER ? size : 0;
  static_cast<void>(
      machine::call(__NR_rt_sigaction, number, word(ignore), 0, fourth, fifth));
}

void exit_with(long code) {
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, code));
  }
}

}  // namespace unix_calls

namespace {

using unix_calls::close_file;
using unix_calls::open_file;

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

// More than any zone file: a device or FIFO that never ends is no zone.
const unsigned long largest_zone_file = 16UL << 20U;
// The heap grows by this much at a time, and a read asks for no more than
// the rest of it: what is no zone file is not read far past its start.
const unsigned long zone_step = 64UL << 10U;

// Zone files are read whole into room of the program's own, and only a
// file larger than all of it (none that tzdata ships comes near) goes to
// the heap: taking memory with brk costs three calls, a mapping to set up
// and tear down and a page of its own, more than the rest of the zone's
// work. The room is zero-initialised, so the kernel maps it without
// reading the file, and a page of it becomes memory only when a byte of it
// is written; kept to a step, it stays far below any limit on a process's
// data that lets one start.
//
// Each path is written at the free start of the room: once the file is
// open the path is done with, and the file's bytes go over it. A path on
// the stack would take one more stack page in every run.
//
// Common storage, so that the linker puts it after everything else in
// .bss, on every machine (the scripts end .bss with COMMON): the start of
// the room then shares its page with the program's other variables, and a
// file smaller than what is left of that page touches no page of its own.
const unsigned long zone_room_bytes = zone_step;
}  // namespace
// Clang, which only checks this file here, has no common storage in C++.
#ifdef __clang__
#define CLOCK12_COMMON_STORAGE
#else
#define CLOCK12_COMMON_STORAGE __attribute__((common))
#endif
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
CLOCK12_COMMON_STORAGE char clock12_zone_room[zone_room_bytes];
namespace {

// Where the next file goes, and the end of the memory there: the room,
// then, once a file has outgrown it, the heap. Each file starts where the
// one before it ends, and its bytes stay in place for as long as the run.
char* free_start = nullptr;
char* free_end = nullptr;
// The end of the heap, once it is taken: it grows contiguously from there.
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

// Moves the file read so far at `start`, `length` bytes, to the heap with
// a step more after it, or grows it there: the memory after it is full.
bool make_room(char** start, unsigned long length) {
  if (heap_end != nullptr && free_end == heap_end) {
    if (!grow_heap(zone_step)) {
      return false;
    }
    free_end = heap_end;
    return true;
  }
  if (!grow_heap(0)) {
    return false;
  }
  char* const moved = heap_end;
  if (!grow_heap(length + zone_step)) {
    return false;
  }
  for (unsigned long k = 0; k < length; ++k) {
    moved[k] = (*start)[k];
  }
  *start = moved;
  free_end = heap_end;
  return true;
}

// Null: no room for a path left, in the room or in the heap.
char* zone_path_room(void* /*context*/) {
  if (free_start == nullptr) {
    free_start = clock12_zone_room;
    free_end = clock12_zone_room + zone_room_bytes;
  }
  if (static_cast<unsigned long>(free_end - free_start) < zone::path_room) {
    char* start = free_start;
    if (!make_room(&start, 0)) {
      return nullptr;
    }
    free_start = start;
  }
  return free_start;
}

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
  // The path is here, and done with now that the file is open.
  char* start = free_start;
  unsigned long length = 0;
  bool complete = false;
  while (length < largest_zone_file) {
    if (start + length == free_end && !make_room(&start, length)) {
      break;
    }
    unsigned long wanted = zone_step - length % zone_step;
    const unsigned long left =
        static_cast<unsigned long>(free_end - (start + length));
    if (wanted > left) {
      wanted = left;
    }
    const long got = read_bytes(opened, start + length, wanted);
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
  free_start = start + length;
  *file = zone::File{reinterpret_cast<const unsigned char*>(start), length,
                     seekable};
  return complete;
}

}  // namespace

TimeOfDay read_clock() {
  // The zone first: loading it may wait (a slow network file system, or a
  // TZ naming something that blocks), and the clock read after it keeps the
  // text and the moment it is shown together.
  // Static, not on the stack: its few hundred bytes would carry the calls
  // beneath onto a stack page of their own in one run of every few, while
  // here they share the page of the other variables.
  static zone::Zone local;
  const zone::Loader loader{&zone_path_room, &load_zone_file, nullptr};
  zone::load(zone_setting, loader, &local);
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
    // Past 2038 the old call does not fail: it succeeds with the seconds cut
    // to 32 bits, which read as a time before 1970 (to 2106). The kernel
    // lets no clock be set before 1970, so a negative time here is such a
    // cut one, and showing it would show a wrong time.
    if (result == 0 && now.tv_sec < 0) {
      result = -EOVERFLOW;
    }
  }
#else
  result = machine::call(__NR_clock_gettime, clock_realtime, word(&now));
#endif
  if (result != 0) {
    unix_console::fail_clock(-result);
  }
  const zone::LocalTime shown = zone::local_time(local, now.tv_sec);
  return TimeOfDay{static_cast<unsigned char>(shown.hour),
                   static_cast<unsigned char>(shown.minute),
                   static_cast<unsigned char>(shown.second),
                   static_cast<unsigned char>(now.tv_nsec / 10'000'000)};
}

void write_console_char(char character) { unix_console::write_char(character); }

void end_program(unsigned char return_code) {
  // Nothing is buffered, so there is nothing to flush.
  unix_calls::exit_with(return_code);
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

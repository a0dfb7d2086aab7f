// The C library calls that the test init (init.cpp, console_write_fault.cpp)
// makes, for the machines whose init has no C library, in its place:
// SH-4, whose glibc in Debian 12 does not start (its static start-up loops
// before main, its loader crashes), and LoongArch, for which Debian 12 has
// no C library at all. Each is a system call, as the kernel takes it, or
// the little around one that the init needs; the declarations are the C
// library's headers, which init.cpp is compiled against, so a definition
// here that strays from them fails to build. The calls on paths are the
// *at ones, which every machine has; where a machine lacks another call
// (the generic table of LoongArch has no fork, poll or pause, and SH-4's
// clock is 32-bit but by its *64 calls), the one it has stands in.
//
// What differs by machine, the trap and the entry, is in calls/MACHINE.h.
// None of it comes from the program's platform/linux/ files, on purpose: a
// fault there (its trap, its entry, its pid_t) must show in the program's
// runs, not be made again in the init that watches them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/reboot.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>

// The entry point: the first instruction of the process, with the stack
// the kernel left, which runs clock12_init_start, then main, then _exit
// with main's return code.
#define CLOCK12_INIT_ENTRY_POINT(instructions) \
  __asm__(                                     \
      ".text\n"                                \
      ".global _start\n"                       \
      ".type _start, %function\n"              \
      "_start:\n" instructions)

#if defined(__sh__)
#include "tests/kernel/calls/sh4.h"
#elif defined(__loongarch__)
#include "tests/kernel/calls/loongarch64.h"
#else
#error "no system calls of this machine for the test init"
#endif

// Loops written as loops, which the compiler must not turn back into calls
// to the functions they are: GCC's and clang's words for it.
#ifdef __clang__
#define CLOCK12_INIT_NO_BUILTIN __attribute__((used, no_builtin))
#else
#define CLOCK12_INIT_NO_BUILTIN \
  __attribute__((used, optimize("no-tree-loop-distribute-patterns")))
#endif

namespace {

using init_calls::KernelSigaction;
using init_calls::trap;

int error_number = 0;

// The kernel answers -1 to -4095 for an error, which the C library's
// calls give as -1 and errno.
long result(long value) {
  if (value < 0 && value > -4096) {
    error_number = static_cast<int>(-value);
    return -1;
  }
  return value;
}

// Each argument as the register holds it: a number, or an address.
template <typename Value>
long word(Value value) {
  if constexpr (std::is_pointer_v<Value>) {
    return reinterpret_cast<long>(value);
  } else {
    return static_cast<long>(value);
  }
}

template <typename... Arguments>
long call(long number, Arguments... arguments) {
  return result(trap(number, word(arguments)...));
}

// With 64-bit offsets, as init.cpp is built: a 32-bit machine's fcntl64.
#ifdef __NR_fcntl64
constexpr long fcntl_call = __NR_fcntl64;
#else
constexpr long fcntl_call = __NR_fcntl;
#endif

// The heap of operator new: the init's strings, a few kilobytes a run.
// What is freed last is taken back, which is how most of them go.
alignas(8) unsigned char heap[8 << 20];
std::size_t heap_used = 0;

[[noreturn]] void die(const char* why) {
  const char prefix[] = "clock12 init: ";
  trap(__NR_write, STDERR_FILENO, reinterpret_cast<long>(prefix),
       sizeof prefix - 1);
  trap(__NR_write, STDERR_FILENO, reinterpret_cast<long>(why),
       static_cast<long>(std::strlen(why)));
  trap(__NR_exit_group, 120);
  __builtin_unreachable();
}

}  // namespace

extern "C" {

void* __dso_handle = nullptr;

int* __errno_location() noexcept { return &error_number; }

// Process 1 never exits, so what it would do at exit never runs.
int __cxa_atexit(void (* /*function*/)(void*), void* /*argument*/,
                 void* /*dso*/) noexcept {
  return 0;
}

// The linker's bounds of the constructors' table.
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

// From _start, before main.
// NOLINTNEXTLINE(misc-use-internal-linkage): called from _start.
__attribute__((used)) void clock12_init_start() {
  for (auto** constructor = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)();
  }
}

}  // extern "C"

// --- Files and descriptors. ---
//
// The calls that take a variable number of arguments read as many as the
// most they are ever given, as glibc's do: the kernel looks only at those
// that the call's command uses.

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return static_cast<int>(
      call(__NR_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode));
}

ssize_t read(int file, void* buffer, size_t size) {
  return call(__NR_read, file, buffer, size);
}

ssize_t write(int file, const void* buffer, size_t size) {
  return call(__NR_write, file, buffer, size);
}

int close(int file) { return static_cast<int>(call(__NR_close, file)); }

// dup3 refuses a descriptor onto itself, which dup2 checks and keeps.
int dup2(int file, int to) noexcept {
  if (file == to) {
    return call(fcntl_call, file, F_GETFD) < 0 ? -1 : to;
  }
  return static_cast<int>(call(__NR_dup3, file, to, 0));
}

int pipe2(int ends[2], int flags) noexcept {
  return static_cast<int>(call(__NR_pipe2, ends, flags));
}

int fcntl(int file, int command, ...) {
  va_list rest;
  va_start(rest, command);
  const long argument = va_arg(rest, long);
  va_end(rest);
  return static_cast<int>(call(fcntl_call, file, command, argument));
}

int ioctl(int file, unsigned long request, ...) noexcept {
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return static_cast<int>(call(__NR_ioctl, file, request, argument));
}

int poll(pollfd* files, nfds_t count, int timeout) {
#ifdef __NR_poll
  return static_cast<int>(call(__NR_poll, files, count, timeout));
#else
  const timespec bound{timeout / 1000, timeout % 1000 * 1000000L};
  return static_cast<int>(
      call(__NR_ppoll, files, count, timeout < 0 ? nullptr : &bound, 0, 0));
#endif
}

int link(const char* from, const char* to) noexcept {
  return static_cast<int>(call(__NR_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

int unlink(const char* path) noexcept {
  return static_cast<int>(call(__NR_unlinkat, AT_FDCWD, path, 0));
}

int rename(const char* from, const char* to) noexcept {
  return static_cast<int>(
      call(__NR_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

int mkdir(const char* path, mode_t mode) noexcept {
  return static_cast<int>(call(__NR_mkdirat, AT_FDCWD, path, mode));
}

int mount(const char* source, const char* target, const char* type,
          unsigned long flags, const void* data) noexcept {
  return static_cast<int>(call(__NR_mount, source, target, type, flags, data));
}

void sync() noexcept { trap(__NR_sync); }

// --- Pseudo-terminals, on devpts. ---

int posix_openpt(int flags) { return open("/dev/ptmx", flags); }

// devpts makes each slave its opener's already, with the mode it was
// mounted with: nothing is left to grant.
int grantpt(int /*master*/) noexcept { return 0; }

int unlockpt(int master) noexcept {
  int unlock = 0;
  return ioctl(master, TIOCSPTLCK, &unlock);
}

char* ptsname(int master) noexcept {
  static char name[32];
  unsigned number = 0;
  if (ioctl(master, TIOCGPTN, &number) != 0) {
    return nullptr;
  }
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char* out = name;
  for (const char letter : "/dev/pts/") {
    if (letter != '\0') {
      *out++ = letter;
    }
  }
  while (count > 0) {
    *out++ = digits[--count];
  }
  *out = '\0';
  return name;
}

// --- Sockets. ---

int socketpair(int domain, int type, int protocol, int ends[2]) noexcept {
  return static_cast<int>(call(__NR_socketpair, domain, type, protocol, ends));
}

ssize_t sendmsg(int socket, const msghdr* message, int flags) {
  return call(__NR_sendmsg, socket, message, flags);
}

ssize_t recvmsg(int socket, msghdr* message, int flags) {
  return call(__NR_recvmsg, socket, message, flags);
}

// --- Processes and signals. ---

pid_t fork() noexcept {
#ifdef __NR_fork
  return static_cast<pid_t>(call(__NR_fork));
#else
  // fork is clone with nothing shared, and the parent told by SIGCHLD.
  return static_cast<pid_t>(call(__NR_clone, SIGCHLD, 0, 0, 0, 0));
#endif
}

pid_t waitpid(pid_t child, int* status, int options) {
  return static_cast<pid_t>(call(__NR_wait4, child, status, options, 0));
}

int execve(const char* path, char* const argv[], char* const envp[]) noexcept {
  return static_cast<int>(call(__NR_execve, path, argv, envp));
}

pid_t setsid() noexcept { return static_cast<pid_t>(call(__NR_setsid)); }

void _exit(int code) {
  for (;;) {
    trap(__NR_exit_group, code);
  }
}

int pause() {
#ifdef __NR_pause
  return static_cast<int>(call(__NR_pause));
#else
  // Nothing to wait for and no bound: only a signal ends it.
  return static_cast<int>(call(__NR_ppoll, 0, 0, 0, 0, 0));
#endif
}

// The init sets only SIG_DFL and SIG_IGN, which run nothing of its own,
// so no restorer is needed.
sighandler_t signal(int number, sighandler_t handler) noexcept {
  KernelSigaction wanted{};
  wanted.handler = handler;
  KernelSigaction old{};
  if (call(__NR_rt_sigaction, number, &wanted, &old, sizeof wanted.mask) != 0) {
    return SIG_ERR;
  }
  return old.handler;
}

int kill(pid_t process, int number) noexcept {
  return static_cast<int>(call(__NR_kill, process, number));
}

int raise(int number) noexcept {
  return kill(static_cast<pid_t>(trap(__NR_getpid)), number);
}

int prctl(int option, ...) noexcept {
  va_list rest;
  va_start(rest, option);
  long arguments[4];
  for (long& argument : arguments) {
    argument = va_arg(rest, long);
  }
  va_end(rest);
  return static_cast<int>(call(__NR_prctl, option, arguments[0], arguments[1],
                               arguments[2], arguments[3]));
}

long syscall(long number, ...) noexcept {
  va_list rest;
  va_start(rest, number);
  long arguments[6];
  for (long& argument : arguments) {
    argument = va_arg(rest, long);
  }
  va_end(rest);
  return call(number, arguments[0], arguments[1], arguments[2], arguments[3],
              arguments[4], arguments[5]);
}

int reboot(int how) noexcept {
  return static_cast<int>(call(__NR_reboot, 0xfee1dead, 672274793, how, 0));
}

// --- The clock: 64-bit, as init.cpp is built; on a 32-bit machine by
// its *64 calls. ---

int clock_gettime(clockid_t clock, timespec* now) noexcept {
#ifdef __NR_clock_gettime64
  return static_cast<int>(call(__NR_clock_gettime64, clock, now));
#else
  return static_cast<int>(call(__NR_clock_gettime, clock, now));
#endif
}

int clock_settime(clockid_t clock, const timespec* when) noexcept {
#ifdef __NR_clock_settime64
  return static_cast<int>(call(__NR_clock_settime64, clock, when));
#else
  return static_cast<int>(call(__NR_clock_settime, clock, when));
#endif
}

// --- Numbers and text. ---

// Decimal alone: the init reads only the boot's settings.
long long strtoll(const char* text, char** end, int /*base*/) noexcept {
  const char* at = text;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') {
    ++at;
  }
  long long value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + (*at - '0');
  }
  if (end != nullptr) {
    *end = const_cast<char*>(at);
  }
  return negative ? -value : value;
}

// --- What the compiler and libstdc++'s headers call. ---

extern "C" {

CLOCK12_INIT_NO_BUILTIN void* memcpy(void* to, const void* from,
                                     size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (size-- != 0) {
    *out++ = *in++;
  }
  return to;
}

CLOCK12_INIT_NO_BUILTIN void* memmove(void* to, const void* from,
                                      size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out < in) {
    while (size-- != 0) {
      *out++ = *in++;
    }
  } else {
    while (size-- != 0) {
      out[size] = in[size];
    }
  }
  return to;
}

CLOCK12_INIT_NO_BUILTIN void* memset(void* to, int value,
                                     size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  while (size-- != 0) {
    *out++ = static_cast<unsigned char>(value);
  }
  return to;
}

CLOCK12_INIT_NO_BUILTIN size_t strlen(const char* text) noexcept {
  size_t length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

}  // extern "C"

void* operator new(std::size_t size) {
  const std::size_t rounded = (size + 7U) & ~std::size_t{7U};
  if (rounded < size || rounded > sizeof heap - heap_used) {
    die("out of memory\n");
  }
  void* block = heap + heap_used;
  heap_used += rounded;
  return block;
}

void operator delete(void* block, std::size_t size) noexcept {
  const std::size_t rounded = (size + 7U) & ~std::size_t{7U};
  if (block != nullptr &&
      static_cast<unsigned char*>(block) + rounded == heap + heap_used) {
    heap_used -= rounded;
  }
}

void operator delete(void* /*block*/) noexcept {}

namespace std {

void __throw_bad_alloc() { die("out of memory\n"); }
void __throw_length_error(const char* what) { die(what); }
void __throw_logic_error(const char* what) { die(what); }

}  // namespace std

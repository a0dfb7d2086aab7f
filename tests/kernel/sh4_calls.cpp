// The C library calls that the test init (init.cpp, console_write_fault.cpp)
// makes, for SH-4 alone, in its place: Debian 12's glibc for SH-4 does not
// start (its static start-up loops before main, its loader crashes), so the
// SH-4 init is linked with no C library and these. Each is a system call
// through `trapa`, as the kernel takes it, or the little around one that
// the init needs; the declarations are glibc's headers, which init.cpp is
// compiled against, so a definition here that strays from them fails to
// build.
//
// None of it comes from the program's platform/linux/sh4.h, on purpose: a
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

#if !defined(__sh__) || !defined(__LITTLE_ENDIAN__)
#error "these are SH-4's system calls: build them for sh4-linux-gnu alone"
#endif

namespace {

int error_number = 0;

// One system call: the number in r3, the arguments in r4 to r7, r0 and
// r1, the result in r0. The trap's low bits count the arguments, as
// glibc's calls give them; the no-ops after it are what an SH-4 erratum
// asks of the instructions following a trap.
long trap(long number, long a = 0, long b = 0, long c = 0, long d = 0,
          long e = 0, long f = 0) {
  register long r3 __asm__("r3") = number;
  register long r4 __asm__("r4") = a;
  register long r5 __asm__("r5") = b;
  register long r6 __asm__("r6") = c;
  register long r7 __asm__("r7") = d;
  register long r0 __asm__("r0") = e;
  register long r1 __asm__("r1") = f;
  __asm__ volatile(
      "trapa #0x16\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0"
      : "+r"(r0)
      : "r"(r3), "r"(r4), "r"(r5), "r"(r6), "r"(r7), "r"(r1)
      : "t", "memory");
  return r0;
}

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

// The kernel's struct sigaction on SH: its own, not glibc's larger one.
struct KernelSigaction {
  sighandler_t handler;
  unsigned long flags;
  void (*restorer)();
  unsigned long mask[2];
};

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

char** environ = nullptr;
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

// From _start: the stack the kernel left, argc and then argv and envp.
// NOLINTNEXTLINE(misc-use-internal-linkage): called from _start.
__attribute__((used)) void clock12_init_start(long* stack) {
  auto** arguments = reinterpret_cast<char**>(stack + 1);
  environ = arguments + stack[0] + 1;
  for (auto** constructor = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)();
  }
}

}  // extern "C"

// The kernel leaves r15 at argc; the delay slots pass it on, and then
// main's return code to _exit.
__asm__(
    ".text\n"
    ".global _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "  mov.l 1f, r1\n"
    "  jsr @r1\n"
    "  mov r15, r4\n"
    "  mov.l 2f, r1\n"
    "  jsr @r1\n"
    "  nop\n"
    "  mov.l 3f, r1\n"
    "  jsr @r1\n"
    "  mov r0, r4\n"
    "  .align 2\n"
    "1: .long clock12_init_start\n"
    "2: .long main\n"
    "3: .long _exit\n");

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
  return static_cast<int>(call(__NR_open, path, flags | O_LARGEFILE, mode));
}

ssize_t read(int file, void* buffer, size_t size) {
  return call(__NR_read, file, buffer, size);
}

ssize_t write(int file, const void* buffer, size_t size) {
  return call(__NR_write, file, buffer, size);
}

int close(int file) { return static_cast<int>(call(__NR_close, file)); }

int dup2(int file, int to) noexcept {
  return static_cast<int>(call(__NR_dup2, file, to));
}

int pipe2(int ends[2], int flags) noexcept {
  return static_cast<int>(call(__NR_pipe2, ends, flags));
}

int fcntl(int file, int command, ...) {
  va_list rest;
  va_start(rest, command);
  const long argument = va_arg(rest, long);
  va_end(rest);
  return static_cast<int>(call(__NR_fcntl64, file, command, argument));
}

int ioctl(int file, unsigned long request, ...) noexcept {
  va_list rest;
  va_start(rest, request);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  return static_cast<int>(call(__NR_ioctl, file, request, argument));
}

int poll(pollfd* files, nfds_t count, int timeout) {
  return static_cast<int>(call(__NR_poll, files, count, timeout));
}

int link(const char* from, const char* to) noexcept {
  return static_cast<int>(call(__NR_link, from, to));
}

int unlink(const char* path) noexcept {
  return static_cast<int>(call(__NR_unlink, path));
}

int rename(const char* from, const char* to) noexcept {
  return static_cast<int>(call(__NR_rename, from, to));
}

int mkdir(const char* path, mode_t mode) noexcept {
  return static_cast<int>(call(__NR_mkdir, path, mode));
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

pid_t fork() noexcept { return static_cast<pid_t>(call(__NR_fork)); }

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

int pause() { return static_cast<int>(call(__NR_pause)); }

// The init sets only SIG_DFL and SIG_IGN, which run nothing of its own,
// so no restorer is needed.
sighandler_t signal(int number, sighandler_t handler) noexcept {
  KernelSigaction wanted{handler, 0, nullptr, {0, 0}};
  KernelSigaction old{};
  if (call(__NR_rt_sigaction, number, &wanted, &old, sizeof wanted.mask) != 0) {
    return SIG_ERR;
  }
  return old.handler;
}

int raise(int number) noexcept {
  return static_cast<int>(call(__NR_kill, trap(__NR_getpid), number));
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

// --- The clock: 64-bit, as init.cpp is built. ---

int clock_gettime(clockid_t clock, timespec* now) noexcept {
  return static_cast<int>(call(__NR_clock_gettime64, clock, now));
}

int clock_settime(clockid_t clock, const timespec* when) noexcept {
  return static_cast<int>(call(__NR_clock_settime64, clock, when));
}

// --- The environment and numbers. ---

char* getenv(const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

// Decimal alone: the init reads only the kernel's clock12_now.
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

// --- What GCC and libstdc++'s headers call. ---

extern "C" {

__attribute__((used, optimize("no-tree-loop-distribute-patterns"))) void*
memcpy(void* to, const void* from, size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (size-- != 0) {
    *out++ = *in++;
  }
  return to;
}

__attribute__((used, optimize("no-tree-loop-distribute-patterns"))) void*
memmove(void* to, const void* from, size_t size) noexcept {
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

__attribute__((used, optimize("no-tree-loop-distribute-patterns"))) void*
memset(void* to, int value, size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  while (size-- != 0) {
    *out++ = static_cast<unsigned char>(value);
  }
  return to;
}

__attribute__((used, optimize("no-tree-loop-distribute-patterns"))) size_t
strlen(const char* text) noexcept {
  size_t length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

int strncmp(const char* left, const char* right, size_t size) noexcept {
  for (; size != 0; --size, ++left, ++right) {
    const auto a = static_cast<unsigned char>(*left);
    const auto b = static_cast<unsigned char>(*right);
    if (a != b || a == '\0') {
      return a - b;
    }
  }
  return 0;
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

// Test init for a Linux kernel booted under qemu-system: process 1 of a
// small initramfs that holds it, /clock12 and two zone files. It runs
// clock12 as a user would, once for each case of cases.h, and tells the
// host what each run did on the serial console, between markers that the
// host's checks read. Then it powers the machine off.
//
// It is test code, built with the machine's own glibc (Debian's cross C
// library), statically but on Alpha, whose static start-up crashes; on
// SH-4, whose glibc does not start, and on LoongArch, which has none in
// Debian 12, it has none, and calls.cpp makes the calls it would take from
// one. Its settings come in the file /boot-settings of the initramfs, one
// NAME=VALUE a line, since LoongArch's kernel takes no command line from
// qemu: console (the console's device name) and now (today's UTC second,
// which the guest's clock is set to: some machines' clocks come up in 1970
// or in the wrong century).
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/reboot.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/kernel/cases.h"
#include "tests/support/console_write_fault.h"

namespace {

using kernel_cases::Case;
using kernel_cases::Refused;
using kernel_cases::Setting;

// The console, opened for each line without becoming this process's
// controlling terminal, so that each run can take it as its own. Not held
// open: when a run that led its session ends, the kernel hangs the serial
// line up, and what was open on it can no longer write.
std::string console_path = "/dev/console";

void say(const std::string& text) {
  const int console =
      open(console_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  std::size_t done = 0;
  while (console >= 0 && done < text.size()) {
    const ssize_t wrote =
        write(console, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  close(console);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += digits[value >> 4U];
    text += digits[value & 15U];
  }
  return text;
}

std::string read_all(int file) {
  std::string text;
  char chunk[512];
  for (;;) {
    const ssize_t got = read(file, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return text;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string read_file(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return "";
  }
  std::string text = read_all(file);
  close(file);
  return text;
}

long long utc_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec);
}

bool set_clock(long long second) {
  const timespec when{static_cast<time_t>(second), 0};
  return clock_settime(CLOCK_REALTIME, &when) == 0;
}

// --- What the kernel refuses the program. ---

struct Refusal {
  long number;
  int error;
};

// Each stat call of this machine but statx.
constexpr long stat_calls_but_statx[] = {
#ifdef __NR_newfstatat
    __NR_newfstatat,
#endif
#ifdef __NR_fstatat64
    __NR_fstatat64,
#endif
#ifdef __NR_fstat
    __NR_fstat,
#endif
#ifdef __NR_fstat64
    __NR_fstat64,
#endif
#ifdef __NR_stat
    __NR_stat,
#endif
#ifdef __NR_stat64
    __NR_stat64,
#endif
#ifdef __NR_lstat
    __NR_lstat,
#endif
#ifdef __NR_lstat64
    __NR_lstat64,
#endif
#ifdef __NR_oldstat
    __NR_oldstat,
#endif
#ifdef __NR_oldfstat
    __NR_oldfstat,
#endif
#ifdef __NR_oldlstat
    __NR_oldlstat,
#endif
};

// The calls a case refuses, by this machine's numbers. A 32-bit kernel
// without the 32-bit time calls is 5.1 or later, so an older kernel's
// refusals leave its clock_gettime64 alone.
std::vector<Refusal> refusals_for(Refused refused,
                                  [[maybe_unused]] bool has_32_bit_time) {
  std::vector<Refusal> list;
  if (refused == Refused::calls_newer_than_the_oldest_kernel) {
    list.push_back({__NR_statx, ENOSYS});
#ifdef __NR_clock_gettime64
    if (has_32_bit_time) {
      list.push_back({__NR_clock_gettime64, ENOSYS});
    }
#endif
  } else if (refused == Refused::clock_gettime64) {
#ifdef __NR_clock_gettime64
    list.push_back({__NR_clock_gettime64, ENOSYS});
#endif
  } else if (refused == Refused::statx_with_eperm) {
    list.push_back({__NR_statx, EPERM});
  } else if (refused == Refused::stat_calls_but_statx) {
    for (const long number : stat_calls_but_statx) {
      list.push_back({number, ENOSYS});
    }
  }
  return list;
}

// In the child: each listed call of this machine fails with its error;
// every other call, of this machine or another, goes through.
bool refuse(const std::vector<Refusal>& list) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, system_call_arch(), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const Refusal& refusal : list) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                               static_cast<unsigned>(refusal.number), 0, 1));
    program.push_back(BPF_STMT(
        BPF_RET | BPF_K,
        SECCOMP_RET_ERRNO |
            (static_cast<unsigned>(refusal.error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()),
                    program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

// Whether this kernel takes seccomp filters: a filter that allows all is
// refused with EINVAL where it has none.
bool kernel_has_seccomp_filters() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(refuse({}) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- One run. ---

struct Outcome {
  long long before = 0;
  long long after = 0;
  int code = -1;
  int signal = 0;
  std::string standard_output;
  std::string standard_error;
  std::string terminal;  // read from a pseudo-terminal's other end
  std::string tty_file;  // what the regular file at /dev/tty holds after
};

const char output_path[] = "/tmp/output";
const char error_path[] = "/tmp/error";
const char tty_path[] = "/dev/tty";
const char real_tty_path[] = "/dev/tty.real";

int open_capture(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// A pseudo-terminal whose other end the init holds.
struct PseudoTerminal {
  int master = -1;
  std::string slave;
};

PseudoTerminal open_pseudo_terminal() {
  PseudoTerminal terminal;
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.master >= 0 && grantpt(terminal.master) == 0 &&
      unlockpt(terminal.master) == 0) {
    const char* name = ptsname(terminal.master);
    terminal.slave = name != nullptr ? name : "";
  }
  return terminal;
}

// In the child, after fork: everything but the program's own start, and
// then the program. Never returns.
[[noreturn]] void start_program(const Case& run, bool has_32_bit_time,
                                int fault_socket, int broken_pipe,
                                const std::string& terminal) {
  std::vector<std::string> environment;
  if (run.zone[0] == ':') {
    environment.emplace_back(std::string("TZ=") + (run.zone + 1));
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  char program[] = "/clock12";
  char* argv[] = {program, nullptr};

  if (setsid() < 0) {
    _exit(120);
  }
  if (run.setting == Setting::no_terminal ||
      run.setting == Setting::no_terminal_broken_pipe) {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) {
      _exit(121);
    }
  } else {
    // The first terminal a session leader opens becomes its controlling
    // terminal.
    const int opened = open(terminal.c_str(), O_RDWR);
    if (opened < 0 || dup2(opened, STDIN_FILENO) < 0) {
      _exit(122);
    }
    close(opened);
  }
  const int out_fd = open_capture(output_path);
  int err_fd = STDIN_FILENO;
  if (run.setting == Setting::no_terminal_broken_pipe) {
    err_fd = broken_pipe;
  } else if (run.setting != Setting::serial_console_standard_error_too) {
    err_fd = open_capture(error_path);
  }
  if (out_fd < 0 || err_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err_fd, STDERR_FILENO) < 0) {
    _exit(123);
  }
  static_cast<void>(signal(SIGPIPE, SIG_DFL));
  static_cast<void>(signal(SIGHUP, SIG_DFL));

  if (run.setting == Setting::hangup_during_the_write) {
    // A shell leads the session, and the program runs beneath it: the
    // terminal's hang-up then ends the leader, not the program, whose next
    // write fails.
    static_cast<void>(signal(SIGHUP, SIG_IGN));
    const pid_t program_pid = fork();
    if (program_pid < 0) {
      _exit(124);
    }
    if (program_pid > 0) {
      int status = 0;
      while (waitpid(program_pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFSIGNALED(status)) {
        static_cast<void>(signal(WTERMSIG(status), SIG_DFL));
        static_cast<void>(raise(WTERMSIG(status)));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    static_cast<void>(signal(SIGHUP, SIG_DFL));
  }
  // Last, since from here on the console's writes stop in the kernel.
  if (run.refused == Refused::console_writes ||
      run.setting == Setting::hangup_during_the_write) {
    const int listener = install_console_write_filter();
    if (listener < 0 || !send_descriptor(fault_socket, listener)) {
      _exit(126);
    }
    close(listener);
  } else if (run.refused != Refused::nothing &&
             !refuse(refusals_for(run.refused, has_32_bit_time))) {
    _exit(126);
  }
  execve(program, argv, envp.data());
  _exit(127);
}

// Answers the program's console writes, as its case says, and returns the
// child's wait status once it has ended. For a hang-up, the letters before
// it are let through and read, and then the terminal's other end is closed
// before the next write goes on.
int answer_writes_until_done(const Case& run, pid_t child, int listener,
                             PseudoTerminal* terminal, Outcome* outcome) {
  const bool hangup = run.setting == Setting::hangup_during_the_write;
  const ConsoleWriteFault let_all{ConsoleWriteFault::Kind::fail, 1 << 20, 0};
  int writes_seen = 0;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      return status;
    }
    // The listener hangs up only once the child is reaped, so the wait
    // above is what ends this loop.
    pollfd ready{listener, POLLIN, 0};
    if (listener < 0 || poll(&ready, 1, 20) <= 0 ||
        (ready.revents & POLLIN) == 0) {
      if (listener >= 0 && (ready.revents & (POLLHUP | POLLERR)) != 0) {
        listener = -1;
      }
      continue;
    }
    if (hangup && writes_seen == run.fault.let_through &&
        terminal->master >= 0) {
      // The letters so far are in the terminal's buffer: each write before
      // this one has returned.
      const int flags = fcntl(terminal->master, F_GETFL);
      fcntl(terminal->master, F_SETFL, flags | O_NONBLOCK);
      outcome->terminal = read_all(terminal->master);
      close(terminal->master);
      terminal->master = -1;
    }
    if (!answer_console_write(listener, hangup ? let_all : run.fault,
                              writes_seen)) {
      listener = -1;
    }
  }
}

Outcome run_case(const Case& run, bool has_32_bit_time) {
  Outcome outcome;
  const long long today = utc_now();
  if (run.zone[0] != ':') {
    unlink("/etc/localtime");
    const std::string zone = std::string("/usr/share/zoneinfo/") + run.zone;
    if (link(zone.c_str(), "/etc/localtime") != 0) {
      say("clock12 init: no zone file " + zone + "\n");
    }
  }
  if (run.setting == Setting::tty_is_a_regular_file) {
    static_cast<void>(rename(tty_path, real_tty_path));
    const int file = open_capture(tty_path);
    const auto length =
        static_cast<ssize_t>(sizeof kernel_cases::tty_file_text - 1);
    if (write(file, kernel_cases::tty_file_text,
              static_cast<std::size_t>(length)) != length) {
      say("clock12 init: cannot write the file at /dev/tty\n");
    }
    close(file);
  }
  PseudoTerminal terminal;
  std::string terminal_path = console_path;
  if (run.setting == Setting::hangup_during_the_write) {
    terminal = open_pseudo_terminal();
    terminal_path = terminal.slave;
  }
  int fault_sockets[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fault_sockets);
  int broken_pipe[2] = {-1, -1};
  if (pipe2(broken_pipe, O_CLOEXEC) == 0) {
    close(broken_pipe[0]);
  }

  if (run.instant != 0) {
    set_clock(run.instant);
  }
  outcome.before = utc_now();
  const pid_t child = fork();
  if (child == 0) {
    // The terminal hangs up only when its other end's last holder closes
    // it.
    close(terminal.master);
    start_program(run, has_32_bit_time, fault_sockets[1], broken_pipe[1],
                  terminal_path);
  }
  close(fault_sockets[1]);
  close(broken_pipe[1]);
  int listener = -1;
  if (child > 0 && (run.refused == Refused::console_writes ||
                    run.setting == Setting::hangup_during_the_write)) {
    listener = receive_descriptor(fault_sockets[0]);
  }
  close(fault_sockets[0]);
  const int status = child > 0 ? answer_writes_until_done(run, child, listener,
                                                          &terminal, &outcome)
                               : 0;
  close(listener);
  outcome.after = utc_now();
  if (WIFEXITED(status)) {
    outcome.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (terminal.master >= 0) {
    close(terminal.master);
  }
  outcome.standard_output = read_file(output_path);
  outcome.standard_error = read_file(error_path);
  unlink(error_path);
  if (run.setting == Setting::tty_is_a_regular_file) {
    outcome.tty_file = read_file(tty_path);
    static_cast<void>(rename(real_tty_path, tty_path));
  }
  if (run.instant != 0) {
    set_clock(today + (outcome.after - outcome.before));
  }
  return outcome;
}

// Whether the kernel keeps the 32-bit time calls: the old clock_gettime
// of a 32-bit machine, which a kernel built without them refuses.
bool kernel_has_32_bit_time() {
#ifdef __NR_clock_gettime64
  long old[2] = {0, 0};
  return syscall(__NR_clock_gettime, CLOCK_REALTIME, old) == 0;
#else
  return true;
#endif
}

void mount_file_systems() {
  mkdir("/dev", 0755);
  mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
  mkdir("/dev/pts", 0755);
  mount("devpts", "/dev/pts", "devpts", 0, "ptmxmode=0666");
  mkdir("/proc", 0755);
  mount("proc", "/proc", "proc", 0, nullptr);
  mkdir("/tmp", 01777);
  mkdir("/etc", 0755);
}

[[noreturn]] void power_off() {
  sync();
#if defined(__x86_64__) || defined(__i386__)
  // The PC kernels have no power-off of their own; qemu's -no-reboot ends
  // at the reset instead.
  reboot(RB_AUTOBOOT);
#else
  reboot(RB_POWER_OFF);
#endif
  for (;;) {
    pause();
  }
}

// The run of the call probe: its wait status's fields, or "unavailable"
// where the initramfs holds none. A probe whose loop the kernel's changes to a
// register have thrown off may never end: it is given ten seconds, then
// killed, and its status says so (SIGKILL), while the boot goes on.
std::string run_call_probe() {
  char path[] = "/call-probe";
  const int present = open(path, O_RDONLY | O_CLOEXEC);
  if (present < 0) {
    return "unavailable";
  }
  close(present);
  const pid_t child = fork();
  if (child == 0) {
    char* argv[] = {path, nullptr};
    char* envp[] = {nullptr};
    execve(path, argv, envp);
    _exit(127);
  }
  int status = 0;
  for (int waited = 0; child > 0; ++waited) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      break;
    }
    if (waited == 500) {
      static_cast<void>(kill(child, SIGKILL));
    }
    static_cast<void>(poll(nullptr, 0, 20));
  }
  return "code=" +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
         " signal=" +
         std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The value of NAME in the boot's settings, or "". Letter by letter, as
// an init with no C library has no string search.
std::string boot_setting(const std::string& text, const std::string& name) {
  std::string line;
  for (const char letter : text + "\n") {
    if (letter != '\n') {
      line += letter;
      continue;
    }
    std::size_t at = 0;
    while (at < name.size() && at < line.size() && line[at] == name[at]) {
      ++at;
    }
    if (at == name.size() && at < line.size() && line[at] == '=') {
      return line.substr(at + 1);
    }
    line.clear();
  }
  return "";
}

}  // namespace

int main() {
  mount_file_systems();
  // Kernel messages would break into the runs' text on the console, and
  // not every kernel's command line can say loglevel=1 (LoongArch's is
  // built in): the console takes none from here on.
  constexpr int console_level = 8;  // SYSLOG_ACTION_CONSOLE_LEVEL
  syscall(SYS_syslog, console_level, nullptr, 1);
  const std::string settings = read_file("/boot-settings");
  const std::string device = boot_setting(settings, "console");
  if (!device.empty()) {
    console_path = "/dev/" + device;
  }
  const long long today =
      std::strtoll(boot_setting(settings, "now").c_str(), nullptr, 10);
  if (today != 0) {
    set_clock(today);
  }
  const bool seccomp = kernel_has_seccomp_filters();
  const bool has_32_bit_time = kernel_has_32_bit_time();
  say(std::string("\n") + kernel_cases::machine_marker + "bits=" +
      std::to_string(sizeof(long) * 8) + " seccomp=" + (seccomp ? "1" : "0") +
      " time32=" + (has_32_bit_time ? "1" : "0") + "\n");
  for (const Case& run : kernel_cases::cases) {
    say(std::string(kernel_cases::begin_marker) + run.name + "\n");
    std::string fields;
#ifndef __NR_clock_gettime64
    if (run.refused == Refused::clock_gettime64) {
      fields =
          "unavailable=" + hex("a 64-bit machine has one clock call, and no "
                               "clock_gettime64");
    } else
#endif
        if (run.refused != Refused::nothing && !seccomp) {
      fields = "unavailable=" + hex("this kernel has no seccomp filters");
    } else if (run.setting == Setting::hangup_during_the_write && !seccomp) {
      fields = "unavailable=" +
               hex("the hang-up is timed by a seccomp filter, which this "
                   "kernel has none of");
    } else {
      const Outcome outcome = run_case(run, has_32_bit_time);
      fields = "before=" + std::to_string(outcome.before) +
               " after=" + std::to_string(outcome.after) +
               " code=" + std::to_string(outcome.code) +
               " signal=" + std::to_string(outcome.signal) +
               " stdout=" + hex(outcome.standard_output) +
               " stderr=" + hex(outcome.standard_error) +
               " terminal=" + hex(outcome.terminal) +
               " tty_file=" + hex(outcome.tty_file);
    }
    say(std::string("\n") + kernel_cases::end_marker + run.name + " " + fields +
        "\n");
  }
  say(std::string("\n") + kernel_cases::call_probe_marker + run_call_probe() +
      "\n");
  say(std::string(kernel_cases::done_marker) + "\n");
  power_off();
}

// shift_clock [--refuse NUMBER] [--refuse-from NUMBER] SECONDS PROGRAM
// [ARGUMENT...]: runs PROGRAM with the wall clock moved by SECONDS, for
// every program, static ones and qemu-user included, where faketime's
// preloading cannot reach. --refuse makes the 32-bit system call NUMBER
// fail with ENOSYS, as on a kernel that lacks it; --refuse-from does so for
// every call of PROGRAM numbered NUMBER or above in its own convention's
// numbering (x86-64's, or i386's for a 32-bit program). Calls are numbered
// in the order they came, so that is a kernel from before call NUMBER. A
// tracer of its own:
// it stops the program at each system call and, on the way out of every
// call that reads the wall clock, adds SECONDS to what the kernel wrote.
// It ends as PROGRAM ends: with its return code, or by its signal.
//
// The vDSO reads the clock without a system call, so the program is given
// none: its entry in the auxiliary vector is turned into AT_IGNORE at exec.
// A 32-bit time that no longer fits is cut to 32 bits, and the call still
// succeeds: that is what the kernel's 32-bit time calls do past 2038.
#include <elf.h>
#include <linux/audit.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// System calls that read the wall clock, by the calling convention.
const int x86_64_clock_gettime = 228;
const int x86_64_gettimeofday = 96;
const int x86_64_time = 201;
const int i386_clock_gettime = 265;
const int i386_clock_gettime64 = 403;
const int i386_gettimeofday = 78;
const int i386_time = 13;
const std::uint64_t clock_realtime = 0;

long long shift = 0;
long long refused = -1;
long long refused_from = -1;

bool read_memory(pid_t pid, std::uint64_t address, void* into,
                 std::size_t length) {
  iovec local{into, length};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address in the program.
  iovec remote{reinterpret_cast<void*>(address), length};
  return process_vm_readv(pid, &local, 1, &remote, 1, 0) ==
         static_cast<ssize_t>(length);
}

bool write_memory(pid_t pid, std::uint64_t address, const void* from,
                  std::size_t length) {
  iovec local{const_cast<void*>(from), length};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address in the program.
  iovec remote{reinterpret_cast<void*>(address), length};
  return process_vm_writev(pid, &local, 1, &remote, 1, 0) ==
         static_cast<ssize_t>(length);
}

// The low 32 bits of a time, as the kernel's 32-bit calls store it.
std::int32_t cut_to_32_bits(long long seconds) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

// Adds the shift to a time in the program's memory, of `width` bytes.
void shift_time_at(pid_t pid, std::uint64_t address, int width) {
  if (address == 0) {
    return;
  }
  if (width == 8) {
    std::int64_t seconds = 0;
    if (read_memory(pid, address, &seconds, 8)) {
      seconds += shift;
      write_memory(pid, address, &seconds, 8);
    }
    return;
  }
  std::int32_t seconds = 0;
  if (read_memory(pid, address, &seconds, 4)) {
    seconds = cut_to_32_bits(static_cast<long long>(seconds) + shift);
    write_memory(pid, address, &seconds, 4);
  }
}

void set_result(pid_t pid, long long value) {
  // GETREGS, not GETREGSET: it gives this tracer's own layout for a 32-bit
  // program too.
  user_regs_struct registers{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0) {
    registers.rax = static_cast<unsigned long long>(value);
    ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
  }
}

struct Entry {
  bool is_32_bit = false;
  std::uint64_t number = 0;
  std::uint64_t arguments[2] = {0, 0};
};

// On the way out of a call that read the wall clock.
void on_exit(pid_t pid, const Entry& call, long long result) {
  if (result < 0) {
    return;
  }
  if (!call.is_32_bit) {
    if ((call.number == x86_64_clock_gettime &&
         call.arguments[0] == clock_realtime)) {
      shift_time_at(pid, call.arguments[1], 8);
    } else if (call.number == x86_64_gettimeofday) {
      shift_time_at(pid, call.arguments[0], 8);
    } else if (call.number == x86_64_time) {
      shift_time_at(pid, call.arguments[0], 8);
      set_result(pid, result + shift);
    }
  } else if (call.number == i386_clock_gettime64 &&
             call.arguments[0] == clock_realtime) {
    shift_time_at(pid, call.arguments[1], 8);
  } else if ((call.number == i386_clock_gettime &&
              call.arguments[0] == clock_realtime)) {
    shift_time_at(pid, call.arguments[1], 4);
  } else if (call.number == i386_gettimeofday) {
    shift_time_at(pid, call.arguments[0], 4);
  } else if (call.number == i386_time) {
    shift_time_at(pid, call.arguments[0], 4);
    set_result(pid, cut_to_32_bits(result + shift));
  }
}

// At exec: the auxiliary vector lies past the arguments and the environment
// on the new stack, in words of the program's size: 8 bytes, or 4 for a
// 32-bit program (code segment 0x23).
void hide_vdso(pid_t pid) {
  user_regs_struct registers{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) {
    return;
  }
  const std::uint64_t width = registers.cs == 0x23 ? 4 : 8;
  const auto word_at = [&](std::uint64_t address, std::uint64_t* word) {
    *word = 0;
    return read_memory(pid, address, word, width);
  };
  std::uint64_t at = registers.rsp;
  std::uint64_t word = 0;
  word_at(at, &word);
  at += width * (word + 2);  // argc, the arguments and their null
  for (int k = 0; k < 100000 && word_at(at, &word) && word != 0; ++k) {
    at += width;  // the environment
  }
  at += width;
  for (int k = 0; k < 200 && word_at(at, &word) && word != AT_NULL; ++k) {
    if (word == AT_SYSINFO_EHDR) {
      const std::uint64_t ignore = AT_IGNORE;
      write_memory(pid, at, &ignore, width);
    }
    at += 2 * width;
  }
}

}  // namespace

// Skips the call whose entry the program is stopped at: the kernel then
// returns ENOSYS.
void refuse(pid_t pid) {
  user_regs_struct registers{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0) {
    registers.orig_rax = ~0ULL;
    static_cast<void>(ptrace(PTRACE_SETREGS, pid, nullptr, &registers));
  }
}

int main(int argc, char** argv) {
  for (;;) {
    if (argc >= 3 && std::strcmp(argv[1], "--refuse") == 0) {
      refused = std::strtoll(argv[2], nullptr, 10);
    } else if (argc >= 3 && std::strcmp(argv[1], "--refuse-from") == 0) {
      refused_from = std::strtoll(argv[2], nullptr, 10);
    } else {
      break;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    static_cast<void>(std::fprintf(
        stderr,
        "usage: %s [--refuse NUMBER] [--refuse-from NUMBER] SECONDS PROGRAM "
        "[ARGUMENT...]\n",
        argv[0]));
    return 2;
  }
  shift = std::strtoll(argv[1], nullptr, 10);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("shift_clock: fork");
    return 2;
  }
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 ||
        raise(SIGSTOP) != 0) {
      _exit(126);
    }
    execvp(argv[2], argv + 2);
    std::perror("shift_clock: exec");
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) !=
      0) {
    std::perror("shift_clock: ptrace");
    return 2;
  }
  Entry call;
  int deliver = 0;
  // Until its exec the child is this tracer's own code, not PROGRAM.
  bool started = false;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) {
      std::perror("shift_clock: waitpid");
      return 2;
    }
    if (WIFEXITED(status)) {
      return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
      static_cast<void>(signal(WTERMSIG(status), SIG_DFL));
      static_cast<void>(raise(WTERMSIG(status)));
      return 128 + WTERMSIG(status);
    }
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
        continue;
      }
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        call.is_32_bit = info.arch == AUDIT_ARCH_I386;
        call.number = info.entry.nr;
        call.arguments[0] = info.entry.args[0];
        call.arguments[1] = info.entry.args[1];
        const auto number = static_cast<long long>(call.number);
        if ((call.is_32_bit && number == refused) ||
            (started && refused_from >= 0 && number >= refused_from)) {
          refuse(pid);
        }
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
        on_exit(pid, call, info.exit.rval);
      }
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      hide_vdso(pid);
      started = true;
    } else if (stop != SIGTRAP && stop != SIGSTOP) {
      deliver = stop;
    }
  }
}

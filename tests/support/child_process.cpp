// Child processes for the end-to-end tests.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/console_write_fault.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program in a forked child and reports how it ended, what it wrote to the terminal and
// what its captured streams hold. run_child builds the capture files, argument arrays and pipes
// before the fork, because the child must not allocate memory. exec_child then arranges
// descriptors, mounts and limits, and execs the program. Meanwhile the parent loops over poll
// until the child is reaped and the terminal has closed or a time limit has passed. A setup step
// that fails in the child shows as an exit code from 124 to 127.
[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A file for one captured stream, removed again once it has been read.
class CaptureFile {
 public:
  CaptureFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "clock12-test-XXXXXX")
            .string();
    // Close-on-exec: the child gets its streams by dup2, and no other copy.
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      throw_errno("mkostemp");
    }
    // mkostemp has replaced the X's in place, so the pattern is now the real file name.
    path_ = pattern;
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  ~CaptureFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  // Opens the file again by name, so reading starts at the beginning wherever the child's writes
  // have left the shared offset of fd_. An empty file gives an empty string.
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// Removes all the named entries first and appends afterwards, so that repeated names survive:
// "A=1" and "A=2" over an inherited "A=0" leave both new entries, while "A" alone leaves none.
std::vector<std::string> child_environment(
    const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  for (const std::string& change : changes) {
    // Without a '=', find gives npos and substr takes the whole string as the name.
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(result, [&](const std::string& existing) {
      // The '=' is part of the comparison, so that a change to TZ does not also remove TZDIR.
      return existing.compare(0, name.size() + 1, name + "=") == 0;
    });
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) {
      result.push_back(change);
    }
  }
  return result;
}

// Makes the mount namespace of the calling process its own, with nothing
// shared back; async-signal-safe.
bool private_mount_namespace() {
  // unshare has to succeed first; otherwise the recursive change to private would alter the
  // caller's own mounts.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Puts `stream` where `where` says; async-signal-safe.
bool settle_stream(int stream, Stream where, int capture_fd, int pipe_fd) {
  switch (where) {
    case Stream::captured:
      // The copy made by dup2 lacks close-on-exec, so it stays open in the program while
      // capture_fd itself closes.
      return dup2(capture_fd, stream) >= 0;
    case Stream::broken_pipe:
      return dup2(pipe_fd, stream) >= 0;
    case Stream::closed:
      // A stream that was already closed counts as success.
      return close(stream) == 0 || errno == EBADF;
    case Stream::terminal:
      return true;
  }
  return false;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const ChildSpec& spec, int out_fd, int err_fd,
                             int pipe_fd, int fault_socket, char* const* argv,
                             char* const* envp) {
  if (spec.console == Console::none) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (setsid() < 0 || null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) {
      _exit(126);
    }
  }
  if (!settle_stream(STDOUT_FILENO, spec.standard_output, out_fd, pipe_fd) ||
      !settle_stream(STDERR_FILENO, spec.standard_error, err_fd, pipe_fd)) {
    _exit(126);
  }
  for (const int fd : spec.open_descriptors) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, fd) < 0) {
      _exit(126);
    }
    // If open happened to return the wanted number, dup2 changed nothing and closing it would undo
    // the step.
    if (null_fd != fd) {
      close(null_fd);
    }
  }
  if (!spec.private_mounts.empty() && !private_mount_namespace()) {
    _exit(124);
  }
  // Mounted before the chdir below, so that the working directory is looked up with the mounts in
  // place.
  for (const auto& [what, where] : spec.private_mounts) {
    if (mount(what.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(124);
    }
  }
  if (!spec.working_directory.empty() &&
      chdir(spec.working_directory.c_str()) != 0) {
    _exit(126);
  }
  // The test runner may ignore signals that the program under test must not.
  static_cast<void>(signal(SIGPIPE, SIG_DFL));
  static_cast<void>(signal(SIGHUP, SIG_DFL));
  // On the terminal itself, so that the program's first write finds it
  // stopped; the test resumes it.
  if (spec.stopped_for.count() > 0 && tcflow(STDIN_FILENO, TCOOFF) != 0) {
    _exit(126);
  }
  // Last, since from here on the child's own console writes would stop.
  if (fault_socket >= 0) {
    const int listener = install_console_write_filter();
    // The parent blocks in receive_descriptor until this arrives. It goes out by sendmsg, which
    // the filter on write lets pass.
    if (listener < 0 || !send_descriptor(fault_socket, listener)) {
      _exit(125);
    }
    close(listener);
    close(fault_socket);
  }
  // Set after the descriptor work, so that a low limit on open files cannot make it fail. Soft and
  // hard limits are equal, so an unprivileged program cannot raise them again.
  for (const auto& [resource, value] : spec.limits) {
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) {
      _exit(126);
    }
  }
  // Returns only on failure. The lookup uses the PATH of the calling process, not one given in
  // envp.
  execvpe(argv[0], argv, envp);
  _exit(127);
}

// Sets one field and leaves the other at its default: a child ended by SIGKILL gives signal 9 and
// exit_code -1.
void record_status(int status, ChildResult& result) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

ChildResult run_child(const ChildSpec& spec) {
  if (spec.argv.empty()) {
    throw std::invalid_argument("run_child: no program");
  }
  if (spec.console == Console::none &&
      (spec.standard_output == Stream::terminal ||
       spec.standard_error == Stream::terminal)) {
    throw std::invalid_argument("run_child: no terminal to leave a stream on");
  }
  if (spec.console == Console::none && spec.stopped_for.count() > 0) {
    throw std::invalid_argument("run_child: no terminal to stop");
  }
  CaptureFile out;
  CaptureFile err;
  // The pointer arrays refer to the characters of these copies, which must stay unchanged until
  // the child has called exec.
  std::vector<std::string> argv_strings = spec.argv;
  std::vector<std::string> env_strings = child_environment(spec.environment);
  const std::vector<char*> argv = pointers_to(argv_strings);
  const std::vector<char*> envp = pointers_to(env_strings);

  int fault_sockets[2] = {-1, -1};
  if (spec.console_write_fault &&
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fault_sockets) != 0) {
    throw_errno("socketpair");
  }

  // Its reading end is closed before the child starts.
  int broken_pipe[2] = {-1, -1};
  if ((spec.standard_output == Stream::broken_pipe ||
       spec.standard_error == Stream::broken_pipe)) {
    if (pipe2(broken_pipe, O_CLOEXEC) != 0) {
      throw_errno("pipe2");
    }
    close(broken_pipe[0]);
  }

  // Its writing end closes as the child execs, which the stopped terminal's
  // pause is timed from.
  int started[2] = {-1, -1};
  if (spec.stopped_for.count() > 0 && pipe2(started, O_CLOEXEC) != 0) {
    throw_errno("pipe2");
  }

  // Stays -1 without a pseudo-terminal, which the code below takes to mean that there is no
  // terminal to read.
  int master = -1;
  pid_t pid = -1;
  if (spec.console == Console::pseudo_terminal) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
  } else {
    pid = fork();
  }
  if (pid < 0) {
    throw_errno("fork");
  }
  if (pid == 0) {
    exec_child(spec, out.fd(), err.fd(), broken_pipe[1], fault_sockets[1],
               argv.data(), envp.data());
  }
  if (broken_pipe[1] >= 0) {
    close(broken_pipe[1]);
  }
  // The terminal's other side, opened here to resume it once the child has
  // stopped it and started.
  int stopped = -1;
  Clock::time_point resume_at{};
  if (started[0] >= 0) {
    // While the parent held its own writing end, the read below would never see the end of the
    // pipe.
    close(started[1]);
    char byte = 0;
    // No byte is ever sent: read returns 0 once exec, or the child's early exit, closes the last
    // writing end.
    while (read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);
    // Opens the other side through the master itself; O_NOCTTY keeps it from becoming the test's
    // controlling terminal.
    stopped = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (stopped < 0) {
      throw_errno("TIOCGPTPEER");
    }
    resume_at = Clock::now() + spec.stopped_for;
  }
  // Readable once the child has ended, so that the wait below needs no
  // polling interval.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int listener = -1;
  int writes_seen = 0;
  if (spec.console_write_fault) {
    // Closed before receiving, so that a child that exits without sending ends the wait with -1
    // instead of blocking it.
    close(fault_sockets[1]);
    listener = receive_descriptor(fault_sockets[0]);
    close(fault_sockets[0]);
  }

  ChildResult result;
  // The timeout counts from here, after the waits for exec and for the listener.
  const Clock::time_point deadline = Clock::now() + spec.timeout;
  bool reaped = false;
  bool terminal_open = master >= 0;
  Clock::time_point drain_until{};
  while (!reaped || terminal_open) {
    if (!reaped) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        reaped = true;
        record_status(status, result);
        // A helper the child left behind may hold the terminal open; what
        // the child itself wrote is already waiting to be read.
        drain_until = Clock::now() + std::chrono::milliseconds(300);
      }
    }
    if (Clock::now() > deadline) {
      result.timed_out = true;
      if (!reaped) {
        // The child leads its own process group, through setsid or forkpty, so this reaches
        // helpers still in that group too. The second kill covers a child that has not yet got
        // that far.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        record_status(status, result);
      }
      break;
    }
    if (stopped >= 0 && Clock::now() >= resume_at) {
      if (tcflow(stopped, TCOON) != 0) {
        throw_errno("tcflow");
      }
      close(stopped);
      stopped = -1;
    }
    if (reaped && (!terminal_open || Clock::now() > drain_until)) {
      break;
    }
    // poll skips negative descriptors, so a finished source is simply passed as -1. The third
    // entry's result is not examined: it just wakes the loop, and waitpid above does the reaping.
    pollfd ready[3] = {{terminal_open ? master : -1, POLLIN, 0},
                       {listener, POLLIN, 0},
                       {reaped ? -1 : exited, POLLIN, 0}};
    // The time limit brings the loop back to check the deadline, the resume time and the drain.
    // Without a pidfd it also paces the checks for the child's exit, hence the shorter 5 ms.
    if (poll(ready, 3, exited >= 0 ? 50 : 5) <= 0) {
      continue;
    }
    if ((ready[1].revents & POLLIN) != 0) {
      if (!answer_console_write(listener, *spec.console_write_fault,
                                writes_seen)) {
        close(listener);
        listener = -1;
      }
    } else if ((ready[1].revents & (POLLHUP | POLLERR)) != 0) {
      // Dropped so that poll does not return at once, round after round, for the same hang-up.
      close(listener);
      listener = -1;
    }
    // A hang-up is read as well, since output may still be waiting; the terminal counts as closed
    // once read gives an end or an error other than EINTR.
    if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char chunk[4096];
      const ssize_t got = read(master, chunk, sizeof chunk);
      if (got > 0) {
        result.terminal.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // EIO: every holder of the terminal's other side has closed it.
        terminal_open = false;
      }
    }
  }
  if (listener >= 0) {
    close(listener);
  }
  if (stopped >= 0) {
    close(stopped);
  }
  if (exited >= 0) {
    close(exited);
  }
  if (master >= 0) {
    close(master);
  }
  result.standard_output = out.text();
  result.standard_error = err.text();
  return result;
}

bool can_mount_privately() {
  // Tried once per process and remembered. The attempt runs in a forked child, so the caller's
  // mounts stay as they are, and a failed fork or wait counts as no.
  static const bool can = [] {
    const pid_t pid = fork();
    if (pid == 0) {
      _exit(private_mount_namespace() && mount("/dev/null", "/dev/tty", nullptr,
                                               MS_BIND, nullptr) == 0
                ? 0
                : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }();
  return can;
}

std::string test_setting(const char* name, const char* build_default) {
  const char* value = std::getenv(name);
  // A variable that is set but empty still wins over the default.
  return value == nullptr ? std::string(build_default) : std::string(value);
}

// Two strings give three pointers, the last one null. Short strings may keep their characters
// inside the string object, so even moving an element can invalidate its pointer.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

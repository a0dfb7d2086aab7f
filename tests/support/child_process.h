// Runs a program under test as a child process: on a fresh pseudo-terminal
// or with no terminal at all, its standard output and error caught in files.
#ifndef CLOCK12_TESTS_SUPPORT_CHILD_PROCESS_H
#define CLOCK12_TESTS_SUPPORT_CHILD_PROCESS_H

#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class Console {
  // A new pseudo-terminal becomes the child's controlling terminal.
  pseudo_terminal,
  // A new session with no controlling terminal; standard input is /dev/null.
  none,
};

// Makes the child's console writes fail, as a terminal that hangs up or
// misbehaves would. The console is any descriptor above standard error, which
// itself is never touched, so the program's message still gets out. The
// system call really fails inside the kernel, so this works on any binary,
// static ones included.
struct ConsoleWriteFault {
  enum class Kind {
    fail,         // after `let_through` writes, every write fails with `error`
    no_progress,  // after `let_through` writes, every write returns 0
    interrupt,    // every write fails once with EINTR, then goes through
  };
  Kind kind = Kind::fail;
  int let_through = 0;
  int error = 0;
};

// Where one of the child's standard output and error goes.
enum class Stream {
  captured,     // into a file, returned in the ChildResult
  terminal,     // left on the pseudo-terminal (never with Console::none)
  closed,       // closed before exec
  broken_pipe,  // a pipe whose reading end is already closed
};

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  // "NAME=value" entries that are added to, or replace, the test's own
  // environment; "NAME" alone removes it. Entries of one name all go to the
  // child, in their order, as execve would pass them.
  std::vector<std::string> environment;
  Console console = Console::pseudo_terminal;
  Stream standard_output = Stream::captured;
  Stream standard_error = Stream::captured;
  std::string working_directory;  // empty: the test's own
  // {what, where}: bind mounts for the child alone, in a mount namespace of
  // its own (see can_mount_privately): a file, device or FIFO over /dev/tty,
  // a folder over the whole of /dev, a zone file over /etc/localtime.
  std::vector<std::pair<std::string, std::string>> private_mounts;
  // Resource limits set in the child just before exec, as in `ulimit`.
  std::vector<std::pair<__rlimit_resource_t, rlim_t>> limits;
  // Descriptors above standard error that the child inherits open (on
  // /dev/null), as from a parent that leaks its files.
  std::vector<int> open_descriptors;
  // The terminal's output stopped (tcflow TCOOFF, as Ctrl-S does) before
  // the program starts, and resumed this long after; zero: never stopped.
  std::chrono::milliseconds stopped_for{0};
  std::optional<ConsoleWriteFault> console_write_fault;
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

struct ChildResult {
  int exit_code = -1;  // -1 unless the child exited normally
  int signal = 0;      // the signal that ended it, if one did
  bool timed_out = false;
  std::string terminal;  // everything read from the terminal's master side
  std::string standard_output;
  std::string standard_error;
};

ChildResult run_child(const ChildSpec& spec);

// Whether this process may make the mount namespaces that private_mounts
// needs (root, or CAP_SYS_ADMIN, and a kernel that allows it).
bool can_mount_privately();

// The strings as the null-terminated array of pointers that exec wants;
// valid while `strings` lives unchanged.
std::vector<char*> pointers_to(std::vector<std::string>& strings);

// A path or setting that a test needs: the environment variable `name` when
// it is set, so a test can be pointed at another build or an unpacked
// package; otherwise the build's own default.
std::string test_setting(const char* name, const char* build_default);

#endif

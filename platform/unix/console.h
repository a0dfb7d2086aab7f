// Unix console: the controlling terminal as the console, and the error
// line, for every Unix build. The Linux program with no C library and the
// portable one with the system's C library both include this once, after
// their own headers (so that errno values and O_ flags are the system's),
// and define the calls in `unix_calls` beneath it: raw system calls in one,
// the C library's functions in the other. What is decided here (which file
// is the console, what is checked of it, what each failure says, one write
// per character) is then the same in both.
#ifndef CLOCK12_PLATFORM_UNIX_CONSOLE_H
#define CLOCK12_PLATFORM_UNIX_CONSOLE_H

// The calls beneath. Each returns what the system call returns, or minus
// the error number: the kernel's own convention, which the C library's
// functions are brought to.
namespace unix_calls {

long open_file(const char* path, long flags);
long write_bytes(long file, const void* bytes, unsigned long length);
void close_file(long file);
// fcntl
long control(long file, long command, long argument);
// Whether the path names a character device (following links).
bool is_character_device(const char* path);
// Whether the file is a terminal: its settings can be read.
bool is_terminal(long file);
// Whether the file is a terminal with a session: a controlling terminal.
bool is_controlling_terminal(long file);
// A signal's disposition set to "ignore".
void ignore_signal(int number);
[[noreturn]] void exit_with(long code);

}  // namespace unix_calls

namespace unix_console {

// --- Texts of the errors the program can meet. ---

struct ErrorText {
  long number;
  const char* text;
};

// glibc's wording, on every system and with every C library, so that the
// lines read the same wherever clock12 runs.
inline const ErrorText error_texts[] = {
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
inline char unknown_error[32];

inline const char* error_text(long number) {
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

// --- The console. ---

// 0 until it is open: the console is never 0, 1 or 2 (see
// above_standard_streams), and a variable that starts at zero costs the
// Linux program no page of initialised data, which the kernel would map
// from the file and copy on the first write.
inline long console = 0;

// Characters of the time that have reached the console, for an error line
// that has to come after them.
inline int characters_shown = 0;

// The end of `text` appended at `end`, within `limit`.
inline char* append(char* end, const char* limit, const char* text) {
  for (; *text != '\0' && end < limit; ++text) {
    *end++ = *text;
  }
  return end;
}

// DOS cannot fail to show a character, but a Unix process may have no
// terminal at all, or lose it mid-run. Saying so and failing beats a silent
// success that showed nothing.
[[noreturn]] inline void fail(const char* operation, const char* reason) {
  // Standard error may be a pipe nobody reads or a file at its size limit;
  // the return code must still be 1, not death by SIGPIPE or SIGXFSZ.
  unix_calls::ignore_signal(SIGPIPE);
  unix_calls::ignore_signal(SIGXFSZ);
  // Whether standard error is the very terminal that the console is: then
  // a line that follows part of the time must start on a line of its own.
  // Only the caller's controlling terminal, which is what /dev/tty opens,
  // answers with its session.
  const bool after_text =
      characters_shown > 0 && unix_calls::is_controlling_terminal(2);
  // One write keeps the line whole; the parts are short, and a reason too
  // long for the line is cut, never the line's end.
  char line[256];
  const char* const limit = line + sizeof line - 1;
  char* end = line;
  end = append(end, limit, after_text ? "\nclock12: " : "clock12: ");
  end = append(end, limit, operation);
  end = append(end, limit, ": ");
  end = append(end, limit, reason);
  *end++ = '\n';
  // Should standard error be gone as well, nothing is left to tell, and the
  // return code still says it failed. The console never sits on descriptor
  // 2 (see open_console), so this line never lands in whatever /dev/tty
  // turned out to be.
  static_cast<void>(
      unix_calls::write_bytes(2, line, static_cast<unsigned long>(end - line)));
  unix_calls::exit_with(1);
}

// The clock gave no time: one line, the same on every Unix build.
[[noreturn]] inline void fail_clock(long error) {
  fail("cannot read the clock", error_text(error));
}

[[noreturn]] inline void fail_console(const char* reason) {
  fail("cannot write to the console", reason);
}

[[noreturn]] inline void fail_console(long error) {
  fail_console(error_text(error));
}

inline const char console_path[] = "/dev/tty";
inline const char not_a_terminal[] = "/dev/tty is not a terminal";

// The error text alone would not say which file it is about.
[[noreturn]] inline void fail_console_path(long error) {
  char reason[sizeof console_path + 2 + 64]{};
  const char* const limit = reason + sizeof reason - 1;
  char* end = append(reason, limit, console_path);
  end = append(end, limit, ": ");
  end = append(end, limit, error_text(error));
  *end = '\0';
  fail_console(reason);
}

// Opening /dev/tty fails with ENXIO for a process with no controlling
// terminal, whose text ("No such device or address") tells a user nothing.
// A FIFO with no reader in the place of /dev/tty fails the same way, and a
// folder there with EISDIR.
[[noreturn]] inline void fail_open(long error) {
  if (error == ENXIO) {
    fail_console(unix_calls::is_character_device(console_path)
                     ? "no controlling terminal"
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
inline long above_standard_streams(long opened) {
  if (opened > 2) {
    return opened;
  }
  const long moved = unix_calls::control(opened, F_DUPFD_CLOEXEC, 3);
  unix_calls::close_file(opened);
  if (moved >= 0) {
    return moved;
  }
  // EINVAL: the descriptor limit itself is 3 or less; EMFILE: all taken.
  if (moved == -EINVAL || moved == -EMFILE) {
    fail_console("no file descriptor above 2 is free");
  }
  fail_console(-moved);
}

// Where /dev/tty is not the terminal device (a chroot or container with a
// plain /dev, a file left by an earlier "> /dev/tty", a bind mount), the
// text must not land in whatever it is: a regular file would lose the bytes
// it is overwritten with, /dev/null would swallow the text and report
// success, and a FIFO with no reader would block the open forever.
inline void open_console() {
  // O_NOCTTY: a process with no terminal must not acquire one by opening it.
  // O_NONBLOCK: a FIFO fails at once instead of waiting for a reader.
  // Retried when a signal interrupts it.
  long opened = -EINTR;
  while (opened == -EINTR) {
    opened = unix_calls::open_file(
        console_path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  if (opened < 0) {
    fail_open(-opened);
  }
  opened = above_standard_streams(opened);
  if (!unix_calls::is_terminal(opened)) {
    fail_console(not_a_terminal);
  }
  // A terminal held by flow control (Ctrl-S) must make the write wait, not
  // fail with EAGAIN.
  const long flags = unix_calls::control(opened, F_GETFL, 0);
  const long set = flags < 0 ? flags
                             : unix_calls::control(opened, F_SETFL,
                                                   flags & ~long{O_NONBLOCK});
  if (set < 0) {
    fail_console(-set);
  }
  console = opened;
}

// One write per character, at once: nothing is held back, so each
// character shows the moment the report produces it.
inline void write_char(char character) {
  if (console == 0) {
    open_console();
  }
  for (;;) {
    const long written = unix_calls::write_bytes(console, &character, 1);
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

}  // namespace unix_console

#endif

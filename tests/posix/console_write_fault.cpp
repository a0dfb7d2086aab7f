// Preloaded into clock12 to make its console writes fail on demand.
//
// CLOCK12_TEST_WRITE_FAULT=KIND:N lets the first N console bytes through and
// then, for every later console write:
//   eio     fails with EIO, as a terminal that has hung up does;
//   zero    returns 0, making no progress;
//   eintr   fails with EINTR once, then goes through (N is ignored).
// The console is any descriptor above standard error; standard error itself
// is never touched, so the program's message still gets out.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

long bytes_let_through = 0;
bool interrupted_last = false;

ssize_t real_write(int fd, const void* buffer, size_t count) {
  return syscall(SYS_write, fd, buffer, count);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  const char* const fault = std::getenv("CLOCK12_TEST_WRITE_FAULT");
  if (fd <= STDERR_FILENO || fault == nullptr) {
    return real_write(fd, buffer, count);
  }
  const char* const colon = std::strchr(fault, ':');
  const long allowed = colon == nullptr ? 0 : std::atol(colon + 1);
  if (std::strncmp(fault, "eintr", 5) == 0) {
    interrupted_last = !interrupted_last;
    if (interrupted_last) {
      errno = EINTR;
      return -1;
    }
    return real_write(fd, buffer, count);
  }
  if (bytes_let_through < allowed) {
    const ssize_t written = real_write(fd, buffer, count);
    if (written > 0) {
      bytes_let_through += written;
    }
    return written;
  }
  if (std::strncmp(fault, "zero", 4) == 0) {
    return 0;
  }
  errno = EIO;
  return -1;
}

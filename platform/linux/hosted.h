// Linux through the C library: the same system calls by syscall(2), for the
// sanitized build, whose run-time needs the C library's start-up. The heap
// is a block of static memory, handed out as brk would hand it.
#ifndef CLOCK12_PLATFORM_LINUX_HOSTED_H
#define CLOCK12_PLATFORM_LINUX_HOSTED_H

#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>

namespace machine {

inline long call(long number, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0) {
  const long result = syscall(number, a, b, c, d, e);
  return result == -1 ? -errno : result;
}

inline char* set_break(char* wanted) {
  static char heap[(16UL << 20U) + (64UL << 10U)];
  static char* end = heap;
  if (wanted != nullptr && wanted >= heap && wanted <= heap + sizeof heap) {
    end = wanted;
  }
  return end;
}

}  // namespace machine

int main() { run(environ, getauxval(AT_SECURE) != 0); }

#endif

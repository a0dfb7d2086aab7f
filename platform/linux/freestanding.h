// What a Linux program with no C library needs on every machine: the form
// of its system call and of its entry point, the heap through brk, and the
// four memory routines that GCC may call even in freestanding code. Each
// machine file includes this first, then defines machine::call and the
// entry point.
#ifndef CLOCK12_PLATFORM_LINUX_FREESTANDING_H
#define CLOCK12_PLATFORM_LINUX_FREESTANDING_H

namespace machine {

// A system call: its number and up to five arguments in, the result out,
// or minus the error number.
inline long call(long number, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0);

// brk, for a zone file larger than the program's own room: moves the end
// of the heap to `wanted` and returns where it now is; nullptr only asks.
inline char* set_break(char* wanted) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): brk answers with an address.
  return reinterpret_cast<char*>(
      call(__NR_brk, reinterpret_cast<long>(wanted)));
}

}  // namespace machine

// The process's first instruction, `_start`, and what follows it: the
// machine's way to hand the initial stack to clock12_start.
#define CLOCK12_ENTRY_POINT(instructions) \
  __asm__(                                \
      ".text\n"                           \
      ".global _start\n"                  \
      ".type _start, %function\n"         \
      "_start:\n" instructions)

// Written as plain loops, which the compiler must not turn back into calls
// to themselves, as GCC's loop distribution would. clang knows no
// `optimize` attribute, and warns of it (an error here); `no_builtin` is
// its word for the same.
#ifdef __clang__
#define CLOCK12_NO_BUILTIN __attribute__((used, no_builtin))
#else
#define CLOCK12_NO_BUILTIN \
  __attribute__((used, optimize("no-tree-loop-distribute-patterns")))
#endif

extern "C" {

CLOCK12_NO_BUILTIN void* memcpy(void* to, const void* from, unsigned long n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (n-- != 0) {
    *out++ = *in++;
  }
  return to;
}

CLOCK12_NO_BUILTIN void* memmove(void* to, const void* from, unsigned long n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out < in) {
    while (n-- != 0) {
      *out++ = *in++;
    }
  } else {
    while (n-- != 0) {
      out[n] = in[n];
    }
  }
  return to;
}

CLOCK12_NO_BUILTIN void* memset(void* to, int value, unsigned long n) {
  auto* out = static_cast<unsigned char*>(to);
  while (n-- != 0) {
    *out++ = static_cast<unsigned char>(value);
  }
  return to;
}

CLOCK12_NO_BUILTIN int memcmp(const void* a, const void* b, unsigned long n) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  for (; n != 0; --n, ++left, ++right) {
    if (*left != *right) {
      return *left < *right ? -1 : 1;
    }
  }
  return 0;
}

}  // extern "C"

#endif

// 64-bit ARM Linux: the process's first instruction, and system calls by
// `svc 0`, which takes its number in x8 and the arguments in x0 to x4.
#ifndef CLOCK12_PLATFORM_LINUX_AARCH64_H
#define CLOCK12_PLATFORM_LINUX_AARCH64_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long x8 __asm__("x8") = number;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  __asm__ volatile("svc #0"
                   : "+r"(x0)
                   : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4)
                   : "memory");
  return x0;
}

}  // namespace machine

// The kernel leaves sp 16-aligned, at the argument count.
CLOCK12_ENTRY_POINT(
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  mov x0, sp\n"
    "  bl clock12_start\n");

#endif

// 64-bit ARM Linux: the process's first instruction, and system calls by
// `svc 0`, which takes its number in x8 and the arguments in x0 to x4.
#ifndef CLOCK12_PLATFORM_LINUX_AARCH64_H
#define CLOCK12_PLATFORM_LINUX_AARCH64_H

namespace machine {

inline long call(long number, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0) {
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
__asm__(
    ".text\n"
    ".global _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  mov x0, sp\n"
    "  bl clock12_start\n");

#include "platform/linux/freestanding.h"

#endif

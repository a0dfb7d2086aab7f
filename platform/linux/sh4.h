// SH-4 Linux (32-bit, little-endian): the process's first instruction, and
// system calls by `trapa`, which takes its number in r3 and the arguments
// in r4 to r7 and then r0, and returns in r0.
#ifndef CLOCK12_PLATFORM_LINUX_SH4_H
#define CLOCK12_PLATFORM_LINUX_SH4_H

#include <linux/posix_types.h>

#include "platform/linux/freestanding.h"

// SH's TIOCGSID is sized by pid_t, which the kernel's headers leave to the
// C library to define.
using pid_t = __kernel_pid_t;

namespace machine {

// Trap 0x1f is the number that every SH kernel takes for a system call
// (SH-3 and SH-4 ones take 0x10 to 0x1f alike). An SH-4 erratum wants the
// trap followed by instructions that touch neither the cache nor the TLB,
// which the five no-ops are, as glibc pads it.
inline long call(long number, long a, long b, long c, long d, long e) {
  register long r3 __asm__("r3") = number;
  register long r4 __asm__("r4") = a;
  register long r5 __asm__("r5") = b;
  register long r6 __asm__("r6") = c;
  register long r7 __asm__("r7") = d;
  register long r0 __asm__("r0") = e;
  __asm__ volatile(
      "trapa #0x1f\n"
      "  or r0, r0\n"
      "  or r0, r0\n"
      "  or r0, r0\n"
      "  or r0, r0\n"
      "  or r0, r0"
      : "+r"(r0)
      : "r"(r3), "r"(r4), "r"(r5), "r"(r6), "r"(r7)
      : "t", "memory");
  return r0;
}

}  // namespace machine

// The kernel leaves r15 at the argument count, 4-aligned as calls want it;
// the call's delay slot passes it on.
CLOCK12_ENTRY_POINT(
    "  mov.l 1f, r1\n"
    "  jsr @r1\n"
    "  mov r15, r4\n"
    "  .align 2\n"
    "1:\n"
    "  .long clock12_start\n");

#endif

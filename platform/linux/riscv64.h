// 64-bit RISC-V Linux: the process's first instruction, and system calls
// by `ecall`, which takes its number in a7 and the arguments in a0 to a4.
#ifndef CLOCK12_PLATFORM_LINUX_RISCV64_H
#define CLOCK12_PLATFORM_LINUX_RISCV64_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long a7 __asm__("a7") = number;
  register long a0 __asm__("a0") = a;
  register long a1 __asm__("a1") = b;
  register long a2 __asm__("a2") = c;
  register long a3 __asm__("a3") = d;
  register long a4 __asm__("a4") = e;
  __asm__ volatile("ecall"
                   : "+r"(a0)
                   : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4)
                   : "memory");
  return a0;
}

}  // namespace machine

// gp must hold the global pointer before any code relaxed against it runs;
// the stack is 16-aligned at calls.
CLOCK12_ENTRY_POINT(
    "  .option push\n"
    "  .option norelax\n"
    "  lla gp, __global_pointer$\n"
    "  .option pop\n"
    "  mv a0, sp\n"
    "  andi sp, sp, -16\n"
    "  call clock12_start\n");

#endif

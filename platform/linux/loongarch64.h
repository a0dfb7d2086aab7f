// 64-bit LoongArch Linux (LP64D): the process's first instruction, and
// system calls by `syscall 0`, which takes its number in $a7 and the
// arguments in $a0 to $a4, and returns in $a0.
#ifndef CLOCK12_PLATFORM_LINUX_LOONGARCH64_H
#define CLOCK12_PLATFORM_LINUX_LOONGARCH64_H

#include "platform/linux/freestanding.h"

namespace machine {

// The kernel keeps the argument and saved registers, but not the
// temporaries $t0 to $t8, which its entry code is free to change.
inline long call(long number, long a, long b, long c, long d, long e) {
  register long a7 __asm__("$a7") = number;
  register long a0 __asm__("$a0") = a;
  register long a1 __asm__("$a1") = b;
  register long a2 __asm__("$a2") = c;
  register long a3 __asm__("$a3") = d;
  register long a4 __asm__("$a4") = e;
  __asm__ volatile("syscall 0"
                   : "+r"(a0)
                   : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4)
                   : "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
                     "$t8", "memory");
  return a0;
}

}  // namespace machine

// The kernel leaves $sp at the argument count; the stack is 16-aligned at
// calls, and a zero frame pointer and return address end a backtrace.
CLOCK12_ENTRY_POINT(
    "  move $fp, $zero\n"
    "  move $ra, $zero\n"
    "  move $a0, $sp\n"
    "  bstrins.d $sp, $zero, 3, 0\n"
    "  bl clock12_start\n");

#endif

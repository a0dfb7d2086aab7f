// 64-bit LoongArch's system call and entry, for the test init's calls
// (calls.cpp, which includes this after defining CLOCK12_INIT_ENTRY_POINT).
#ifndef CLOCK12_TESTS_KERNEL_CALLS_LOONGARCH64_H
#define CLOCK12_TESTS_KERNEL_CALLS_LOONGARCH64_H

#include <signal.h>

#if !defined(__loongarch__) || __loongarch_grlen != 64
#error "these are 64-bit LoongArch's system calls: build them for it alone"
#endif

namespace init_calls {

// One system call: `syscall 0`, the number in $a7, the arguments in $a0
// to $a5, the result in $a0. The kernel does not keep $t0 to $t8.
inline long trap(long number, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0, long f = 0) {
  register long a7 __asm__("$a7") = number;
  register long a0 __asm__("$a0") = a;
  register long a1 __asm__("$a1") = b;
  register long a2 __asm__("$a2") = c;
  register long a3 __asm__("$a3") = d;
  register long a4 __asm__("$a4") = e;
  register long a5 __asm__("$a5") = f;
  __asm__ volatile("syscall 0"
                   : "+r"(a0)
                   : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4), "r"(a5)
                   : "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
                     "$t8", "memory");
  return a0;
}

// The kernel's struct sigaction of the generic ABI, which has no
// restorer: its own, not glibc's larger one.
struct KernelSigaction {
  sighandler_t handler;
  unsigned long flags;
  unsigned long mask[1];
};

}  // namespace init_calls

// The stack 16-aligned at each call; main's return code is in $a0 for
// _exit.
CLOCK12_INIT_ENTRY_POINT(
    "  bstrins.d $sp, $zero, 3, 0\n"
    "  bl clock12_init_start\n"
    "  bl main\n"
    "  bl _exit\n");

#endif

// SH-4's system call and entry, for the test init's calls (calls.cpp,
// which includes this after defining CLOCK12_INIT_ENTRY_POINT).
#ifndef CLOCK12_TESTS_KERNEL_CALLS_SH4_H
#define CLOCK12_TESTS_KERNEL_CALLS_SH4_H

#include <signal.h>

#if !defined(__sh__) || !defined(__LITTLE_ENDIAN__)
#error "these are SH-4's system calls: build them for sh4-linux-gnu alone"
#endif

namespace init_calls {

// One system call: the number in r3, the arguments in r4 to r7, r0 and
// r1, the result in r0. The trap's low bits count the arguments, as
// glibc's calls give them; the no-ops after it are what an SH-4 erratum
// asks of the instructions following a trap.
inline long trap(long number, long a = 0, long b = 0, long c = 0, long d = 0,
                 long e = 0, long f = 0) {
  register long r3 __asm__("r3") = number;
  register long r4 __asm__("r4") = a;
  register long r5 __asm__("r5") = b;
  register long r6 __asm__("r6") = c;
  register long r7 __asm__("r7") = d;
  register long r0 __asm__("r0") = e;
  register long r1 __asm__("r1") = f;
  __asm__ volatile(
      "trapa #0x16\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0\n\t"
      "or r0, r0"
      : "+r"(r0)
      : "r"(r3), "r"(r4), "r"(r5), "r"(r6), "r"(r7), "r"(r1)
      : "t", "memory");
  return r0;
}

// The kernel's struct sigaction on SH: its own, not glibc's larger one.
struct KernelSigaction {
  sighandler_t handler;
  unsigned long flags;
  void (*restorer)();
  unsigned long mask[2];
};

}  // namespace init_calls

// The calls go through r1; the delay slots pass main's return code on to
// _exit.
CLOCK12_INIT_ENTRY_POINT(
    "  mov.l 1f, r1\n"
    "  jsr @r1\n"
    "  nop\n"
    "  mov.l 2f, r1\n"
    "  jsr @r1\n"
    "  nop\n"
    "  mov.l 3f, r1\n"
    "  jsr @r1\n"
    "  mov r0, r4\n"
    "  .align 2\n"
    "1: .long clock12_init_start\n"
    "2: .long main\n"
    "3: .long _exit\n");

#endif

// PA-RISC Linux (32-bit, big-endian): the process's first instruction, and
// system calls through the kernel's gateway page, `ble 0x100(%sr2, %r0)`,
// which takes its number in r20 and the arguments in r26 down to r22, and
// returns in r28.
//
// The stack grows upward here, and the kernel starts a process with argc in
// r25 and argv in r24 rather than at the stack pointer. Below argv, though,
// it lays out the count, the arguments, the environment and the auxiliary
// vector in the same order as every other machine, so the entry hands
// clock12_start the address of the count, one word before argv.
#ifndef CLOCK12_PLATFORM_LINUX_HPPA_H
#define CLOCK12_PLATFORM_LINUX_HPPA_H

// PA-RISC divides only a bit a step (`ds`), and GCC's 32-bit division is
// millicode from libgcc, 1.7 kB with the routines for small divisors it
// branches to: divide.h's loop, at a few microseconds a division, takes
// every 64-bit one instead, for a program that makes a few dozen.
#define CLOCK12_NO_WORD_DIVIDE
#include "platform/linux/divide.h"  // for the 32-bit machine's
#include "platform/linux/freestanding.h"

namespace machine {

// Besides r28, the gateway may change r1, r2, r19 to r21, r29 and r31,
// the last being the branch's own return address.
inline long call(long number, long a, long b, long c, long d, long e) {
  register long r20 __asm__("r20") = number;
  register long r26 __asm__("r26") = a;
  register long r25 __asm__("r25") = b;
  register long r24 __asm__("r24") = c;
  register long r23 __asm__("r23") = d;
  register long r22 __asm__("r22") = e;
  register long r28 __asm__("r28");
  __asm__ volatile(
      "ble 0x100(%%sr2, %%r0)\n"
      "  nop"
      : "=r"(r28), "+r"(r20), "+r"(r26), "+r"(r25), "+r"(r24), "+r"(r23),
        "+r"(r22)
      :
      : "r1", "r2", "r19", "r21", "r29", "r31", "memory");
  return r28;
}

}  // namespace machine

// dp (r27) holds $global$ for the code's data references. A called
// function keeps its return address and the caller's stack pointer in the
// 64-byte frame below the stack pointer it is given, so one is made, with
// a null previous stack pointer that ends the chain of frames; the
// branch's delay slot passes the count's address.
CLOCK12_ENTRY_POINT(
    "  ldil L%$global$, %dp\n"
    "  ldo R%$global$(%dp), %dp\n"
    "  ldo 64(%sp), %sp\n"
    "  stw %r0, -4(%sp)\n"
    "  bl clock12_start, %r2\n"
    "  ldo -4(%r24), %r26\n");

#endif

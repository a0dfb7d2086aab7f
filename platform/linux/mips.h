// 32-bit MIPS Linux (o32, either byte order): the process's first
// instruction, and system calls by `syscall`, which takes its number in v0,
// the first four arguments in a0 to a3 and the fifth on the stack, 16 bytes
// above the stack pointer. The kernel flags an error by a3 set and the
// error number positive in v0; it is negated here, to match the other
// machines.
#ifndef CLOCK12_PLATFORM_LINUX_MIPS_H
#define CLOCK12_PLATFORM_LINUX_MIPS_H

#include "platform/linux/divide.h"  // for o32's 64-bit division
#include "platform/linux/freestanding.h"

// MIPS alone puts struct sigaction's flags before its handler, and has 128
// signals, not 64: a signal set of 16 bytes.
#define CLOCK12_SIGACTION_HANDLER_WORD 1
#define CLOCK12_SIGNAL_SET_BYTES 16

namespace machine {

// The kernel keeps a0 to a2 and the saved registers; the temporaries, at,
// v1, hi and lo may come back changed. It reads the slots of arguments
// five to eight, 16 to 31 bytes above the stack pointer, on every call:
// the stack is moved down for them, so that the caller's own stay
// untouched.
inline long call(long number, long a, long b, long c, long d, long e) {
  register long v0 __asm__("$2") = number;
  register long a0 __asm__("$4") = a;
  register long a1 __asm__("$5") = b;
  register long a2 __asm__("$6") = c;
  register long a3 __asm__("$7") = d;
  __asm__ volatile(
      "addiu $sp, $sp, -32\n"
      "  sw %5, 16($sp)\n"
      "  syscall\n"
      "  addiu $sp, $sp, 32"
      : "+r"(v0), "+r"(a3)
      : "r"(a0), "r"(a1), "r"(a2), "r"(e)
      : "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24",
        "$25", "hi", "lo", "memory");
  return a3 != 0 ? -v0 : v0;
}

}  // namespace machine

// MIPS's linkers enter at __start, here the same address as _start. The
// called function may store its four argument registers in the 16 bytes
// above the stack pointer it gets, which is 8-aligned. Linux's GCC puts
// nothing in the small-data sections, so gp needs no value.
CLOCK12_ENTRY_POINT(
    "  .global __start\n"
    "  .set __start, _start\n"
    "  move $a0, $sp\n"
    "  li $t0, -8\n"
    "  and $sp, $sp, $t0\n"
    "  addiu $sp, $sp, -16\n"
    "  jal clock12_start\n");

#endif

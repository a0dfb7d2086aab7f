// POWER Linux, 32-bit and 64-bit, either byte order (64-bit: ELFv1
// big-endian, ELFv2 little-endian): the process's first instruction, and
// system calls by `sc`, which takes its number in r0 and the arguments in
// r3 to r7. Unlike most machines, the kernel reports an error by setting
// CR0's summary-overflow bit and returning the error number positive; it
// is negated here, to match them.
#ifndef CLOCK12_PLATFORM_LINUX_POWERPC_H
#define CLOCK12_PLATFORM_LINUX_POWERPC_H

#include "platform/linux/divide.h"  // for the 32-bit machine's
#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long r0 __asm__("r0") = number;
  register long r3 __asm__("r3") = a;
  register long r4 __asm__("r4") = b;
  register long r5 __asm__("r5") = c;
  register long r6 __asm__("r6") = d;
  register long r7 __asm__("r7") = e;
  __asm__ volatile(
      "sc\n"
      "  bns+ 1f\n"
      "  neg %1, %1\n"
      "1:"
      : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6), "+r"(r7)
      :
      : "r8", "r9", "r10", "r11", "r12", "cr0", "ctr", "xer", "memory");
  return r3;
}

}  // namespace machine

// Each form starts clock12_start on a 16-aligned stack, in a first frame
// with a null back chain, of the ABI's smallest size.
#if defined(__powerpc64__) && _CALL_ELF == 2
// ELFv2: the kernel sets r12 to the entry point, from which the TOC
// pointer (r2) is found.
CLOCK12_ENTRY_POINT(
    "  addis 2, 12, .TOC.-_start@ha\n"
    "  addi 2, 2, .TOC.-_start@l\n"
    "  mr 3, 1\n"
    "  clrrdi 1, 1, 4\n"
    "  li 0, 0\n"
    "  stdu 0, -32(1)\n"
    "  bl clock12_start\n"
    "  nop\n");
#elif defined(__powerpc64__)
// ELFv1: a function's symbol names its descriptor, in .opd, which holds
// the address of its code and its TOC pointer; the kernel enters through
// _start's and sets r2 from it. A frame holds room for eight arguments.
__asm__(
    ".section .opd, \"aw\"\n"
    ".align 3\n"
    ".global _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  .quad .L.start, .TOC.@tocbase, 0\n"
    ".text\n"
    ".L.start:\n"
    "  mr 3, 1\n"
    "  clrrdi 1, 1, 4\n"
    "  li 0, 0\n"
    "  stdu 0, -112(1)\n"
    "  bl clock12_start\n"
    "  nop\n");
#else
CLOCK12_ENTRY_POINT(
    "  mr 3, 1\n"
    "  clrrwi 1, 1, 4\n"
    "  li 0, 0\n"
    "  stwu 0, -16(1)\n"
    "  bl clock12_start\n");
#endif

#endif

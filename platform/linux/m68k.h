// Motorola 68k Linux (68020 and later, 32-bit, big-endian): the process's
// first instruction, and system calls by `trap #0`, which takes its number
// in d0 and the arguments in d1 to d5, and returns in d0.
#ifndef CLOCK12_PLATFORM_LINUX_M68K_H
#define CLOCK12_PLATFORM_LINUX_M68K_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long d0 __asm__("d0") = number;
  register long d1 __asm__("d1") = a;
  register long d2 __asm__("d2") = b;
  register long d3 __asm__("d3") = c;
  register long d4 __asm__("d4") = d;
  register long d5 __asm__("d5") = e;
  __asm__ volatile("trap #0"
                   : "+d"(d0)
                   : "d"(d1), "d"(d2), "d"(d3), "d"(d4), "d"(d5)
                   : "memory");
  return d0;
}

}  // namespace machine

// The kernel leaves sp at the argument count. Arguments go on the stack:
// pea pushes the address that sp held before the push. A null frame
// pointer ends the chain of frames.
CLOCK12_ENTRY_POINT(
    "  suba.l %fp, %fp\n"
    "  pea (%sp)\n"
    "  jbsr clock12_start\n");

#endif

// IBM Z Linux (64-bit, big-endian): the process's first instruction, and
// system calls by `svc 0`, which takes its number in r1 and the arguments
// in r2 to r6, and returns in r2.
#ifndef CLOCK12_PLATFORM_LINUX_S390X_H
#define CLOCK12_PLATFORM_LINUX_S390X_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long r1 __asm__("r1") = number;
  register long r2 __asm__("r2") = a;
  register long r3 __asm__("r3") = b;
  register long r4 __asm__("r4") = c;
  register long r5 __asm__("r5") = d;
  register long r6 __asm__("r6") = e;
  __asm__ volatile("svc 0"
                   : "+d"(r2)
                   : "d"(r1), "d"(r3), "d"(r4), "d"(r5), "d"(r6)
                   : "memory");
  return r2;
}

}  // namespace machine

// A called function may store registers in the 160 bytes above the stack
// pointer it gets; the back chain there is zeroed to end the chain.
CLOCK12_ENTRY_POINT(
    "  lgr %r2, %r15\n"
    "  aghi %r15, -160\n"
    "  xc 0(8,%r15), 0(%r15)\n"
    "  brasl %r14, clock12_start\n");

#endif

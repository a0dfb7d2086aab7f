// 64-bit SPARC Linux (V9, UltraSPARC and later, big-endian): the process's
// first instruction, and system calls by trap 0x6d, which takes its number
// in g1 and the arguments in o0 to o4. The kernel reports an error by
// setting the 64-bit carry flag and returning the error number positive;
// it is negated here, to match the other machines.
#ifndef CLOCK12_PLATFORM_LINUX_SPARC64_H
#define CLOCK12_PLATFORM_LINUX_SPARC64_H

#include "platform/linux/freestanding.h"

// rt_sigaction takes a restorer before the signal set's size.
#define CLOCK12_SIGACTION_RESTORER 1

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long g1 __asm__("g1") = number;
  register long o0 __asm__("o0") = a;
  register long o1 __asm__("o1") = b;
  register long o2 __asm__("o2") = c;
  register long o3 __asm__("o3") = d;
  register long o4 __asm__("o4") = e;
  __asm__ volatile(
      "ta 0x6d\n"
      "  bcc,pt %%xcc, 1f\n"
      "  nop\n"
      "  sub %%g0, %%o0, %%o0\n"
      "1:"
      : "+r"(o0), "+r"(o1)
      : "r"(g1), "r"(o2), "r"(o3), "r"(o4)
      : "cc", "memory");
  return o0;
}

}  // namespace machine

// The 64-bit ABI biases the stack pointer by 2047 bytes, and the kernel
// leaves a frame's 128-byte register save area above it, so the argument
// count is at sp + 2175. The first call also needs room for its callee to
// store its six register arguments (48 bytes), reserved in the delay slot;
// a null frame pointer ends the chain of frames.
CLOCK12_ENTRY_POINT(
    "  mov %g0, %fp\n"
    "  add %sp, 2175, %o0\n"
    "  call clock12_start\n"
    "  sub %sp, 48, %sp\n");

#endif

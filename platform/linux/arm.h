// 32-bit ARM Linux (EABI, ARMv5TE and later): the process's first
// instruction, and system calls by `svc 0`, which takes its number in r7
// and the arguments in r0 to r4.
#ifndef CLOCK12_PLATFORM_LINUX_ARM_H
#define CLOCK12_PLATFORM_LINUX_ARM_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long r7 __asm__("r7") = number;
  register long r0 __asm__("r0") = a;
  register long r1 __asm__("r1") = b;
  register long r2 __asm__("r2") = c;
  register long r3 __asm__("r3") = d;
  register long r4 __asm__("r4") = e;
  __asm__ volatile("svc #0"
                   : "+r"(r0)
                   : "r"(r7), "r"(r1), "r"(r2), "r"(r3), "r"(r4)
                   : "memory");
  return r0;
}

}  // namespace machine

// The procedure call standard wants the stack 8-aligned at a call.
CLOCK12_ENTRY_POINT(
    "  mov r0, sp\n"
    "  bic sp, sp, #7\n"
    "  bl clock12_start\n");

// libgcc's division, which an ARMv5 has no instruction for, raises SIGFPE
// through these when it divides by zero. The program never does; should
// it, ending with the signal's own return code beats linking raise. The
// names are the ARM run-time ABI's.
extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
__attribute__((used)) int __aeabi_idiv0(int result) {
  static_cast<void>(machine::call(__NR_exit_group, 136));
  return result;
}
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
__attribute__((used)) long long __aeabi_ldiv0(long long result) {
  static_cast<void>(machine::call(__NR_exit_group, 136));
  return result;
}
}

#endif

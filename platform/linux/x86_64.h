// x86-64 Linux: the process's first instruction, and system calls by
// `syscall`, which takes its number in rax and the arguments in rdi, rsi,
// rdx, r10 and r8, and overwrites rcx and r11.
#ifndef CLOCK12_PLATFORM_LINUX_X86_64_H
#define CLOCK12_PLATFORM_LINUX_X86_64_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  long result = 0;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                   : "rcx", "r11", "memory");
  return result;
}

}  // namespace machine

// The kernel leaves rsp at the argument count; calls want it 16-aligned.
CLOCK12_ENTRY_POINT(
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call clock12_start\n"
    "  hlt\n");

#endif

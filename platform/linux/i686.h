// 32-bit x86 Linux: the process's first instruction, and system calls by
// interrupt 80h, which takes its number in eax and the arguments in ebx,
// ecx, edx, esi and edi. ebx is free: the program is not position
// independent.
#ifndef CLOCK12_PLATFORM_LINUX_I686_H
#define CLOCK12_PLATFORM_LINUX_I686_H

#include "platform/linux/freestanding.h"

namespace machine {

inline long call(long number, long a, long b, long c, long d, long e) {
  long result = 0;
  __asm__ volatile("int $0x80"
                   : "=a"(result)
                   : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
                   : "memory");
  return result;
}

}  // namespace machine

// The stack pointer goes to clock12_start as its one argument, on a stack
// aligned to 16 bytes at the call, as GCC assumes.
CLOCK12_ENTRY_POINT(
    "  xor %ebp, %ebp\n"
    "  mov %esp, %eax\n"
    "  and $-16, %esp\n"
    "  sub $12, %esp\n"
    "  push %eax\n"
    "  call clock12_start\n"
    "  hlt\n");

#endif

// Alpha Linux (64-bit, little-endian, EV4 and later): the process's first
// instruction, and system calls by `callsys`, which takes its number in v0
// ($0) and the arguments in a0 to a4 ($16 to $20). The kernel reports an
// error by setting a3 ($19) and returning the error number positive in
// v0; it is negated here, to match the other machines.
#ifndef CLOCK12_PLATFORM_LINUX_ALPHA_H
#define CLOCK12_PLATFORM_LINUX_ALPHA_H

#include "platform/linux/freestanding.h"

namespace machine {

// The PALcode call keeps only the saved registers, the stack pointer and
// gp ($29); the temporaries and the argument registers are not kept.
inline long call(long number, long a, long b, long c, long d, long e) {
  register long v0 __asm__("$0") = number;
  register long a0 __asm__("$16") = a;
  register long a1 __asm__("$17") = b;
  register long a2 __asm__("$18") = c;
  register long a3 __asm__("$19") = d;
  register long a4 __asm__("$20") = e;
  __asm__ volatile("callsys"
                   : "+r"(v0), "+r"(a0), "+r"(a1), "+r"(a2), "+r"(a3), "+r"(a4)
                   :
                   : "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$21",
                     "$22", "$23", "$24", "$25", "$27", "$28", "memory");
  return a3 != 0 ? -v0 : v0;
}

}  // namespace machine

// gp ($29) is found from the entry's own address before any global is
// reached; the call goes through $27, from which the callee finds its gp.
// The compiler's file turns the assembler's macros off, so ldgp and the
// call's own macro are let in here alone. sp, at the argument count, stays
// 16-aligned as the kernel leaves it; a null frame pointer ($15) ends the
// chain of frames.
CLOCK12_ENTRY_POINT(
    "  .set macro\n"
    "  br $29, 1f\n"
    "1:\n"
    "  ldgp $29, 0($29)\n"
    "  mov $30, $16\n"
    "  mov $31, $15\n"
    "  jsr $26, clock12_start\n"
    "  .set nomacro\n");

// The Alpha has no divide instruction, and GCC calls routines for it that
// come with the C library, not with libgcc; these are the program's own.
// Their convention is not C's: the dividend in $24, the divisor in $25,
// the result in $27, the return address in $23, and every register but
// $27 and $28 kept. One loop of shifts and subtractions serves them all:
// the entry sets $28 to what is wanted (bit 0: the remainder, not the
// quotient; bit 1: signed), and a quotient's sign is the operands' signs
// combined, a remainder's the dividend's. __reml, 32-bit, is __remq on its
// sign-extended operands. A division by zero, which the program never
// makes, gives all ones and the dividend rather than a trap.
__asm__(
    ".section .text.clock12_divide, \"ax\", @progbits\n"
    ".global __divqu, __remqu, __divq, __remq, __reml\n"
    "__divqu:\n"
    "  lda $28, 0($31)\n"
    "  br 1f\n"
    "__remqu:\n"
    "  lda $28, 1($31)\n"
    "  br 1f\n"
    "__divq:\n"
    "  lda $28, 2($31)\n"
    "  br 1f\n"
    "__remq:\n"
    "__reml:\n"
    "  lda $28, 3($31)\n"
    "1:\n"
    "  lda $30, -48($30)\n"
    "  stq $0, 0($30)\n"
    "  stq $1, 8($30)\n"
    "  stq $2, 16($30)\n"
    "  stq $3, 24($30)\n"
    "  stq $4, 32($30)\n"
    "  stq $5, 40($30)\n"
    "  mov $24, $2\n"  // the quotient, shifted in as the dividend shifts out
    "  mov $25, $0\n"  // the divisor
    "  and $28, 2, $5\n"
    "  beq $5, 2f\n"
    "  subq $31, $2, $3\n"
    "  cmovlt $2, $3, $2\n"
    "  subq $31, $0, $3\n"
    "  cmovlt $0, $3, $0\n"
    "2:\n"
    "  mov $31, $1\n"  // the remainder
    "  lda $3, 64($31)\n"
    // The remainder, at most the dividend's leading bits, never reaches
    // 2^63 before it is shifted: no bit is lost.
    "3:\n"
    "  addq $1, $1, $1\n"
    "  srl $2, 63, $4\n"
    "  or $1, $4, $1\n"
    "  addq $2, $2, $2\n"
    "  cmpule $0, $1, $4\n"
    "  beq $4, 4f\n"
    "  subq $1, $0, $1\n"
    "  or $2, 1, $2\n"
    "4:\n"
    "  subq $3, 1, $3\n"
    "  bne $3, 3b\n"
    "  mov $2, $27\n"
    "  xor $24, $25, $3\n"
    "  blbc $28, 5f\n"
    "  mov $1, $27\n"
    "  mov $24, $3\n"
    "5:\n"
    "  and $28, 2, $5\n"
    "  beq $5, 6f\n"
    "  subq $31, $27, $4\n"
    "  cmovlt $3, $4, $27\n"
    "6:\n"
    "  ldq $0, 0($30)\n"
    "  ldq $1, 8($30)\n"
    "  ldq $2, 16($30)\n"
    "  ldq $3, 24($30)\n"
    "  ldq $4, 32($30)\n"
    "  ldq $5, 40($30)\n"
    "  lda $30, 48($30)\n"
    "  ret $31, ($23), 1\n"
    ".previous\n");

#endif

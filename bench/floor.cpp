// The floor for the benchmark: a process that starts and at once ends,
// with no C library, built and linked as clock12 is (x86-64, the machine
// the benchmark runs on).
#include <asm/unistd.h>

#define CLOCK12_TEXT(x) #x
#define CLOCK12_NUMBER(x) CLOCK12_TEXT(x)

__asm__(
    ".text\n"
    ".global _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  mov $" CLOCK12_NUMBER(__NR_exit_group) ", %eax\n"
    "  xor %edi, %edi\n"
    "  syscall\n");

// A probe of the program's own system call, machine::call of its machine
// file (platform/linux/MACHINE.h), built as the program is and run by the
// kernel suite's init on the machine's kernel: values that the compiler
// keeps in registers across each call must come back as they were. A
// register that the kernel changes and the call's assembly does not name
// (LoongArch's $t0 to $t8, say) changes none of the program's code where
// the compiler happens to keep nothing there, and qemu-user keeps every
// register across a call; so only this shows it.
//
// Exits with 1 if any value came back changed, else 0.
#include <asm/unistd.h>

#include "platform/linux/machine.h"

extern "C" [[noreturn]] __attribute__((used)) void clock12_start(long* stack);

namespace {

// Hides a value from the compiler, which can then neither fold the checks
// below nor take the value back from where it was made.
long opaque(long value) {
  __asm__ volatile("" : "+r"(value));
  return value;
}

}  // namespace

void clock12_start(long* stack) {
  const long seed = opaque(stack[0] + 0x5a5a);
  bool changed = false;
  for (long round = 0; round < 8; ++round) {
    // Twelve values live across the call: more than the call's own
    // registers leave, fewer than the compiler would rather spill.
    const long base = seed + round;
    const long v0 = opaque(base * 3);
    const long v1 = opaque(base * 5);
    const long v2 = opaque(base * 7);
    const long v3 = opaque(base * 11);
    const long v4 = opaque(base * 13);
    const long v5 = opaque(base * 17);
    const long v6 = opaque(base * 19);
    const long v7 = opaque(base * 23);
    const long v8 = opaque(base * 29);
    const long v9 = opaque(base * 31);
    const long v10 = opaque(base * 37);
    const long v11 = opaque(base * 41);
    static_cast<void>(machine::call(__NR_getppid));
    changed = changed || v0 != base * 3 || v1 != base * 5 || v2 != base * 7 ||
              v3 != base * 11 || v4 != base * 13 || v5 != base * 17 ||
              v6 != base * 19 || v7 != base * 23 || v8 != base * 29 ||
              v9 != base * 31 || v10 != base * 37 || v11 != base * 41;
  }
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, changed ? 1 : 0));
  }
}

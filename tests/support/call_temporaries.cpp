// call_temporaries: values that must outlive a system call, more of them
// than the argument registers hold, for a check of the machine file's
// call (tests/posix/check_call_temporaries.cmake). The kernel may hand back
// the temporary registers changed, and qemu-user never does, so no run
// under qemu-user can tell whether the call says so; the code can: after
// each call, no temporary may be read before it is written again. With the
// temporaries named in the call's clobbers, the compiler keeps these values
// in saved registers or on the stack; told nothing, it keeps them in the
// temporaries. The process's first twelve words (its argument count,
// arguments, environment and auxiliary vector) are the values, and it ends
// with their sum, so that none is dropped.
#include <asm/unistd.h>

extern "C" [[noreturn]] void clock12_start(long* stack);

#include "platform/linux/machine.h"

namespace {

// Out of line, with twelve words of the initial stack live across the
// call: read before it, since the call may change memory, and used after.
__attribute__((noinline)) long across_a_call(const long* words) {
  const long a = words[0];
  const long b = words[1];
  const long c = words[2];
  const long d = words[3];
  const long e = words[4];
  const long f = words[5];
  const long g = words[6];
  const long h = words[7];
  const long i = words[8];
  const long j = words[9];
  const long k = words[10];
  const long l = words[11];
  const long pid = machine::call(__NR_getpid);
  return (pid ^ a) + (b ^ c) + (d ^ e) + (f ^ g) + (h ^ i) + (j ^ k) + l;
}

}  // namespace

extern "C" [[noreturn]] void clock12_start(long* stack) {
  const long sum = across_a_call(stack);
  for (;;) {
    machine::call(__NR_exit_group, sum & 0x7f);
  }
}

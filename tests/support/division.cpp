// division: the integer division routines that a machine's program carries
// in place of libgcc's, which GCC calls for every division that is not by a
// constant it can turn into a multiplication: the Alpha's own
// (platform/linux/alpha.h) and PA-RISC's 64-bit ones (divide.h, the bit
// at a time for every number). Checked on the machine itself (under
// qemu-user, on its oldest CPU) with no C library, as the program runs
// them. Each quotient and remainder must make a truncating division:
// q * d + r == n, |r| < |d|, and r zero or of n's sign; unsigned, r < d.
// Over operands at the edges (zero, one, all ones, the sign bit, 32-bit
// limits) and pseudo-random ones of every width. Returns 0, or writes the
// first case that fails and returns 1.
#include <asm/unistd.h>

extern "C" [[noreturn]] void clock12_start(long* stack);

// Through machine.h, as the program takes it: clang, which the lint parses
// this with, has neither an Alpha nor a PA-RISC target and takes the host's
// file instead.
#include "platform/linux/machine.h"

namespace {

using Unsigned = unsigned long long;
using Signed = long long;

// Out of line, so that each division is a call to the routine under test.
__attribute__((noinline)) Unsigned quotient(Unsigned n, Unsigned d) {
  return n / d;
}
__attribute__((noinline)) Unsigned remainder(Unsigned n, Unsigned d) {
  return n % d;
}
__attribute__((noinline)) Signed quotient(Signed n, Signed d) { return n / d; }
__attribute__((noinline)) Signed remainder(Signed n, Signed d) { return n % d; }
__attribute__((noinline)) int remainder(int n, int d) { return n % d; }

Unsigned magnitude(Signed value) {
  return value < 0 ? 0 - static_cast<Unsigned>(value)
                   : static_cast<Unsigned>(value);
}

bool unsigned_holds(Unsigned n, Unsigned d) {
  const Unsigned q = quotient(n, d);
  const Unsigned r = remainder(n, d);
  return q * d + r == n && r < d;
}

bool signed_holds(Signed n, Signed d) {
  const Signed q = quotient(n, d);
  const Signed r = remainder(n, d);
  // In unsigned arithmetic, which wraps where the signed would overflow.
  const bool exact = static_cast<Unsigned>(q) * static_cast<Unsigned>(d) +
                         static_cast<Unsigned>(r) ==
                     static_cast<Unsigned>(n);
  return exact && magnitude(r) < magnitude(d) && (r == 0 || (r < 0) == (n < 0));
}

bool int_holds(int n, int d) {
  const int r = remainder(n, d);
  const long long wide = static_cast<long long>(n) % d;
  return r == wide;
}

[[noreturn]] void fail(Unsigned n, Unsigned d) {
  char line[64] = "division fails: ";
  unsigned at = 16;
  const Unsigned operands[] = {n, d};
  for (const Unsigned value : operands) {
    for (int shift = 60; shift >= 0; shift -= 4) {
      line[at++] =
          "0123456789abcdef"[(value >> static_cast<unsigned>(shift)) & 15U];
    }
    line[at++] = ' ';
  }
  line[at - 1] = '\n';
  static_cast<void>(machine::call(__NR_write, 2, reinterpret_cast<long>(line),
                                  static_cast<long>(at)));
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, 1));
  }
}

void check(Unsigned n, Unsigned d) {
  if (d == 0) {
    return;
  }
  const auto sn = static_cast<Signed>(n);
  const auto sd = static_cast<Signed>(d);
  const auto in = static_cast<int>(static_cast<unsigned>(n));
  const auto id = static_cast<int>(static_cast<unsigned>(d));
  // The one signed quotient that does not fit is left out, as C leaves it.
  const bool signed_fits = !(sn == -0x7fffffffffffffffLL - 1 && sd == -1);
  const bool int_fits = id != 0 && !(in == -0x7fffffff - 1 && id == -1);
  if (!unsigned_holds(n, d) || (signed_fits && !signed_holds(sn, sd)) ||
      (int_fits && !int_holds(in, id))) {
    fail(n, d);
  }
}

}  // namespace

extern "C" void clock12_start(long* /*stack*/) {
  const Unsigned edges[] = {0,
                            1,
                            2,
                            3,
                            7,
                            10,
                            60,
                            3600,
                            86400,
                            146097,
                            0x7fffffffULL,
                            0x80000000ULL,
                            0xffffffffULL,
                            0x100000000ULL,
                            0x7fffffffffffffffULL,
                            0x8000000000000000ULL,
                            0x8000000000000001ULL,
                            0xc000000000000000ULL,
                            0xfffffffffffffffeULL,
                            0xffffffffffffffffULL,
                            0 - 86400ULL,
                            0 - 3600ULL,
                            0 - 7ULL};
  for (const Unsigned n : edges) {
    for (const Unsigned d : edges) {
      check(n, d);
    }
  }
  // xorshift64, with divisors of every width.
  Unsigned state = 88172645463325252ULL;
  const auto next = [&state]() {
    state ^= state << 13U;
    state ^= state >> 7U;
    state ^= state << 17U;
    return state;
  };
  for (int k = 0; k < 20000; ++k) {
    const Unsigned n = next();
    const Unsigned d = next();
    check(n, d >> (d & 63U));
  }
  for (;;) {
    static_cast<void>(machine::call(__NR_exit_group, 0));
  }
}

// 64-bit division of our own, which a 32-bit machine file includes in
// place of libgcc's. GCC calls __divdi3 and its kin for every 64-bit
// quotient or remainder on a 32-bit machine, and libgcc's, built for
// speed, take over 3 kB: with them, the 32-bit MIPS and POWER programs
// would pass 16 KiB. These take a few hundred bytes: the machine's own
// 32-bit divide where both numbers fit, as seconds since 1970 do until
// 2106, and one bit at a time otherwise. Plain C++, so that the host's
// tests can check them against its own division.
#ifndef CLOCK12_PLATFORM_LINUX_DIVIDE_H
#define CLOCK12_PLATFORM_LINUX_DIVIDE_H

namespace machine {

// `dividend` / `divisor`, with the remainder in `*rest`. The program never
// divides by zero, which is left undefined here, as it is in C++.
inline unsigned long long divide(unsigned long long dividend,
                                 unsigned long long divisor,
                                 unsigned long long* rest) {
  // A machine file defines CLOCK12_NO_WORD_DIVIDE where the machine has no
  // 32-bit divide either, and the compiler's, a library routine, would
  // cost more than the loop below, which serves every number.
#ifndef CLOCK12_NO_WORD_DIVIDE
  if (((dividend | divisor) >> 32U) == 0) {
    const auto low_dividend = static_cast<unsigned>(dividend);
    const auto low_divisor = static_cast<unsigned>(divisor);
    *rest = low_dividend % low_divisor;
    return low_dividend / low_divisor;
  }
#endif
  // The dividend is shifted out at the top as the quotient's bits come in
  // at the bottom. Before each shift the remainder is no more than the
  // dividend's bits taken so far, at most 63, so the shift loses none.
  unsigned long long remainder = 0;
  for (int bit = 0; bit < 64; ++bit) {
    remainder = (remainder << 1U) | (dividend >> 63U);
    dividend <<= 1U;
    if (remainder >= divisor) {
      remainder -= divisor;
      dividend |= 1U;
    }
  }
  *rest = remainder;
  return dividend;
}

inline unsigned long long magnitude(long long value) {
  return value < 0 ? 0 - static_cast<unsigned long long>(value)
                   : static_cast<unsigned long long>(value);
}

// C++'s signed division: the quotient rounded toward zero, the remainder
// with the dividend's sign.
inline long long signed_quotient(long long dividend, long long divisor) {
  unsigned long long rest = 0;
  const unsigned long long quotient =
      divide(magnitude(dividend), magnitude(divisor), &rest);
  return static_cast<long long>((dividend < 0) != (divisor < 0) ? 0 - quotient
                                                                : quotient);
}

inline long long signed_remainder(long long dividend, long long divisor) {
  unsigned long long rest = 0;
  static_cast<void>(divide(magnitude(dividend), magnitude(divisor), &rest));
  return static_cast<long long>(dividend < 0 ? 0 - rest : rest);
}

}  // namespace machine

// What GCC calls, on a 32-bit machine only: a 64-bit machine divides by
// instruction, and the host's tests build these functions alone.
#if __SIZEOF_LONG__ == 4
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
__attribute__((used)) unsigned long long __udivdi3(unsigned long long a,
                                                   unsigned long long b) {
  unsigned long long rest = 0;
  return machine::divide(a, b, &rest);
}
__attribute__((used)) unsigned long long __umoddi3(unsigned long long a,
                                                   unsigned long long b) {
  unsigned long long rest = 0;
  static_cast<void>(machine::divide(a, b, &rest));
  return rest;
}
__attribute__((used)) long long __divdi3(long long a, long long b) {
  return machine::signed_quotient(a, b);
}
__attribute__((used)) long long __moddi3(long long a, long long b) {
  return machine::signed_remainder(a, b);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}
#endif

#endif

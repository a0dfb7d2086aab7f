// The 64-bit division that the 32-bit MIPS, POWER and PA-RISC programs
// link in place of libgcc's, against the host's own division: both of its
// paths (numbers that fit in 32 bits, and the bit-at-a-time one), the edges
// of each, and every sign. Built a second time with CLOCK12_NO_WORD_DIVIDE,
// as PA-RISC has it, where the bit-at-a-time path takes every number.
#include "platform/linux/divide.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

void expect_unsigned(unsigned long long dividend, unsigned long long divisor) {
  unsigned long long rest = 1234;
  const unsigned long long quotient = machine::divide(dividend, divisor, &rest);
  EXPECT_EQ(quotient, dividend / divisor) << dividend << " / " << divisor;
  EXPECT_EQ(rest, dividend % divisor) << dividend << " % " << divisor;
}

void expect_signed(long long dividend, long long divisor) {
  EXPECT_EQ(machine::signed_quotient(dividend, divisor), dividend / divisor)
      << dividend << " / " << divisor;
  EXPECT_EQ(machine::signed_remainder(dividend, divisor), dividend % divisor)
      << dividend << " % " << divisor;
}

const unsigned long long top = 1ULL << 63U;

TEST(Divide, UnsignedEdges) {
  const std::vector<unsigned long long> numbers = {
      0,
      1,
      2,
      7,
      60,
      86400,
      0xffffffffULL,   // the largest that takes the 32-bit divide
      0x100000000ULL,  // the smallest that does not
      0x100000001ULL,
      4294967296ULL * 3 + 5,
      0x7fffffffffffffffULL,
      top,  // the top bit alone
      top + 1,
      ~0ULL,
  };
  for (const unsigned long long dividend : numbers) {
    for (const unsigned long long divisor : numbers) {
      if (divisor != 0) {
        expect_unsigned(dividend, divisor);
      }
    }
  }
}

TEST(Divide, SignedEdges) {
  const std::vector<long long> numbers = {
      0,
      1,
      -1,
      7,
      -7,
      86400,
      -86400,
      146097,
      -146097,
      INT32_MAX,
      INT32_MIN,
      0x100000000LL,
      -0x100000000LL,
      LLONG_MAX,
      LLONG_MIN + 1,
  };
  for (const long long dividend : numbers) {
    for (const long long divisor : numbers) {
      if (divisor != 0) {
        expect_signed(dividend, divisor);
      }
    }
  }
  // The most negative dividend, by everything but -1, whose quotient C++
  // cannot hold either.
  for (const long long divisor : numbers) {
    if (divisor != 0 && divisor != -1) {
      expect_signed(LLONG_MIN, divisor);
    }
  }
}

// Numbers of every width, from a fixed sequence, so that a failure repeats.
TEST(Divide, AgreesWithTheHostAtEveryWidth) {
  std::uint64_t state = 0x2545f4914f6cdd1dULL;
  const auto next = [&state]() {
    state ^= state << 13U;
    state ^= state >> 7U;
    state ^= state << 17U;
    return state;
  };
  for (int k = 0; k < 200000; ++k) {
    const unsigned long long dividend = next() >> (next() % 64);
    unsigned long long divisor = next() >> (next() % 64);
    if (divisor == 0) {
      divisor = 1;
    }
    expect_unsigned(dividend, divisor);
    const auto signed_dividend = static_cast<long long>(dividend);
    const long long signed_divisor = static_cast<long long>(divisor) | 1;
    if (signed_dividend != LLONG_MIN || signed_divisor != -1) {
      expect_signed(signed_dividend, signed_divisor);
    }
  }
}

}  // namespace

/*
 * Checks 256-bit whole-number arithmetic against limb arrays written least significant limb first,
 * so {0, 1, 0, 0} is 2^64. Wide operands are put together by fromLimbs out of the class's own
 * multiplication and addition, so a fault in those two also shows up in the tests of subtraction,
 * ordering and division. The random test has no literals to compare with and relies on quotient *
 * divisor + remainder = value.
 */
#include "maths/whole_count.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <random>

namespace orbiform {
namespace {

using Limbs = std::array<std::uint64_t, WholeCount::limbCount>;

constexpr std::uint64_t allOnes = ~std::uint64_t{0};

// Works from the top limb down, shifting by a multiplication with 2^64 and adding the next limb:
// {7, 1, 0, 0} passes through 0, 0 and 1 and ends as 2^64 + 7.
WholeCount fromLimbs(const Limbs& limbs) {
  // limbs[3..0] assembled through the public arithmetic: (((l3 * 2^64 + l2) * 2^64 ...
  const WholeCount base = WholeCount(Index{1} << 64);
  WholeCount value;
  for (int i = WholeCount::limbCount - 1; i >= 0; --i) {
    value = value * base + WholeCount(Index{limbs[static_cast<std::size_t>(i)]});
  }
  return value;
}

TEST(WholeCount, FromWholeFloatIsExact) {
  struct Case {
    float value;
    Limbs limbs;
  };
  // A float has 24 significant bits, so values just below 2^128 fill bits 104 to 127, the top 24
  // bits of limb 1.
  const Case cases[] = {
      {0.0f, {0, 0, 0, 0}},
      {1.0f, {1, 0, 0, 0}},
      {16777216.0f, {16777216, 0, 0, 0}},  // 2^24: the last float with every whole below it
      {3.0e9f, {3000000000, 0, 0, 0}},
      // 3e38 is 300000000549775575777803994281145270272 as a float.
      {3.0e38f, {0, 0xe1b1e60000000000, 0, 0}},
      {FLT_MAX, {0, 0xffffff0000000000, 0, 0}},  // (2^24 - 1) * 2^104
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WholeCount::fromWholeFloat(c.value).limbs(), c.limbs);
  }
}

TEST(WholeCount, ArithmeticCarriesAcrossLimbs) {
  const WholeCount oneBelow2To64(Index{allOnes});
  const WholeCount one(Index{1});
  EXPECT_EQ((oneBelow2To64 + one).limbs(), (Limbs{0, 1, 0, 0}));
  EXPECT_EQ((fromLimbs({allOnes, allOnes, allOnes, 0}) + one).limbs(), (Limbs{0, 0, 0, 1}));
  // Borrows run through every limb, including a limb of b that is all ones.
  EXPECT_EQ((fromLimbs({0, 0, 0, 1}) - one).limbs(), (Limbs{allOnes, allOnes, allOnes, 0}));
  // 2^128 - (2^128 - 2^64 + 1) = 2^64 - 1. In limb 1 the borrow from limb 0 meets a subtrahend of
  // 2^64 - 1; adding the two first would wrap to 0 and lose the borrow.
  EXPECT_EQ((fromLimbs({0, 0, 1, 0}) - fromLimbs({1, allOnes, 0, 0})).limbs(),
            (Limbs{allOnes, 0, 0, 0}));
  // The largest product of two float counts needs all 256 bits:
  // FLT_MAX^2 = 0xfffffe0000010000 * 2^192.
  const WholeCount largest = WholeCount::fromWholeFloat(FLT_MAX);
  EXPECT_EQ((largest * largest).limbs(), (Limbs{0, 0, 0, 0xfffffe0000010000}));
  EXPECT_EQ((oneBelow2To64 * oneBelow2To64).limbs(), (Limbs{1, allOnes - 1, 0, 0}));
}

// The smaller number has the larger low limbs, so a comparison that began at limb 0 would get the
// order wrong.
TEST(WholeCount, OrdersByTheMostSignificantLimb) {
  const WholeCount small = fromLimbs({allOnes, allOnes, allOnes, 0});
  const WholeCount big = fromLimbs({0, 0, 0, 1});
  EXPECT_LT(small, big);
  EXPECT_GT(big, small);
  EXPECT_EQ(big <=> fromLimbs({0, 0, 0, 1}), std::strong_ordering::equal);
  EXPECT_LT(fromLimbs({5, 0, 1, 0}), fromLimbs({4, 0, 2, 0}));
}

TEST(WholeCount, DivideByReturnsTheRemainder) {
  WholeCount value = fromLimbs({allOnes, allOnes, allOnes, allOnes});  // 2^256 - 1
  // 10^19 is the largest power of ten below 2^64, so the remainder is the last 19 decimal digits
  // of 2^256 - 1. The quotient replaces value.
  EXPECT_EQ(value.divideBy(10'000'000'000'000'000'000u), 7'584'007'913'129'639'935u);
  EXPECT_EQ(value.limbs(),
            (Limbs{0x3c4ca40e0ea7cfe9, 0x5663d3c7a0d865ca, 0xd83c94fb6d2ac34a, 0x1}));
}

TEST(WholeCount, DivisionAndMultiplicationAgree) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 2000; ++i) {
    const Limbs limbs{random(), random(), random(), random() >> (i % 64)};
    const WholeCount value = fromLimbs(limbs);
    // Setting the lowest bit keeps the divisor from being 0 after a long shift.
    const std::uint64_t divisor = (random() >> (i % 64)) | 1;
    WholeCount quotient = value;
    const std::uint64_t remainder = quotient.divideBy(divisor);
    ASSERT_LT(remainder, divisor);
    ASSERT_EQ(quotient * WholeCount(Index{divisor}) + WholeCount(Index{remainder}), value);
  }
}

TEST(WholeCount, ToIndexKeepsTheLow128Bits) {
  const Index value = (Index{0x0123456789abcdef} << 64) | 0xfedcba9876543210;
  EXPECT_TRUE(WholeCount(value).fitsInIndex());
  EXPECT_EQ(WholeCount(value).toIndex(), value);
  // 2^128 is the smallest count that no longer fits.
  EXPECT_FALSE(fromLimbs({0, 0, 1, 0}).fitsInIndex());
  EXPECT_FALSE(fromLimbs({0, 0, 0, 1}).fitsInIndex());
}

// Every limb counts, the highest most: a share of two huge counts must not come out as 0 or NaN.
TEST(WholeCount, ToDoubleWeighsEveryLimb) {
  EXPECT_EQ(WholeCount(0).toDouble(), 0.0);
  EXPECT_EQ(WholeCount(422).toDouble(), 422.0);
  EXPECT_EQ(WholeCount(Index{1} << 64).toDouble(), 0x1p64);
  const WholeCount largest =
      WholeCount::fromWholeFloat(FLT_MAX) * WholeCount::fromWholeFloat(FLT_MAX);
  EXPECT_DOUBLE_EQ(largest.toDouble(), static_cast<double>(FLT_MAX) * static_cast<double>(FLT_MAX));
}

}  // namespace
}  // namespace orbiform

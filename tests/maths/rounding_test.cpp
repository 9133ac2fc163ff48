/*
 * Checks two rounding helpers against fixed expectations. nearestFloat is given doubles inside, at
 * and far outside the float range, and wholePart is run over a table where its result must match
 * std::floor in all 64 bits. The tests share no state, so their order is free.
 */
#include "maths/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace orbiform {
namespace {

TEST(Rounding, NearestFloatSaturatesBeyondTheRange) {
  EXPECT_EQ(nearestFloat(3.4e38), 3.4e38f);
  EXPECT_EQ(nearestFloat(static_cast<double>(FLT_MAX)), FLT_MAX);
  // Converting a double beyond the float range is undefined in C++, so the result is pinned here:
  // an infinity with the input's sign.
  EXPECT_EQ(nearestFloat(1e300), HUGE_VALF);
  EXPECT_EQ(nearestFloat(-1e300), -HUGE_VALF);
  EXPECT_EQ(nearestFloat(1e-300), 0.0f);
}

// The whole part is floor's to the bit: the sign of a zero, values at and around 2^52 where
// the conversion stops being used, whole values, the smallest fractions, infinities and NaN.
TEST(Rounding, WholePartIsTakenDownwards) {
  EXPECT_EQ(wholePart(-124.22), -125.0);
  EXPECT_EQ(wholePart(123.9), 123.0);
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           -1.0,
                           1.0 - 0x1p-53,
                           -(1.0 - 0x1p-53),
                           DBL_TRUE_MIN,
                           -DBL_TRUE_MIN,
                           -124.22,
                           0x1p52 - 0.5,
                           -(0x1p52 - 0.5),
                           0x1p52,
                           -0x1p52,
                           0x1p52 + 1.0,
                           -0x1p53 - 2.0,
                           0x1p63,
                           -0x1p63 - 0x1p11,
                           1e300,
                           -1e300,
                           HUGE_VAL,
                           -HUGE_VAL};
  for (const double value : values) {
    SCOPED_TRACE(value);
    const double whole = wholePart(value);
    const double floor = std::floor(value);
    // Compared as bits because == takes 0.0 and -0.0 for equal and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(whole), std::bit_cast<std::uint64_t>(floor));
  }
  // Kept out of the table, since a NaN's sign and payload need not match floor's.
  EXPECT_TRUE(std::isnan(wholePart(std::nan(""))));
}

}  // namespace
}  // namespace orbiform

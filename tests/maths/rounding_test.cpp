/*
 * Checks the edge cases of narrowing a double to float and of taking its whole part: values beyond
 * the float range, tiny ones and negative ones.
 */
#include "maths/rounding.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace orbiform {
namespace {

TEST(Rounding, NearestFloatSaturatesBeyondTheRange) {
  EXPECT_EQ(nearestFloat(3.4e38), 3.4e38f);
  EXPECT_EQ(nearestFloat(static_cast<double>(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(nearestFloat(1e300), HUGE_VALF);
  EXPECT_EQ(nearestFloat(-1e300), -HUGE_VALF);
  EXPECT_EQ(nearestFloat(1e-300), 0.0f);
}

TEST(Rounding, WholePartIsTakenDownwards) {
  // Cutting towards zero would give -124 here.
  EXPECT_EQ(wholePart(-124.22), -125.0);
  EXPECT_EQ(wholePart(123.9), 123.0);
  EXPECT_EQ(wholePart(-0.0), -0.0);
}

}  // namespace
}  // namespace orbiform

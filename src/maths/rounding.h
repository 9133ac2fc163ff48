#pragma once

#include <cmath>

namespace orbiform {

// The nearest 32-bit float, as the hardware rounds; beyond the float range it is an
// infinity, where a plain cast would be undefined.
inline float nearestFloat(double value) {
  constexpr double limit = 0x1.fffffefffffffp127;  // the largest value that rounds to FLT_MAX
  if (value > limit) {
    return HUGE_VALF;
  }
  if (value < -limit) {
    return -HUGE_VALF;
  }
  return static_cast<float>(value);
}

// The whole part, taken downwards: -124.22 becomes -125.
inline double wholePart(double value) {
  return std::floor(value);
}

}  // namespace orbiform

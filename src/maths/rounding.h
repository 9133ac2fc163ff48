#pragma once

#include <cmath>
#include <cstdint>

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

// The whole part, taken downwards: -124.22 becomes -125. std::floor's value for every double
// (-0 and whole values kept), by a conversion where it is exact: without the instruction
// that rounds, floor is a call or a long sequence at every coordinate of type 1.
inline double wholePart(double value) {
  if (!(std::abs(value) < 0x1p52)) {
    return std::floor(value);
  }
  const double truncated = static_cast<double>(static_cast<std::int64_t>(value));
  if (truncated == value) {
    return value;
  }
  return truncated > value ? truncated - 1.0 : truncated;
}

// The screen's one rounding rule for a position: plus one half, then downwards, in double so
// that a float's value is rounded exactly.
inline double roundedPosition(float position) {
  return std::floor(static_cast<double>(position) + 0.5);
}

// The pixel along an axis of extent pixels that a position rounds to, or -1 off the canvas (or
// not a number). The same rule: on the positions kept, from 0 up, truncation is the floor, and
// spares the points of a pass a call each.
inline int pixelAlong(float position, int extent) {
  const double shifted = static_cast<double>(position) + 0.5;
  if (!(shifted >= 0.0 && shifted < extent)) {
    return -1;
  }
  return static_cast<int>(shifted);
}

}  // namespace orbiform

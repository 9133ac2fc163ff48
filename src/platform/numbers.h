#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orbiform {

// The longest answer that can hold a number; a longer one holds none.
inline constexpr std::size_t maxAnswerLength = 4096;

// Converts a typed answer: blanks (spaces and tabs) around it are dropped and the rest must be
// one decimal number (optional sign, digits with an optional point, optional exponent).
// Any other text, including a longer one than maxAnswerLength, converts to 0. An empty
// optional means a number that is not finite or lies beyond the 32-bit float range.
std::optional<double> textToNumber(std::string_view text);

inline double sine(double radians) {
  return std::sin(radians);
}
inline double cosine(double radians) {
  return std::cos(radians);
}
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

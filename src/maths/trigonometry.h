#pragma once

#include <cmath>

namespace orbiform {

// Sine and cosine of an angle in radians: the mesh's only transcendental functions, in one
// place so that every pass and every test takes the same values.
inline double sine(double radians) {
  return std::sin(radians);
}
inline double cosine(double radians) {
  return std::cos(radians);
}

}  // namespace orbiform

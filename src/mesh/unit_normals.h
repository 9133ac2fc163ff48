#pragma once

#include <array>
#include <cmath>

#include "maths/trigonometry.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"

namespace orbiform {

// The outward unit vector of the sphere at the point of ring i (-halfBands ... halfBands) and
// the meridian of these sine and cosine: from the pass's own angles, never from its rounded
// or truncated coordinates, so it is the same for every output type.
inline Vertex unitNormal(double i, double halfBands, double sinePhi, double cosinePhi,
                         const ZoneAngles& zone = {}) {
  const double theta = ringAngle(i, halfBands, zone);
  const double across = cosine(theta);
  return {sinePhi * across, cosinePhi * across, sine(theta)};
}

// The outward unit normal of the sphere scaled by these factors at the point whose sphere
// normal this is: the gradient (x / a^2, y / b^2, z / c^2), which for a point a u, b v, c w is
// (u / a, v / b, w / c), made of unit length. Unscaled, the sphere's own.
inline Vertex scaledNormal(const Vertex& sphereNormal, const std::array<double, 3>& scale) {
  if (scale == std::array<double, 3>{1.0, 1.0, 1.0}) {
    return sphereNormal;
  }
  // Divided by the largest factor first, so that no square overflows or vanishes.
  const double largest = std::fmax(scale[0], std::fmax(scale[1], scale[2]));
  const Vertex gradient{sphereNormal.x * (largest / scale[0]),
                        sphereNormal.y * (largest / scale[1]),
                        sphereNormal.z * (largest / scale[2])};
  const double length = std::hypot(gradient.x, gradient.y, gradient.z);
  return {gradient.x / length, gradient.y / length, gradient.z / length};
}

}  // namespace orbiform

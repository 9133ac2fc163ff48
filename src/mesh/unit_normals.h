#pragma once

#include "maths/trigonometry.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"

namespace orbiform {

// The outward unit vector of the sphere at the point of ring i (-halfBands ... halfBands) and
// the meridian of these sine and cosine: from the pass's own angles, never from its rounded
// or truncated coordinates, so it is the same for every output type.
inline Vertex unitNormal(double i, double halfBands, double sinePhi, double cosinePhi) {
  const double theta = ringAngle(i, halfBands);
  const double across = cosine(theta);
  return {sinePhi * across, cosinePhi * across, sine(theta)};
}

}  // namespace orbiform

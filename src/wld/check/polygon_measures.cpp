/*
 * Measures distances and cone volumes on coordinates first scaled by a power of two, so that the
 * products in between stay in range; only the distance is scaled back to the points' own units.
 */
#include "wld/check/polygon_measures.h"

#include <algorithm>
#include <cmath>

#include "mesh/polygon_geometry.h"

namespace orbiform::wld {

using area_detail::Power;
using area_detail::powerAbove;
using area_detail::scaled;

UnitScale::UnitScale(double largest) {
  const Power power = powerAbove(largest);
  m_exponent = power.exponent;
  // A factor of 0 makes offset() take offsetSlowly(), which leaves the scaling to scaled().
  m_factor = power.exponent >= -1020 && power.exponent <= 1020 ? power.factor : 0;
}

Point UnitScale::offsetSlowly(const Point& p, const Point& centre) const {
  const Power power{m_exponent, m_factor};
  return minus(scaled(p, power), scaled(centre, power));
}

long double UnitScale::distance(const Point& p, const Point& centre) const {
  const Point d = offset(p, centre);
  return std::ldexp(static_cast<long double>(std::sqrt(dot(d, d))), m_exponent);
}

double coneVolume(std::span<const Point> corners, const Point& centre, const UnitScale& scale) {
  const Point origin = scale.offset(corners[0], centre);
  double volume = 0;
  forEachFanTriangle(corners.size(), [&](std::size_t, std::size_t b, std::size_t c) {
    volume +=
        dot(origin, cross(scale.offset(corners[b], centre), scale.offset(corners[c], centre)));
  });
  // Each fan triangle added six times its tetrahedron's signed volume, so one division serves the
  // whole sum.
  return volume / 6;
}

}  // namespace orbiform::wld

#pragma once

#include <span>

#include "mesh/polygon_area.h"
#include "mesh/vertex.h"

namespace orbiform::wld {

using Point = Vertex;

// A power of two that brings every coordinate of the points within [-1, 1]: measures taken
// in its units cannot overflow at any finite scale.
class UnitScale {
 public:
  // From the largest magnitude of any coordinate to be measured.
  explicit UnitScale(double largest);
  // p scaled, less the centre scaled: each coordinate within [-2, 2].
  Point offset(const Point& p, const Point& centre) const {
    if (m_factor != 0) {
      return {p.x * m_factor - centre.x * m_factor, p.y * m_factor - centre.y * m_factor,
              p.z * m_factor - centre.z * m_factor};
    }
    return offsetSlowly(p, centre);
  }
  // The distance between p and the centre, in the points' own units: finite, however far,
  // as the wider type holds what lies beyond the double range.
  long double distance(const Point& p, const Point& centre) const;

 private:
  Point offsetSlowly(const Point& p, const Point& centre) const;
  int m_exponent = 0;
  double m_factor = 1;  // 2^-m_exponent, or 0 where that is not a normal number
};

// hasNoArea (mesh/polygon_area.h) judges each polygon's area, as orbiform does its own.

// The signed volume of the cone from the centre over the polygon (negative for a clockwise
// polygon seen from outside), in the units of `scale` cubed.
double coneVolume(std::span<const Point> corners, const Point& centre, const UnitScale& scale);

}  // namespace orbiform::wld

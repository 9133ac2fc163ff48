#pragma once

#include <span>

namespace orbiform::wld {

struct Point {
  double x, y, z;
};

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

// Whether a polygon of three corners or more has no area: its corners all on one line, the
// area below 10^-12 of the square of its largest side from the first corner. Judged in the
// polygon's own scale, so the answer is the same for the polygon moved or scaled by any power
// of ten that keeps its coordinates finite.
bool hasNoArea(std::span<const Point> corners);

// The signed volume of the cone from the centre over the polygon (negative for a clockwise
// polygon seen from outside), in the units of `scale` cubed.
double coneVolume(std::span<const Point> corners, const Point& centre, const UnitScale& scale);

}  // namespace orbiform::wld

#include "wld/check/polygon_measures.h"

#include <algorithm>
#include <cmath>

namespace orbiform::wld {

using area_detail::cross;
using area_detail::dot;
using area_detail::minus;
using area_detail::Power;
using area_detail::powerAbove;
using area_detail::scaled;

UnitScale::UnitScale(double largest) {
  const Power power = powerAbove(largest);
  m_exponent = power.exponent;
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
  Point previous = scale.offset(corners[1], centre);
  double volume = 0;
  for (std::size_t i = 2; i < corners.size(); ++i) {
    const Point current = scale.offset(corners[i], centre);
    volume += dot(origin, cross(previous, current));
    previous = current;
  }
  return volume / 6;
}

}  // namespace orbiform::wld

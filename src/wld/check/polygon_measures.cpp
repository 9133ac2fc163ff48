#include "wld/check/polygon_measures.h"

#include <algorithm>
#include <cmath>

namespace orbiform::wld {
namespace {

Point minus(const Point& a, const Point& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point times(const Point& a, double f) {
  return {a.x * f, a.y * f, a.z * f};
}
Point cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point& a, const Point& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double largestOf(const Point& p) {
  return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
}

// 2^-exponent where largest < 2^exponent, and the exponent, without overflow of the factor.
struct Power {
  int exponent = 0;
  double factor = 1;
};
Power powerAbove(double largest) {
  Power power;
  if (largest > 0 && std::isfinite(largest)) {
    power.exponent = std::ilogb(largest) + 1;
    power.factor = std::ldexp(1.0, -power.exponent);
  }
  return power;
}

// Scaling by a power of two is exact for normal numbers; where 2^-exponent is not one, scale
// in two steps.
Point scaled(const Point& p, const Power& power) {
  if (power.exponent >= -1020 && power.exponent <= 1020) {
    return times(p, power.factor);
  }
  const int half = power.exponent / 2;
  const auto apply = [&](double v) {
    return std::ldexp(std::ldexp(v, -half), half - power.exponent);
  };
  return {apply(p.x), apply(p.y), apply(p.z)};
}

// The test of hasNoArea on offsets from the first corner.
template <typename At>
bool offsetsHaveNoArea(std::size_t corners, At&& at) {
  Point normal{0, 0, 0};
  Point previous = at(1);
  double size = dot(previous, previous);
  for (std::size_t i = 2; i < corners; ++i) {
    const Point current = at(i);
    const Point n = cross(previous, current);
    normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
    size = std::max(size, dot(current, current));
    previous = current;
  }
  return std::sqrt(dot(normal, normal)) <= 1e-12 * size;
}

// Offsets scaled twice by powers of two: to the polygon's magnitude, then to its own size.
bool hasNoAreaAtAnyScale(std::span<const Point> corners) {
  double largest = 0;
  for (const Point& p : corners) {
    largest = std::max(largest, largestOf(p));
  }
  // Offsets from the first corner in the polygon's magnitude (each within [-2, 2]), then in
  // the polygon's own size, so neither the products overflow nor small polygons far from
  // the origin vanish.
  const Power outer = powerAbove(largest);
  const Point origin = scaled(corners[0], outer);
  double extent = 0;
  for (const Point& p : corners) {
    extent = std::max(extent, largestOf(minus(scaled(p, outer), origin)));
  }
  if (extent == 0) {
    return true;
  }
  const Power inner = powerAbove(extent);
  return offsetsHaveNoArea(corners.size(), [&](std::size_t i) {
    return scaled(minus(scaled(corners[i], outer), origin), inner);
  });
}

}  // namespace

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

bool hasNoArea(std::span<const Point> corners) {
  // Most polygons: offsets whose squares and products stay far from both ends of the range.
  constexpr double low = 0x1p-120;
  constexpr double high = 0x1p120;
  double extent = 0;
  bool moderate = true;
  for (const Point& p : corners) {
    const Point d = minus(p, corners[0]);
    moderate = moderate && largestOf(p) < high;
    extent = std::max(extent, largestOf(d));
  }
  if (moderate && extent >= low) {
    return offsetsHaveNoArea(corners.size(),
                             [&](std::size_t i) { return minus(corners[i], corners[0]); });
  }
  return hasNoAreaAtAnyScale(corners);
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

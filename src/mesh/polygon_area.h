#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mesh/polygon_geometry.h"
#include "mesh/vertex.h"

namespace orbiform {

namespace area_detail {

inline double largestOf(const Vertex& p) {
  return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
}

// 2^-exponent where largest < 2^exponent, and the exponent, without overflow of the factor.
struct Power {
  int exponent = 0;
  double factor = 1;
};
inline Power powerAbove(double largest) {
  Power power;
  if (largest > 0 && std::isfinite(largest)) {
    power.exponent = std::ilogb(largest) + 1;
    power.factor = std::ldexp(1.0, -power.exponent);
  }
  return power;
}

// Scaling by a power of two is exact for normal numbers; where 2^-exponent is not one, scale
// in two steps.
inline Vertex scaled(const Vertex& p, const Power& power) {
  if (power.exponent >= -1020 && power.exponent <= 1020) {
    return {p.x * power.factor, p.y * power.factor, p.z * power.factor};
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
  Vertex normal{0, 0, 0};
  Vertex previous = at(1);
  double size = dot(previous, previous);
  for (std::size_t i = 2; i < corners; ++i) {
    const Vertex current = at(i);
    const Vertex n = cross(previous, current);
    normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
    size = std::max(size, dot(current, current));
    previous = current;
  }
  return std::sqrt(dot(normal, normal)) <= 1e-12 * size;
}

// Offsets scaled twice by powers of two: to the polygon's magnitude, then to its own size.
inline bool hasNoAreaAtAnyScale(std::span<const Vertex> corners) {
  double largest = 0;
  for (const Vertex& p : corners) {
    largest = std::max(largest, largestOf(p));
  }
  // Offsets from the first corner in the polygon's magnitude (each within [-2, 2]), then in
  // the polygon's own size, so neither the products overflow nor small polygons far from
  // the origin vanish.
  const Power outer = powerAbove(largest);
  const Vertex origin = scaled(corners[0], outer);
  double extent = 0;
  for (const Vertex& p : corners) {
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

}  // namespace area_detail

// Whether a polygon of three corners or more has no area: its corners all on one line, the
// area below 10^-12 of the square of its largest side from the first corner. Judged in the
// polygon's own scale, so the answer is the same for the polygon moved or scaled by any power
// of ten that keeps its coordinates finite.
inline bool hasNoArea(std::span<const Vertex> corners) {
  // Most polygons: offsets whose squares and products stay far from both ends of the range.
  constexpr double low = 0x1p-120;
  constexpr double high = 0x1p120;
  double extent = 0;
  bool moderate = true;
  for (const Vertex& p : corners) {
    const Vertex d = minus(p, corners[0]);
    moderate = moderate && area_detail::largestOf(p) < high;
    extent = std::max(extent, area_detail::largestOf(d));
  }
  if (moderate && extent >= low) {
    return area_detail::offsetsHaveNoArea(
        corners.size(), [&](std::size_t i) { return minus(corners[i], corners[0]); });
  }
  return area_detail::hasNoAreaAtAnyScale(corners);
}

// A corner whose coordinates are whole numbers of less than 2^24 in size. Of such corners every
// offset, product and sum that hasNoArea forms is exact in double, and its test is exact but
// for the normal's length: hasNoWholeArea reaches its answer in integers, bit for bit.
struct WholeCorner {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

inline std::optional<WholeCorner> wholeCornerOf(const Vertex& p) {
  constexpr double bound = 0x1p24;
  const auto whole = [](double v) {
    return std::abs(v) < bound && static_cast<double>(static_cast<std::int32_t>(v)) == v;
  };
  if (!whole(p.x) || !whole(p.y) || !whole(p.z)) {
    return std::nullopt;
  }
  return WholeCorner{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y),
                     static_cast<std::int32_t>(p.z)};
}

// hasNoArea of the same corners (three or four), made from wholeCornerOf's values.
inline bool hasNoWholeArea(std::span<const WholeCorner> corners) {
  struct Offset {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
  };
  const WholeCorner& origin = corners[0];
  const auto offsetOf = [&](const WholeCorner& p) {
    return Offset{std::int64_t{p.x} - origin.x, std::int64_t{p.y} - origin.y,
                  std::int64_t{p.z} - origin.z};
  };
  const auto square = [](const Offset& d) { return d.x * d.x + d.y * d.y + d.z * d.z; };
  Offset previous = offsetOf(corners[1]);
  std::int64_t size = square(previous);
  Offset normal{0, 0, 0};
  for (std::size_t i = 2; i < corners.size(); ++i) {
    const Offset current = offsetOf(corners[i]);
    normal.x += previous.y * current.z - previous.z * current.y;
    normal.y += previous.z * current.x - previous.x * current.z;
    normal.z += previous.x * current.y - previous.y * current.x;
    size = std::max(size, square(current));
    previous = current;
  }
  if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
    return true;
  }
  // The one rounded step, the normal's square length, as hasNoArea takes it.
  const Vertex n{static_cast<double>(normal.x), static_cast<double>(normal.y),
                 static_cast<double>(normal.z)};
  return std::sqrt(dot(n, n)) <= 1e-12 * static_cast<double>(size);
}

}  // namespace orbiform

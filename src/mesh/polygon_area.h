#pragma once

#include <algorithm>
#include <array>
#include <cassert>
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

// Below this in size a whole coordinate is one of a WholeCorner; below the small bound, of a
// small one.
inline constexpr std::int32_t wholeCornerBound = std::int32_t{1} << 24;
inline constexpr std::int32_t smallCornerBound = std::int32_t{1} << 18;

inline std::optional<WholeCorner> wholeCornerOf(const Vertex& p) {
  constexpr double bound = wholeCornerBound;
  const auto whole = [](double v) {
    return std::abs(v) < bound && static_cast<double>(static_cast<std::int32_t>(v)) == v;
  };
  if (!whole(p.x) || !whole(p.y) || !whole(p.z)) {
    return std::nullopt;
  }
  return WholeCorner{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y),
                     static_cast<std::int32_t>(p.z)};
}

// Whether each coordinate is below 2^18 in size. Of such corners hasNoWholeArea is whether
// the normal is zero: any other normal is at least 1 long, beyond 10^-12 of a square offset
// below 3 x 2^38.
inline bool smallWholeCorner(const WholeCorner& p) {
  constexpr std::int32_t bound = smallCornerBound;
  const auto small = [](std::int32_t v) { return v < bound && v > -bound; };
  return small(p.x) && small(p.y) && small(p.z);
}

namespace area_detail {

// hasNoWholeArea for a known count of corners, unrolled: the count of faces without area takes
// it once a polygon. `small`: every corner passes smallWholeCorner.
template <std::size_t count, bool small = false>
inline bool noWholeArea(const WholeCorner* corners) {
  if constexpr (small && count == 4) {
    // The two cross products of a quad's fan add up to the product of its diagonals, exactly
    // in integers: (c - a) x (d - b).
    const auto difference = [](const WholeCorner& to, const WholeCorner& from) {
      return std::array<std::int64_t, 3>{std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y,
                                         std::int64_t{to.z} - from.z};
    };
    const auto p = difference(corners[2], corners[0]);
    const auto q = difference(corners[3], corners[1]);
    return p[1] * q[2] == p[2] * q[1] && p[2] * q[0] == p[0] * q[2] && p[0] * q[1] == p[1] * q[0];
  }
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
  std::array<Offset, count> offsets;
  for (std::size_t i = 1; i < count; ++i) {
    offsets[i] = offsetOf(corners[i]);
  }
  Offset normal{0, 0, 0};
  for (std::size_t i = 2; i < count; ++i) {
    const Offset& previous = offsets[i - 1];
    const Offset& current = offsets[i];
    normal.x += previous.y * current.z - previous.z * current.y;
    normal.y += previous.z * current.x - previous.x * current.z;
    normal.z += previous.x * current.y - previous.y * current.x;
  }
  if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
    return true;
  }
  if constexpr (small) {
    return false;
  }
  std::int64_t size = square(offsets[1]);
  for (std::size_t i = 2; i < count; ++i) {
    size = std::max(size, square(offsets[i]));
  }
  // The one rounded step, the normal's square length, as hasNoArea takes it.
  const Vertex n{static_cast<double>(normal.x), static_cast<double>(normal.y),
                 static_cast<double>(normal.z)};
  return std::sqrt(dot(n, n)) <= 1e-12 * static_cast<double>(size);
}

}  // namespace area_detail

// hasNoArea of the same corners (three or four), made from wholeCornerOf's values.
inline bool hasNoWholeArea(std::span<const WholeCorner> corners) {
  assert(corners.size() == 3 || corners.size() == 4);
  if (corners.size() == 4) {
    return area_detail::noWholeArea<4>(corners.data());
  }
  return area_detail::noWholeArea<3>(corners.data());
}

// The same, for corners that all pass smallWholeCorner.
inline bool hasNoSmallWholeArea(std::span<const WholeCorner> corners) {
  assert(corners.size() == 3 || corners.size() == 4);
  assert(std::all_of(corners.begin(), corners.end(), smallWholeCorner));
  if (corners.size() == 4) {
    return area_detail::noWholeArea<4, true>(corners.data());
  }
  return area_detail::noWholeArea<3, true>(corners.data());
}

}  // namespace orbiform

#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "mesh/vertex.h"

namespace orbiform {

// The arithmetic of a polygon's corners that the writers, the check and the readers share:
// no files, each answer exact for its inputs, in the order given here.

inline Vertex minus(const Vertex& a, const Vertex& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vertex cross(const Vertex& a, const Vertex& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Vertex& a, const Vertex& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A position of 32-bit floats, exactly as doubles.
inline Vertex widened(const std::array<float, 3>& p) {
  return {p[0], p[1], p[2]};
}

// The corners in the other turn: the world file's order (clockwise seen from outside) as the
// other formats' (counter-clockwise), and back. `to` has room for every corner.
template <typename From, typename To>
std::span<const To> reversedCorners(std::span<const From> from, To* to) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    to[i] = static_cast<To>(from[from.size() - 1 - i]);
  }
  return {to, from.size()};
}

// The fan of a polygon of `corners` corners around its first: take(0, i, i + 1) for each i
// from 1, in order; none for fewer than three corners.
template <typename Take>
void forEachFanTriangle(std::size_t corners, Take&& take) {
  for (std::size_t i = 1; i + 1 < corners; ++i) {
    take(std::size_t{0}, i, i + 1);
  }
}

// Newell's normal of the polygon whose corner i is at(i): twice its area, pointing to where
// the corners turn counter-clockwise.
template <typename At>
Vertex newellNormal(std::size_t corners, At&& at) {
  Vertex n{0, 0, 0};
  for (std::size_t i = 0; i < corners; ++i) {
    const Vertex a = at(i);
    const Vertex b = at((i + 1) % corners);
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// The unit normal of the triangle (a, b, c), counter-clockwise, from (b - a) x (c - a); zero
// where it has none (no area, or a length beyond the double range).
inline std::array<float, 3> unitTriangleNormal(const Vertex& a, const Vertex& b, const Vertex& c) {
  const Vertex n = cross(minus(b, a), minus(c, a));
  const double length = std::sqrt(dot(n, n));
  if (!(length > 0 && std::isfinite(length))) {
    return {0.0f, 0.0f, 0.0f};
  }
  return {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
          static_cast<float>(n.z / length)};
}

}  // namespace orbiform

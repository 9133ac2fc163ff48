/*
 * Exercises the small geometric helpers on polygons: turning the corner order, cutting a polygon
 * into a fan, and finding normals. The normal helpers take points directly or through a callback
 * by index, so a test can reverse a polygon just by changing the callback. Expected values are
 * small enough to be exact, hence the plain equality.
 */
#include "mesh/polygon_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orbiform {
namespace {

// The whole order is reversed, first corner included. The result is a view into the caller's
// array, so the second turn needs an array of its own: writing into the first would overwrite its
// input.
TEST(PolygonGeometry, ReversedCornersTurnTheOrderAndBack) {
  const std::uint64_t clockwise[] = {0, 2, 1, 5};
  std::array<std::uint64_t, 4> turned{};
  const std::span<const std::uint64_t> counter =
      reversedCorners(std::span<const std::uint64_t>(clockwise), turned.data());
  EXPECT_EQ(std::vector<std::uint64_t>(counter.begin(), counter.end()),
            (std::vector<std::uint64_t>{5, 1, 2, 0}));
  std::array<std::uint64_t, 4> back{};
  const std::span<const std::uint64_t> again = reversedCorners(counter, back.data());
  EXPECT_EQ(std::vector<std::uint64_t>(again.begin(), again.end()),
            std::vector<std::uint64_t>(std::begin(clockwise), std::end(clockwise)));
}

// A polygon of n corners gives n - 2 triangles, all from corner 0; fewer than three corners give
// none.
TEST(PolygonGeometry, AFanHasATriangleForEachCornerPastTheSecond) {
  using Triangle = std::array<std::size_t, 3>;
  const std::pair<std::size_t, std::vector<Triangle>> cases[] = {
      {0, {}},
      {2, {}},
      {3, {{0, 1, 2}}},
      {4, {{0, 1, 2}, {0, 2, 3}}},
      {6, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
  };
  for (const auto& [corners, expected] : cases) {
    SCOPED_TRACE(corners);
    std::vector<Triangle> fan;
    forEachFanTriangle(corners, [&](std::size_t a, std::size_t b, std::size_t c) {
      fan.push_back({a, b, c});
    });
    EXPECT_EQ(fan, expected);
  }
}

// A square of side 2 in the plane z = 5: Newell's normal is twice its area, along +z where it
// turns counter-clockwise seen from +z, and the same at any distance from the origin.
TEST(PolygonGeometry, NewellsNormalIsTwiceTheAreaAlongTheTurn) {
  const std::vector<Vertex> square = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
  const Vertex n = newellNormal(square.size(), [&](std::size_t i) { return square[i]; });
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.y, 0);
  EXPECT_EQ(n.z, 8);
  const Vertex back =
      newellNormal(square.size(), [&](std::size_t i) { return square[square.size() - 1 - i]; });
  EXPECT_EQ(back.z, -8);
}

// A zero vector stands for no normal. In the last case the edges are still finite, but their
// product, 2e300 * 1e300, overflows to infinity.
TEST(PolygonGeometry, TheTrianglesUnitNormalOrNoneWhereItHasNone) {
  struct Case {
    const char* what;
    Vertex a, b, c;
    std::array<float, 3> normal;
  };
  const Case cases[] = {
      {"counter-clockwise from +z", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"clockwise from +z", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {"no area", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
      {"beyond the double range", {-1e300, 0, 0}, {1e300, 0, 0}, {0, 1e300, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unitTriangleNormal(c.a, c.b, c.c), c.normal);
  }
}

}  // namespace
}  // namespace orbiform

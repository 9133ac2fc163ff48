#include "formats/held_vertices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "formats/mesh_summary.h"

namespace orbiform::formats {
namespace {

using Point = std::array<float, 3>;
using Polygon = std::vector<std::uint64_t>;

// The tetrahedron at the corner of the axes, in the world file's (clockwise) order.
const std::vector<Point> tetrahedronPoints{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<Polygon> tetrahedronFaces{{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};

HeldVertices held(bool normals, const std::vector<Point>& points,
                  const std::vector<Polygon>& polygons) {
  HeldVertices vertices(normals);
  vertices.expect(points.size(), std::nullopt);
  for (const Point& p : points) {
    vertices.add({p[0], p[1], p[2]}, p);
  }
  for (const Polygon& polygon : polygons) {
    vertices.addPolygon(polygon);
  }
  vertices.finish();
  return vertices;
}

// Each vertex's normal: from the mean of the vertices where they all lie at one distance from
// it, otherwise the sum of its polygons' normals weighted by their areas; polygons of fewer
// than three corners give none.
TEST(HeldVertices, NormalsAreRadialOrAreaWeighted) {
  const float third = static_cast<float>(1 / std::sqrt(3.0));
  std::vector<Point> cube;
  for (int i = 0; i < 8; ++i) {
    cube.push_back({float(i & 1) + 10, float((i >> 1) & 1), float((i >> 2) & 1)});
  }
  std::vector<Polygon> withShort = tetrahedronFaces;
  withShort.push_back({0, 1});
  withShort.push_back({3});
  const struct {
    const char* name;
    std::vector<Point> points;
    std::vector<Polygon> polygons;
    std::vector<Point> normals;
  } cases[] = {
      // The corner at the origin averages its three faces; each other corner's faces add up
      // to its own axis.
      {"the tetrahedron",
       tetrahedronPoints,
       tetrahedronFaces,
       {{-third, -third, -third}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"with short polygons",
       tetrahedronPoints,
       withShort,
       {{-third, -third, -third}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      // Off the origin: from the mean, whatever the faces (here none).
      {"a cube's corners",
       cube,
       {},
       {{-third, -third, -third},
        {third, -third, -third},
        {-third, third, -third},
        {third, third, -third},
        {-third, -third, third},
        {third, -third, third},
        {-third, third, third},
        {third, third, third}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeldVertices vertices = held(true, c.points, c.polygons);
    ASSERT_EQ(vertices.count(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(vertices.position(i), c.points[i]) << i;
      for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(vertices.normal(i)[axis], c.normals[i][axis], 1e-6) << i << " " << axis;
      }
    }
  }
}

// Without normals only the positions are held.
TEST(HeldVertices, PositionsAloneWithoutNormals) {
  const HeldVertices vertices = held(false, tetrahedronPoints, tetrahedronFaces);
  ASSERT_EQ(vertices.count(), tetrahedronPoints.size());
  for (std::size_t i = 0; i < tetrahedronPoints.size(); ++i) {
    EXPECT_EQ(vertices.position(i), tetrahedronPoints[i]);
  }
}

}  // namespace
}  // namespace orbiform::formats

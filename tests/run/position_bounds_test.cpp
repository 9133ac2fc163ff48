#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/line_ranges.h"
#include "run/sphere_mesh.h"
#include "support/shape_fixtures.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

// The bounds as a pass over every vertex in file order finds them.
formats::MeshSummary passBounds(const SphereSettings& settings) {
  struct Taker {
    formats::MeshSummary summary = formats::emptySummary(0);
    bool takeVertexLine(const Vertex& vertex) {
      summary.takePoint(floatsOf(vertex));
      return true;
    }
  } taker;
  const MeridianAngles angles(settings);
  generateVertexLines(settings, angles, 0, vertexLineCount(settings), taker);
  return taker.summary;
}

// Bit for bit: a zero's sign is in the bounds' text.
std::array<std::uint32_t, 6> bitsOf(const std::array<float, 3>& low,
                                    const std::array<float, 3>& high) {
  std::array<std::uint32_t, 6> bits{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    bits[axis] = std::bit_cast<std::uint32_t>(low[axis]);
    bits[3 + axis] = std::bit_cast<std::uint32_t>(high[axis]);
  }
  return bits;
}

using testing::shapeOf;

// The bounds worked out from the rings and meridians are the pass's, bit for bit, for every
// type, odd and even counts and every shape: zones that reach a pole or neither, sectors
// (across the seam, narrow, on one side of an axis, so that a bound is a ring's or a pole's),
// scaled and centred (by amounts that make whole parts and zeros of their own), closed (the axis
// points), meridians beyond those kept, and radii so small that coordinates round to zeros of
// either sign, where only the pass can tell which comes first.
TEST(PositionBounds, AreThePassOwn) {
  ShapeSettings ellipsoid;
  ellipsoid.scale = {2.0, 0.5, 3.0};
  ellipsoid.centre = {-12.5, 40.0, 1e6};
  ShapeSettings closedSector = shapeOf(-40, 60, 120, -160);
  closedSector.closed = true;
  ShapeSettings closedDome = shapeOf(0, 90, -180, 180);
  closedDome.closed = true;
  ShapeSettings offCentreBand = shapeOf(-10, 35, -180, 180);
  offCentreBand.centre = {0.25, -0.75, -3.5};
  offCentreBand.closed = true;
  ShapeSettings westHalf = shapeOf(-90, 90, -180, 0);
  westHalf.scale = {1.0, 1e-3, 7.0};
  const struct Case {
    std::string what;
    float precision;
    int longitude;
    int latitude;
    ShapeSettings shape;
    bool triangles = false;
  } cases[] = {
      {"whole sphere, odd", 127, 31, 15, {}},
      {"whole sphere, even", 127, 40, 20, {}},
      {"one line of latitude", 127, 30, 1, {}},
      {"two lines of latitude", 3.5f, 3, 2, {}},
      {"meridians beyond those kept", 127, 20000, 3, {}},
      {"ellipsoid", 127, 24, 11, ellipsoid},
      {"north dome, closed", 127, 36, 9, closedDome},
      {"south bowl", 50, 17, 6, shapeOf(-90, -30, -180, 180)},
      {"band off the equator, centred, closed", 9, 25, 7, offCentreBand},
      {"sector across the seam, closed", 127, 12, 10, closedSector},
      {"narrow sector", 1000, 5, 4, shapeOf(-90, 90, 10, 11)},
      {"west half, squashed", 127, 9, 8, westHalf},
      {"quarter by the seam", 2, 6, 6, shapeOf(-20, 80, 90, 180), true},
      {"radius near the float limit", 3.4e38f, 45, 6, {}},
      {"tiny radius", 1e-44f, 16, 8, {}},
      {"tiny west half", 1e-40f, 7, 5, shapeOf(-90, 90, -180, 0)},
      {"tiny, no south pole, the first x below 0", 1e-45f, 3, 1, shapeOf(-60, 90, -170, 180)},
      {"west sector, off the equator", 127, 8, 6, shapeOf(-30, 70, -150, -30)},
  };
  for (const Case& c : cases) {
    for (const float type : {1.0f, 2.0f, 3.0f, 4.0f}) {
      SCOPED_TRACE(c.what + ", type " + std::to_string(type));
      SphereSettings settings = testing::sphereSettings(c.precision, c.longitude, c.latitude, type);
      settings.shape = c.shape;
      settings.triangles = c.triangles;
      const formats::MeshSummary pass = passBounds(settings);
      const formats::MeshSummary summary = sphereSummary(settings, true);
      EXPECT_EQ(bitsOf(summary.low, summary.high), bitsOf(pass.low, pass.high));
      // Every texturing and closing keeps the vertices' positions, and so the bounds.
      for (const Texturing texturing : {Texturing::asVertices, Texturing::apart}) {
        const formats::MeshSummary textured = sphereSummary(settings, true, texturing);
        EXPECT_EQ(bitsOf(textured.low, textured.high), bitsOf(pass.low, pass.high));
      }
      const formats::MeshSummary copies =
          sphereSummary(settings, true, Texturing::none, {}, ClosingNormals::copies);
      EXPECT_EQ(bitsOf(copies.low, copies.high), bitsOf(pass.low, pass.high));
    }
  }
}

// The arithmetic answers whenever no bound is a zero beside negative coordinates: every shape
// above but the tiny ones, so the pass is not what the bounds come from after all.
TEST(PositionBounds, NeedNoPassButForAZeroOfUnknownSign) {
  for (const float type : {1.0f, 2.0f, 4.0f}) {
    SphereSettings settings = testing::sphereSettings(127, 31, 15, type);
    EXPECT_TRUE(positionBoundsOf(settings).has_value());
    settings.shape = shapeOf(0, 90, -180, 180);
    settings.shape.closed = true;
    EXPECT_TRUE(positionBoundsOf(settings).has_value());
  }
  // x is at most 0 on the west half; a coordinate of -1e-46 is a float -0.
  SphereSettings tiny = testing::sphereSettings(1e-45f, 7, 5, 2);
  tiny.shape = shapeOf(-90, 90, -180, 0);
  EXPECT_FALSE(positionBoundsOf(tiny).has_value());
}

}  // namespace
}  // namespace orbiform

#include "mesh/texture_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "mesh/vertex_rings.h"
#include "support/recording_mesh.h"

namespace orbiform {
namespace {

// Small numbers, as a test can print them.
std::uint64_t small(Index value) {
  return static_cast<std::uint64_t>(value);
}

struct TexturePoint {
  double u;
  double v;
};

// The texture point of each textured vertex, north up, from the functions the writers use.
std::vector<TexturePoint> texturePoints(std::uint64_t n, std::uint64_t lines) {
  std::vector<TexturePoint> points;
  for (std::uint64_t step = 0; step < n; ++step) {
    points.push_back({poleU(step, n), northUpV(0, lines)});
  }
  for (std::uint64_t ring = 1; ring < lines; ++ring) {
    for (std::uint64_t k = 0; k <= n; ++k) {
      EXPECT_EQ(small(texturedRingVertex(ring, k, n)), points.size());
      points.push_back({columnU(k, n), northUpV(ring, lines)});
    }
  }
  for (std::uint64_t step = 0; step < n; ++step) {
    EXPECT_EQ(small(texturedNorthPole(step, n, lines)), points.size());
    points.push_back({poleU(step, n), northUpV(lines, lines)});
  }
  EXPECT_EQ(WholeCount(points.size()), texturedVertexCount(n, lines));
  return points;
}

// Every polygon of the pass with its textured corners, in the pass's order.
struct TexturedPolygon {
  std::vector<std::uint64_t> corners;
  std::vector<std::size_t> textured;
};
std::vector<TexturedPolygon> texturedPolygons(Index n, Index lines, bool triangles) {
  std::vector<TexturedPolygon> polygons;
  const auto add = [&](std::span<const Index> corners, std::span<const Index> textured) {
    TexturedPolygon polygon;
    for (std::size_t c = 0; c < corners.size(); ++c) {
      polygon.corners.push_back(small(corners[c]));
      polygon.textured.push_back(static_cast<std::size_t>(textured[c]));
    }
    polygons.push_back(polygon);
  };
  for (Index step = 0; step < n; ++step) {
    add(southCapCorners(step + 1, n), texturedSouthCapCorners(step, n));
  }
  for (Index b = 0; b + 3 <= lines; ++b) {
    for (Index step = 0; step < n; ++step) {
      if (!triangles) {
        add(bandCorners(b, step, n), texturedBandCorners(b, step, n));
        continue;
      }
      for (const int half : {0, 1}) {
        add(bandTriangleCorners(b, step, n, half), texturedBandTriangleCorners(b, step, n, half));
      }
    }
  }
  for (Index step = 0; step < n; ++step) {
    add(northCapCorners(step, n, lines), texturedNorthCapCorners(step, n, lines));
  }
  return polygons;
}

// For every polygon of small spheres: each textured corner stands at its position corner,
// inside the image; no polygon spans more than one cell in u, so none smears across the seam;
// and, turned counter-clockwise seen from outside as the formats hold faces, each is
// counter-clockwise in (u, v) too, north up: the image is not mirrored.
TEST(TextureGrid, EveryPolygonCoversItsOwnCellUnmirrored) {
  for (const bool triangles : {false, true}) {
    for (std::uint64_t n = 3; n <= 9; ++n) {
      for (std::uint64_t lines = 2; lines <= 6; ++lines) {
        SCOPED_TRACE(::testing::Message()
                     << "n " << n << " L " << lines << " triangles " << triangles);
        const std::vector<TexturePoint> points = texturePoints(n, lines);
        for (const TexturePoint& point : points) {
          ASSERT_TRUE(point.u >= 0.0 && point.u <= 1.0 && point.v >= 0.0 && point.v <= 1.0);
        }
        for (const TexturedPolygon& polygon : texturedPolygons(n, lines, triangles)) {
          ASSERT_EQ(polygon.corners.size(), polygon.textured.size());
          double low = 1.0;
          double high = 0.0;
          double area = 0.0;
          const std::size_t size = polygon.textured.size();
          for (std::size_t c = 0; c < size; ++c) {
            ASSERT_LT(polygon.textured[c], points.size());
            EXPECT_EQ(small(positionOfTextured(polygon.textured[c], n, lines)), polygon.corners[c]);
            // Counter-clockwise: the world file's order reversed.
            const TexturePoint& p = points[polygon.textured[size - 1 - c]];
            const TexturePoint& q = points[polygon.textured[(2 * size - 2 - c) % size]];
            area += p.u * q.v - q.u * p.v;
            low = std::min(low, p.u);
            high = std::max(high, p.u);
          }
          EXPECT_LE(high - low, 1.0 / static_cast<double>(n) + 1e-12);
          EXPECT_GT(area, 0.0);
        }
      }
    }
  }
}

// u grows eastwards, against the meridians' clockwise turn seen from the north: meridian m's
// column has u = 1 - (its angle) / (a full turn), the last meridian both 0 and 1; the poles'
// corners sit at the middle of their cells, v = 0 at the south and 1 at the north (0 at the
// north in the image-row form).
TEST(TextureGrid, ColumnsFollowTheMeridiansAngles) {
  const std::uint64_t n = 8;
  for (std::uint64_t k = 0; k < n; ++k) {
    const double angle = meridianAngle(static_cast<double>(k) + 1.0, 8.0);
    EXPECT_NEAR(columnU(k, n), 1.0 - angle / fullTurn, 1e-12) << "column " << k;
  }
  EXPECT_EQ(columnU(n - 1, n), 0.0);
  EXPECT_EQ(columnU(n, n), 1.0);
  EXPECT_EQ(poleU(0, n), 1.0 - 1.5 / 8.0);
  EXPECT_EQ(poleU(n - 1, n), 1.0 - 0.5 / 8.0);
  EXPECT_EQ(northUpV(0, 5), 0.0);
  EXPECT_EQ(northUpV(5, 5), 1.0);
}

}  // namespace
}  // namespace orbiform

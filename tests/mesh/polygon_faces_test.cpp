/*
 * Pins the exact corner lists that generatePolygons sends to a mesh writer. A recording writer
 * collects the announced count and the polygons, and the tests compare them with lists worked out
 * by hand from the numbering: south pole 0, then the rings from south to north, then the north
 * pole. Order matters throughout, both of the polygons and of the corners within each.
 */
#include "mesh/polygon_faces.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_mesh.h"

namespace orbiform {
namespace {

using testing::RecordingMeshWriter;

// Runs the pass and returns the corners alone, dropping the kinds. The count is handed back
// through the pointer when one is given, and must have been written exactly once.
std::vector<std::vector<Index>> polygonsOf(float longitude, float latitude,
                                           WholeCount* count = nullptr, bool triangles = false) {
  SphereSettings settings = sphereSettings(127, longitude, latitude, 1);
  settings.triangles = triangles;
  RecordingMeshWriter writer;
  generatePolygons(settings, writer);
  EXPECT_EQ(writer.counts.size(), 1u);
  if (count != nullptr) {
    *count = writer.counts.front();
  }
  std::vector<std::vector<Index>> corners;
  for (const auto& polygon : writer.polygons) {
    corners.push_back(polygon.corners);
  }
  return corners;
}

// With a single ring there is no band, so both caps share the vertices 1 to 3. The third polygon
// of each cap wraps from vertex 3 back to 1.
TEST(PolygonFaces, SmallestSphereJoinsTheEquatorToBothPoles) {
  // n = 3, L = 2:  north pole 4 / equator 1 2 3 / south pole 0
  WholeCount count;
  const auto polygons = polygonsOf(3, 2, &count);
  EXPECT_EQ(count, WholeCount(6));
  const std::vector<std::vector<Index>> expected{{0, 2, 1}, {0, 3, 2}, {0, 1, 3},
                                                 {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
  EXPECT_EQ(polygons, expected);
}

TEST(PolygonFaces, OneBandBetweenTwoRings) {
  // n = 4, L = 3:  north pole 9 / ring 2: 5 6 7 8 / ring 1: 1 2 3 4 / south pole 0
  const std::vector<std::vector<Index>> expected{
      {0, 2, 1},    {0, 3, 2},    {0, 4, 3}, {0, 1, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
      {3, 4, 8, 7}, {4, 1, 5, 8}, {5, 6, 9}, {6, 7, 9}, {7, 8, 9},    {8, 5, 9}};
  EXPECT_EQ(polygonsOf(4, 3), expected);
}

// Each band polygon (a, b, c, d) becomes (b, c, d) and (a, b, d): turned counter-clockwise,
// (d, c, b) and (d, b, a), the fan around d that the other formats' writers make of (d, c, b, a).
TEST(PolygonFaces, TrianglesSplitEachBandAlongTheWritersDiagonal) {
  WholeCount count;
  const std::vector<std::vector<Index>> expected{
      {0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 1, 4}, {2, 6, 5}, {1, 2, 5}, {3, 7, 6}, {2, 3, 6},
      {4, 8, 7}, {3, 4, 7}, {1, 5, 8}, {4, 1, 8}, {5, 6, 9}, {6, 7, 9}, {7, 8, 9}, {8, 5, 9}};
  EXPECT_EQ(polygonsOf(4, 3, &count, true), expected);
  EXPECT_EQ(count, WholeCount(16));
  // Without a band there is nothing to split.
  EXPECT_EQ(polygonsOf(3, 2, &count, true), polygonsOf(3, 2));
  EXPECT_EQ(count, WholeCount(6));
}

// There are 14 rings of 30, which puts the north pole at 14 * 30 + 1 = 421. Polygons 0 to 29 are
// the south cap, 30 to 419 the 13 bands and 420 to 449 the north cap. The landmarks are the first
// and last of these stretches, plus the wrap at the end of the first band.
TEST(PolygonFaces, DefaultSettingsLandmarks) {
  WholeCount count;
  const auto polygons = polygonsOf(30, 15, &count);
  EXPECT_EQ(count, WholeCount(450));
  ASSERT_EQ(polygons.size(), 450u);
  EXPECT_EQ(polygons[0], (std::vector<Index>{0, 2, 1}));
  EXPECT_EQ(polygons[29], (std::vector<Index>{0, 1, 30}));
  EXPECT_EQ(polygons[30], (std::vector<Index>{1, 2, 32, 31}));
  EXPECT_EQ(polygons[59], (std::vector<Index>{30, 1, 31, 60}));
  EXPECT_EQ(polygons[60], (std::vector<Index>{31, 32, 62, 61}));
  EXPECT_EQ(polygons[419], (std::vector<Index>{390, 361, 391, 420}));
  EXPECT_EQ(polygons[420], (std::vector<Index>{391, 392, 421}));
  EXPECT_EQ(polygons[449], (std::vector<Index>{420, 391, 421}));
}

// The count is still written, as 0, when no polygon follows.
TEST(PolygonFaces, SingleLineOfLatitudeHasNoPolygons) {
  WholeCount count;
  EXPECT_TRUE(polygonsOf(30, 1, &count).empty());
  EXPECT_EQ(count, WholeCount(0));
}

// With n = 5 and 4 lines the order is 5 south cap polygons, 2 bands of 5, then 5 for the north
// cap.
TEST(PolygonFaces, KindsComeInPassOrder) {
  const SphereSettings settings{127, 5, 4, 1};
  RecordingMeshWriter writer;
  generatePolygons(settings, writer);
  ASSERT_EQ(writer.polygons.size(), 20u);
  for (std::size_t i = 0; i < writer.polygons.size(); ++i) {
    const PolygonKind expected =
        i < 5 ? PolygonKind::southCap : (i < 15 ? PolygonKind::band : PolygonKind::northCap);
    EXPECT_EQ(writer.polygons[i].kind, expected) << "polygon " << i;
  }
}

}  // namespace
}  // namespace orbiform

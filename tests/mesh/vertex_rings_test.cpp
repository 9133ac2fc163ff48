/*
 * Runs the vertex pass into two recorders and checks what each received. The preview gets the
 * points as computed, (L + 1) * n of them with n per pole, while the writer gets one vertex per
 * pole, (L - 1) * n + 2 in total. A running count starts below zero by that surplus, so that it
 * ends at the number of vertices written. Output type 1 rounds coordinates down to whole numbers;
 * types 2 to 4 keep the full values, which show the small effects of fullTurn falling short of 2
 * pi.
 */
#include "mesh/vertex_rings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_mesh.h"

namespace orbiform {
namespace {

using testing::RecordingMeshWriter;
using testing::RecordingPreview;

SphereSettings settingsOf(float precision, float longitude, float latitude, float outputType) {
  return sphereSettings(precision, longitude, latitude, outputType);
}

// The recorders live in the result and are filled in place, so a test can compare both views of
// the same run.
struct Pass {
  RecordingMeshWriter writer;
  RecordingPreview preview;
  SignedIndex finalCount = 0;
};

Pass runPass(const SphereSettings& settings) {
  Pass pass;
  pass.finalCount = testing::runVertexPass(settings, pass.writer, pass.preview);
  return pass;
}

TEST(VertexRings, DefaultSettingsWriteEachPoleOnce) {
  const Pass pass = runPass(SphereSettings{});
  ASSERT_EQ(pass.preview.points.size(), 480u);
  EXPECT_EQ(passPointCount(SphereSettings{}), 480.0);
  ASSERT_EQ(pass.writer.vertices.size(), 422u);
  EXPECT_EQ(pass.finalCount, 422);
  EXPECT_EQ(vertexCount(SphereSettings{}), WholeCount(422));
  EXPECT_EQ(pass.writer.vertices.front(), (Vertex{0, 0, -127}));
  EXPECT_EQ(pass.writer.vertices.back(), (Vertex{0, 0, 127}));
  // Ring 1, meridian 1: the whole part of -124.22 is taken downwards.
  EXPECT_EQ(pass.writer.vertices[1], (Vertex{5, 25, -125}));
  // Vertex 211, line 213 of the file.
  EXPECT_EQ(pass.writer.vertices[211], (Vertex{26, 123, 13}));
}

// The count at point p is p - 58 for n = 30: -57 at the first, 0 at point 58, whose index is 57,
// and 422 at the last, point 480.
TEST(VertexRings, RunningCountReachesZeroAtPoint58) {
  const Pass pass = runPass(SphereSettings{});
  for (std::size_t point = 0; point < 57; ++point) {
    EXPECT_FALSE(pass.preview.points[point].runningVertexCount >= 0) << "point " << point + 1;
  }
  EXPECT_TRUE(pass.preview.points[57].runningVertexCount >= 0);
  EXPECT_EQ(pass.preview.points[57].runningVertexCount, 0);
  EXPECT_EQ(pass.preview.points.back().runningVertexCount, 422);
}

TEST(VertexRings, FloatOutputKeepsTheFullValues) {
  const Pass pass = runPass(settingsOf(127, 30, 15, 2));
  const Vertex south = pass.writer.vertices.front();
  // The pole written is a point of meridian 1: its tiny x and y are in the ratio of sine to cosine
  // of 12 degrees. They aren't 0 because a quarter of fullTurn is not quite a right angle, while z
  // still rounds to exactly -127.
  EXPECT_NEAR(south.x, 1.19e-9, 0.01e-9);
  EXPECT_NEAR(south.y, 5.58e-9, 0.01e-9);
  EXPECT_EQ(south.z, -127.0);
  const Vertex north = pass.writer.vertices.back();
  EXPECT_EQ(north.x, south.x);
  EXPECT_EQ(north.y, south.y);
  EXPECT_EQ(north.z, 127.0);
  const Vertex first = pass.writer.vertices[1];
  EXPECT_NEAR(first.x, 5.49, 0.01);
  EXPECT_NEAR(first.y, 25.83, 0.01);
  EXPECT_NEAR(first.z, -124.22, 0.01);
}

TEST(VertexRings, OutputTypesTwoToFourComputeTheSameNumbers) {
  const Pass two = runPass(settingsOf(127, 30, 15, 2));
  for (const float type : {3.0f, 4.0f}) {
    const Pass other = runPass(settingsOf(127, 30, 15, type));
    EXPECT_EQ(other.writer.vertices, two.writer.vertices) << "type " << type;
  }
}

// The angles of the first ring are kept for the others up to a number of meridians; every
// point must still get exactly its own meridian's values, on either side of that number.
TEST(VertexRings, EveryPointGetsItsOwnMeridiansAngle) {
  for (const float longitude : {30.0f, static_cast<float>(maxKeptMeridians) + 1.0f}) {
    SCOPED_TRACE(longitude);
    const SphereSettings settings = settingsOf(127, longitude, 3, 2);
    const Pass pass = runPass(settings);
    std::size_t point = 0;
    // Three lines of latitude make four rings, i = -1.5 to 1.5, and i / 6 of a turn takes them
    // from -90 to 90 degrees, with the pole rings at both ends.
    for (double i = -1.5; i <= 1.5; i += 1.0) {
      const double theta = (i / 6.0) * fullTurn;
      const double ringRadius = 127.0 * std::cos(theta);
      for (double j = 1.0; j <= longitude; j += 1.0, ++point) {
        // The comparison below is exact, so these formulas have to round as the pass does; writing
        // j * (fullTurn / longitude) instead could change the last bit.
        const double phi = (j * fullTurn) / longitude;
        const Vertex expected{std::sin(phi) * ringRadius, std::cos(phi) * ringRadius,
                              127.0 * std::sin(theta)};
        ASSERT_EQ(pass.preview.points[point].vertex, expected) << "i " << i << " j " << j;
      }
    }
    EXPECT_EQ(point, pass.preview.points.size());
  }
}

TEST(VertexRings, LastMeridianLiesJustOffThePlusYAxis) {
  const Pass pass = runPass(settingsOf(127, 30, 15, 2));
  // Ring 1 holds vertices 1 to 30; its last meridian is vertex 30.
  const Vertex last = pass.writer.vertices[30];
  // Ring 1 has i = -7.5 + 1 = -6.5, and the divisor 30 is twice the 15 lines of latitude. At the
  // last meridian the angle is fullTurn itself: its sine is slightly negative and its cosine
  // rounds to 1, hence the exact test of y.
  const double ringRadius = 127.0 * std::cos((-6.5 / 30.0) * fullTurn);
  EXPECT_LT(last.x, 0.0);
  EXPECT_NEAR(last.x, -1.80e-10 * ringRadius, 0.01e-10 * ringRadius);
  EXPECT_EQ(last.y, ringRadius);
}

TEST(VertexRings, RingCountsFollowTheLinesOfLatitude) {
  struct Case {
    float longitude;
    float latitude;
    std::size_t written;
    SignedIndex firstCount;
  };
  const Case cases[] = {
      {30, 1, 2, 3 - 60},  // two pole rings only
      {30, 2, 32, 3 - 60},
      {3, 3, 8, 3 - 6},
      {4, 3, 10, 3 - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.longitude << " L " << c.latitude);
    const SphereSettings settings = settingsOf(127, c.longitude, c.latitude, 2);
    const Pass pass = runPass(settings);
    // For n = 3, L = 3 this is 2 * 3 + 2 = 8; for L = 1 the two poles are left alone.
    EXPECT_EQ(pass.writer.vertices.size(), c.written);
    EXPECT_EQ(vertexCount(settings), WholeCount(static_cast<Index>(c.written)));
    EXPECT_EQ(pass.finalCount, static_cast<SignedIndex>(c.written));
    EXPECT_EQ(pass.preview.points.size(), static_cast<std::size_t>((c.latitude + 1) * c.longitude));
  }
}

TEST(VertexRings, EquatorRingLiesFlat) {
  const Pass pass = runPass(settingsOf(127, 30, 2, 2));
  // With L = 2 the middle ring has i = 0, so its sine is 0 without any rounding.
  for (std::size_t index = 1; index <= 30; ++index) {
    EXPECT_EQ(pass.writer.vertices[index].z, 0.0);
  }
  EXPECT_EQ(pass.writer.vertices[30].y, 127.0);
}

TEST(VertexRings, InnerRingsFallShortOfHalfTheRadius) {
  // fullTurn is a little less than 2 pi, so z stops about 1.6e-9 short of 63.5.
  const Pass pass = runPass(settingsOf(127, 3, 3, 2));
  ASSERT_EQ(pass.writer.vertices.size(), 8u);
  EXPECT_NEAR(pass.writer.vertices[1].z, -63.5 + 1.6e-9, 0.2e-9);
  EXPECT_GT(pass.writer.vertices[1].z, -63.5);
  EXPECT_NEAR(pass.writer.vertices[4].z, 63.5 - 1.6e-9, 0.2e-9);
}

TEST(VertexRings, WholeNumbersKeepOnePolePerPole) {
  const Pass pass = runPass(settingsOf(127.5f, 30, 15, 1));
  ASSERT_EQ(pass.writer.vertices.size(), 422u);
  // Rounding down takes -127.5 to -128 but 127.5 to 127, so the whole-number poles aren't mirror
  // images.
  EXPECT_EQ(pass.writer.vertices.front().z, -128.0);
  EXPECT_EQ(pass.writer.vertices.back().z, 127.0);
}

TEST(VertexRings, PoleRingsSitOnTheAxisBesideRoundingNoise) {
  const Pass pass = runPass(settingsOf(127, 30, 15, 2));
  // The first 30 preview points are the whole south pole ring, of which the writer holds a single
  // vertex.
  for (std::size_t point = 0; point < 30; ++point) {
    const Vertex v = pass.preview.points[point].vertex;
    EXPECT_LT(std::abs(v.x), 127e-10);
    EXPECT_LT(std::abs(v.y), 127e-10);
    EXPECT_EQ(v.z, -127.0);
  }
}

}  // namespace
}  // namespace orbiform

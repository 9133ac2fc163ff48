// Settings far beyond what a pass can finish: the index formulas and the counts stay exact.
// Each is checked at the corners that matter without running such a pass.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "support/recording_sinks.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {
namespace {

// Shifting an Index instead of an int allows powers up to 2^127.
constexpr Index two(int power) {
  return Index{1} << power;
}

// The vertex numbering, worked out in 256 bits: ring k, meridian j (meridian n + 1 is 1).
WholeCount ringVertex(Index k, Index j, Index n) {
  if (j == n + 1) {
    j = 1;
  }
  // Both factors are widened before multiplying, so the expected index can't wrap at 2^128. With n
  // = 30, ring 2 and meridian 31, j has become 1 and the vertex is 31.
  return WholeCount(k - 1) * WholeCount(n) + WholeCount(j);
}

// Widens the computed corners for comparison, so that an index that wrapped in 128 bits differs
// from its expected value instead of matching it modulo 2^128.
template <std::size_t size>
std::array<WholeCount, size> wide(const std::array<Index, size>& corners) {
  std::array<WholeCount, size> result;
  for (std::size_t i = 0; i < size; ++i) {
    result[i] = WholeCount(corners[i]);
  }
  return result;
}

struct Mesh {
  Index n;
  Index lines;
};

// The products of the counts straddle the limits of narrower integers: (2^32 - 1) * (2^32 + 1) is
// 2^64 - 1, and 2^32 * 2^32 already needs 65 bits. The last mesh has its north pole at 2^127 + 1,
// which an unsigned 128-bit index holds and a signed one doesn't.
const Mesh hugeMeshes[] = {
    {two(31) - 1, two(31) + 1},
    {two(31), two(31)},
    {two(31) + 1, two(31) - 1},
    {two(32) - 1, two(32) + 1},
    {two(32), two(32)},
    {two(32) + 1, two(32) - 1},
    {3, two(32) + 1},
    {two(32) + 1, 3},
    {two(40), two(40)},
    {two(63), two(63)},
    {two(64) - 1, two(63) + 1},
    {3, two(120)},
    {two(127), 2},
};

class LargeMeshCorners : public ::testing::TestWithParam<Mesh> {
 protected:
  Index n() const { return GetParam().n; }
  Index lines() const { return GetParam().lines; }
  // The north pole follows vertex 0 and the L - 1 rings of n vertices: 2 * 4 + 1 = 9 for n = 4, L
  // = 3.
  WholeCount northPole() const { return WholeCount(lines() - 1) * WholeCount(n()) + WholeCount(1); }
};

// At j = n the neighbour is meridian n + 1, which has to come back as vertex 1.
TEST_P(LargeMeshCorners, SouthCapClosesOnTheFirstMeridian) {
  for (const Index j : {Index{1}, Index{2}, n() - 1, n()}) {
    const std::array<WholeCount, 3> expected{WholeCount(0), ringVertex(1, j + 1, n()),
                                             ringVertex(1, j, n())};
    EXPECT_EQ(wide(southCapCorners(j, n())), expected);
  }
}

TEST_P(LargeMeshCorners, BandsJoinNeighbouringRings) {
  if (lines() < 3) {
    GTEST_SKIP() << "no band";
  }
  for (const Index b : {Index{0}, Index{1}, lines() / 2, lines() - 4, lines() - 3}) {
    // With L = 3 the candidate lines() - 4 wraps round to 2^128 - 1, and 1 lies past the single
    // band b = 0; both are dropped here. The skip above keeps lines() - 3 itself from wrapping.
    if (b > lines() - 3) {
      continue;
    }
    for (const Index step : {Index{0}, Index{1}, n() - 2, n() - 1}) {
      const Index j = step + 1;
      const std::array<WholeCount, 4> expected{
          ringVertex(b + 1, j, n()), ringVertex(b + 1, j + 1, n()), ringVertex(b + 2, j + 1, n()),
          ringVertex(b + 2, j, n())};
      EXPECT_EQ(wide(bandCorners(b, step, n())), expected);
    }
  }
}

TEST_P(LargeMeshCorners, NorthCapEndsAtTheLastIndex) {
  for (const Index step : {Index{0}, Index{1}, n() - 2, n() - 1}) {
    const Index j = step + 1;
    const std::array<WholeCount, 3> expected{ringVertex(lines() - 1, j, n()),
                                             ringVertex(lines() - 1, j + 1, n()), northPole()};
    EXPECT_EQ(wide(northCapCorners(step, n(), lines())), expected);
  }
}

// "2p32m1" for 2^32 - 1, "2p32" for 2^32, "2p32p1" for 2^32 + 1, small counts in digits.
std::string nameOf(Index value) {
  for (int bits = 4; bits < 128; ++bits) {
    const Index power = Index{1} << bits;
    // Compares without subtracting, as value - power would wrap for a value below the power.
    // Letters stand for the signs because googletest accepts no + or - in a test's name.
    if (value + 1 >= power && value <= power + 1) {
      const char* offset = value < power ? "m1" : value > power ? "p1" : "";
      return "2p" + std::to_string(bits) + offset;
    }
  }
  return std::to_string(static_cast<unsigned long long>(value));
}

INSTANTIATE_TEST_SUITE_P(NearAndBeyond32Bits, LargeMeshCorners, ::testing::ValuesIn(hugeMeshes),
                         [](const ::testing::TestParamInfo<Mesh>& mesh) {
                           return "Longitude" + nameOf(mesh.param.n) + "Latitude" +
                                  nameOf(mesh.param.lines);
                         });

SphereSettings settingsOf(float longitude, float latitude) {
  return sphereSettings(127, longitude, latitude, 1);
}

std::string countLine(const WholeCount& count) {
  testing::SinkRecord record;
  WorldFileWriter writer(std::make_unique<testing::RecordingSink>(record));
  writer.writeCountLine(count);
  writer.close();
  return record.bytes;
}

TEST(LargeSettings, CountLinesAreExactWholeNumbers) {
  struct Case {
    float longitude;
    float latitude;
    std::string vertexLine;
    std::string polygonLine;
  };
  // Vertices are n * (L - 1) + 2 and polygons n * L, or 0 for L = 1. For 2^31 each that is 2^62 -
  // 2^31 + 2 and 2^62. The third row takes the floats next to 2^32 and 2^31, which are 2^32 + 512
  // and 2^31 - 128.
  const Case cases[] = {
      {0x1p31f, 0x1p31f, " 4611686016279904258 ,\r\n", " 4611686018427387904 ,\r\n"},
      {0x1p32f, 0x1p32f, " 18446744069414584322 ,\r\n", " 18446744073709551616 ,\r\n"},
      {4294967808.0f, 2147483520.0f, " 9223372582315556354 ,\r\n", " 9223372586610524160 ,\r\n"},
      {3.4e38f, 3.4e38f,
       " 115599996745816791838876772633453146116763034543767390032415279935281180966914 ,\r\n",
       " 115599996745816791838876772633453146117103034538981826457323012349080545263616 ,\r\n"},
      {FLT_MAX, FLT_MAX,
       " 115792075433823913218582740440686722041174436754410336522839177894346002268162 ,\r\n",
       " 115792075433823913218582740440686722041514719101048865382650882077830519193600 ,\r\n"},
      {FLT_MAX, 1.0f, " 2 ,\r\n", " 0 ,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertexLine);
    const SphereSettings settings = settingsOf(c.longitude, c.latitude);
    EXPECT_EQ(countLine(vertexCount(settings)), c.vertexLine);
    EXPECT_EQ(countLine(polygonTotal(settings)), c.polygonLine);
  }
}

TEST(LargeSettings, RunningVertexCountStartsExactlyOrAtItsFloor) {
  const SignedIndex floor = -(SignedIndex{1} << 100);
  struct Case {
    double meridians;
    SignedIndex start;
  };
  // The start is 2 - 2n, which is -58 for n = 30, up to n = 2^99. The next double above that gets
  // the floor, -2^100, two below the last exact start.
  const Case cases[] = {
      {3, -4},
      {30, -58},
      {0x1p32, 2 - (SignedIndex{1} << 33)},
      {0x1p99, 2 - (SignedIndex{1} << 100)},
      {std::nextafter(0x1p99, 1e300), floor},
      {static_cast<double>(3.4e38f), floor},
      {static_cast<double>(FLT_MAX), floor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meridians);
    EXPECT_TRUE(runningVertexCountStart(c.meridians) == c.start);
  }
}

}  // namespace
}  // namespace orbiform

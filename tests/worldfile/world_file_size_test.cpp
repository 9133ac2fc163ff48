#include "worldfile/world_file_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "mesh/sphere_settings.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

SphereSettings trianglesOf(SphereSettings settings) {
  settings.triangles = true;
  return settings;
}

struct SizeCase {
  SphereSettings settings;
  Index vertices;
  Index polygons;
  Index longitude;
};

// The bound is the file's size with every vertex line at its shortest: the count lines and
// the polygon lines are counted exactly, so files made by the program's passes and writer
// show each term.
TEST(WorldFileSize, BoundIsTheFileWithShortestVertexLines) {
  const SizeCase cases[] = {
      {SphereSettings{}, 422, 450, 30},                       // the default
      {sphereSettings(127, 3, 1, 1), 2, 0, 3},                // two poles, no polygons
      {sphereSettings(127, 3, 2, 1), 5, 6, 3},                // caps only
      {sphereSettings(1000, 40, 40, 2), 1562, 1600, 40},      // indices of one to four digits
      {sphereSettings(127, 101, 100, 3), 10001, 10100, 101},  // and five
      // Bands as triangles: caps only, one band (no inner ring), many rings.
      {trianglesOf(sphereSettings(127, 3, 2, 1)), 5, 6, 3},
      {trianglesOf(sphereSettings(127, 4, 3, 2)), 10, 16, 4},
      {trianglesOf(sphereSettings(127, 101, 100, 3)), 10001, 19998, 101},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(static_cast<std::uint64_t>(c.vertices));
    const std::string file = testing::worldFileBytes(c.settings);
    // The vertex section: the lines after the count line, one a vertex.
    std::size_t start = file.find('\n') + 1;
    std::size_t vertexBytes = 0;
    for (Index vertex = 0; vertex < c.vertices; ++vertex) {
      const std::size_t end = file.find('\n', start) + 1;
      vertexBytes += end - start;
      start = end;
    }
    const std::uint64_t bound = leastWorldFileSize(WholeCount(c.vertices), WholeCount(c.polygons),
                                                   WholeCount(c.longitude), c.settings.triangles);
    EXPECT_EQ(bound, file.size() - vertexBytes + 14 * static_cast<std::size_t>(c.vertices));
    EXPECT_LE(bound, file.size());
  }
}

TEST(WorldFileSize, CountsBeyondEveryFileSaturate) {
  const WholeCount huge = WholeCount::fromWholeFloat(3e38f) * WholeCount::fromWholeFloat(3e38f);
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(leastWorldFileSize(huge, huge, WholeCount::fromWholeFloat(3e38f)), largest);
  const WholeCount million = WholeCount::fromWholeFloat(1e6f);
  const WholeCount trillion = million * million;
  const std::uint64_t bound = leastWorldFileSize(trillion, trillion, million);
  EXPECT_GT(bound, std::uint64_t{79'000'000'000'000});  // 79.6 TB
  EXPECT_LT(bound, largest);
}

}  // namespace
}  // namespace orbiform

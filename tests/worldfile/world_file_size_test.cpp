#include "worldfile/world_file_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/program_runner.h"

namespace orbiform {
namespace {

struct SizeCase {
  const char* answers;
  Index vertices;
  Index polygons;
  Index longitude;
};

// The bound is the file's size with every vertex line at its shortest: the count lines and
// the polygon lines are counted exactly, so files made by the program show each term.
TEST(WorldFileSize, BoundIsTheFileWithShortestVertexLines) {
  const SizeCase cases[] = {
      {"\n\n\n\n", 422, 450, 30},              // the default
      {"\n3\n1\n\n", 2, 0, 3},                 // two poles, no polygons
      {"\n3\n2\n\n", 5, 6, 3},                 // caps only
      {"1000\n40\n40\n2\n", 1562, 1600, 40},   // indices of one to four digits
      {"\n101\n100\n3\n", 10001, 10100, 101},  // and five
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.answers);
    testing::ScratchFolder directory;
    testing::ProgramOptions options;
    options.input = c.answers;
    ASSERT_EQ(testing::runProgramIn(directory.path(), options).exitStatus, 0);
    const std::string file = testing::readFile(directory.path() / "DAZAZOVO.WLD");
    // The vertex section: the lines after the count line, one a vertex.
    std::size_t start = file.find('\n') + 1;
    std::size_t vertexBytes = 0;
    for (Index vertex = 0; vertex < c.vertices; ++vertex) {
      const std::size_t end = file.find('\n', start) + 1;
      vertexBytes += end - start;
      start = end;
    }
    const std::uint64_t bound =
        leastWorldFileSize(WholeCount(c.vertices), WholeCount(c.polygons), WholeCount(c.longitude));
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

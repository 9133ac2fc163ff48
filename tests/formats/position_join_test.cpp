#include "formats/position_join.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "support/scratch_folder.h"

namespace orbiform::formats {
namespace {

// Vertices drawn from few positions, so that most stand at an earlier one's, some far behind
// it; 0 and -0 differ in their bits and are two positions.
std::vector<Vertex> crowdedVertices(std::size_t count) {
  std::vector<Vertex> vertices;
  std::uint64_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const auto pick = static_cast<double>((state >> 33) % 700);
    vertices.push_back({pick, i % 3 == 0 ? 0.0 : -0.0, pick / 7});
  }
  return vertices;
}

// What the join must say: each vertex's first at its position, and its place among the firsts.
struct Expected {
  std::vector<std::uint64_t> first;
  std::vector<std::uint64_t> place;
  std::uint64_t joined = 0;
};

Expected expectedOf(const std::vector<Vertex>& vertices) {
  Expected expected;
  std::map<std::array<std::uint64_t, 3>, std::uint64_t> seen;
  for (std::uint64_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    const std::array<std::uint64_t, 3> bits{std::bit_cast<std::uint64_t>(v.x),
                                            std::bit_cast<std::uint64_t>(v.y),
                                            std::bit_cast<std::uint64_t>(v.z)};
    const auto [at, fresh] = seen.try_emplace(bits, i);
    expected.first.push_back(at->second);
    if (fresh) {
      expected.place.push_back(i - expected.joined);
    } else {
      expected.place.push_back(expected.place[static_cast<std::size_t>(at->second)]);
      ++expected.joined;
    }
  }
  return expected;
}

// In memory, and with a budget so small that the positions, the joins and the map go to disk
// in many parts, the map read back through a cache of one block: the same names either way,
// a vertex's first often in a range long written.
TEST(PositionJoin, NamesEachVertexByTheFirstAtItsPosition) {
  const testing::ScratchFolder folder;
  const std::vector<Vertex> vertices = crowdedVertices(6000);
  const Expected expected = expectedOf(vertices);
  for (const std::size_t budget : {std::size_t{64} << 20, std::size_t{16384}}) {
    for (const auto naming : {PositionJoin::Naming::firstIndex, PositionJoin::Naming::keptPlace}) {
      const bool byPlace = naming == PositionJoin::Naming::keptPlace;
      SCOPED_TRACE(std::to_string(budget) + (byPlace ? " by place" : " by first index"));
      PositionJoin join(vertices.size(), std::nullopt, naming, budget, {folder.path()});
      for (const Vertex& vertex : vertices) {
        join.add(vertex);
      }
      join.join();
      EXPECT_EQ(join.joined(), expected.joined);
      const std::vector<std::uint64_t>& names = byPlace ? expected.place : expected.first;
      std::size_t wrong = 0;
      for (std::uint64_t i = 0; i < vertices.size(); ++i) {
        wrong += join.name(i) == names[static_cast<std::size_t>(i)] ? 0u : 1u;
      }
      EXPECT_EQ(wrong, 0u);
      // A corner beyond the vertices names itself, for the check to count.
      EXPECT_EQ(join.name(vertices.size() + 5), vertices.size() + 5);
    }
  }
}

// A count the file cannot hold sizes nothing: the join holds what was added.
TEST(PositionJoin, ACountBeyondTheFileSizesNothing) {
  const testing::ScratchFolder folder;
  PositionJoin join(std::uint64_t{1} << 60, 30, PositionJoin::Naming::keptPlace, 16384,
                    {folder.path()});
  for (const Vertex& vertex : {Vertex{1, 2, 3}, Vertex{4, 5, 6}, Vertex{1, 2, 3}}) {
    join.add(vertex);
  }
  join.join();
  EXPECT_EQ(join.joined(), 1u);
  EXPECT_EQ(join.name(2), 0u);
  EXPECT_EQ(join.name(1), 1u);
}

}  // namespace
}  // namespace orbiform::formats

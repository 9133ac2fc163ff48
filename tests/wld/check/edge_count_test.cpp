#include "wld/check/edge_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_folder.h"

namespace orbiform::wld {
namespace {

struct Mesh {
  std::uint64_t vertices = 0;
  std::vector<std::vector<std::uint64_t>> polygons;
};

// A torus of rows × columns quadrilaterals, every one turned the same way: closed, each edge
// used once in each direction.
Mesh torus(std::uint64_t rows, std::uint64_t columns) {
  Mesh mesh{rows * columns, {}};
  for (std::uint64_t i = 0; i < rows; ++i) {
    for (std::uint64_t j = 0; j < columns; ++j) {
      const std::uint64_t down = (i + 1) % rows;
      const std::uint64_t right = (j + 1) % columns;
      mesh.polygons.push_back(
          {i * columns + j, down * columns + j, down * columns + right, i * columns + right});
    }
  }
  return mesh;
}

Mesh edited(Mesh mesh, std::size_t polygon, bool flip, bool remove, bool repeat) {
  if (flip) {
    std::reverse(mesh.polygons[polygon].begin(), mesh.polygons[polygon].end());
  }
  if (repeat) {
    mesh.polygons.push_back(mesh.polygons[polygon]);
  }
  if (remove) {
    mesh.polygons.erase(mesh.polygons.begin() + static_cast<std::ptrdiff_t>(polygon));
  }
  return mesh;
}

// The tallies by the plainest count there is: every edge in a map.
EdgeTallies edgeReference(const Mesh& mesh) {
  struct Uses {
    unsigned forward = 0;
    unsigned reverse = 0;
    std::uint64_t first = 0;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, Uses> edges;
  for (std::uint64_t p = 0; p < mesh.polygons.size(); ++p) {
    const auto& corners = mesh.polygons[p];
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const std::uint64_t from = corners[i];
      const std::uint64_t to = corners[(i + 1) % corners.size()];
      if (from == to) {
        continue;
      }
      auto [entry, added] = edges.try_emplace({std::min(from, to), std::max(from, to)});
      if (added) {
        entry->second.first = p;
      }
      ++(from < to ? entry->second.forward : entry->second.reverse);
    }
  }
  EdgeTallies tallies;
  for (const auto& [edge, uses] : edges) {
    ++tallies.edges;
    const std::uint64_t line = mesh.vertices + 3 + uses.first;
    if (uses.forward + uses.reverse == 1) {
      tallies.openEdges.add(line);
    } else if (uses.forward + uses.reverse > 2) {
      tallies.overusedEdges.add(line);
    } else if (uses.forward != 1) {
      tallies.windingConflicts.add(line);
    }
  }
  return tallies;
}

void expectSame(const FaultTally& got, const FaultTally& expected, const char* what) {
  EXPECT_EQ(got.count, expected.count) << what;
  EXPECT_EQ(got.firstLine, expected.firstLine) << what;
}

// Every use of every edge is counted exactly, whether the edges fit in memory or are set
// aside in parts on disk and read back, one range of vertices a pass.
TEST(EdgeCount, CountsEveryEdgeExactlyWithinAnyMemory) {
  const Mesh tetrahedron{4, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}};
  const struct {
    const char* name;
    Mesh mesh;
    // By hand, to hold the plain count to: the edges, and the faulty ones among them.
    std::uint64_t edges;
    std::uint64_t faults;
    std::uint64_t loops;  // the open edges' connected stretches
  } meshes[] = {
      {"tetrahedron", tetrahedron, 6, 0, 0},
      {"a face turned", edited(tetrahedron, 1, true, false, false), 6, 3, 0},
      {"a lone triangle", {3, {{0, 1, 2}}}, 3, 3, 1},
      {"a triangle three times", {3, {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}}}, 3, 3, 0},
      {"a repeated corner", {3, {{0, 1, 1, 2}, {2, 1, 0}}}, 3, 0, 0},
      {"a torus", torus(30, 40), 2400, 0, 0},
      {"a torus with a face turned", edited(torus(30, 40), 517, true, false, false), 2400, 4, 0},
      {"a torus with a hole", edited(torus(30, 40), 1100, false, true, false), 2400, 4, 1},
      {"a torus with two holes",
       edited(edited(torus(30, 40), 1100, false, true, false), 10, false, true, false), 2400, 8, 2},
      // Two neighbours gone make one hole: the edge between them is no longer an edge.
      {"a torus with a wider hole",
       edited(edited(torus(30, 40), 501, false, true, false), 500, false, true, false), 2399, 6, 1},
      {"a torus with a face twice", edited(torus(30, 40), 3, false, false, true), 2400, 4, 0},
  };
  const struct {
    const char* name;
    std::size_t firstPass;
    std::size_t laterPass;
    std::size_t buffers;
    bool inMemory;
  } plans[] = {
      {"in memory", std::size_t{8} << 20, std::size_t{8} << 20, std::size_t{1} << 20, true},
      {"parts of many passes", 0, 0, 0, false},
      {"parts of one pass each", 0, std::size_t{64} << 10, std::size_t{4} << 10, false},
  };
  const testing::ScratchFolder folder;
  for (const auto& plan : plans) {
    for (const auto& c : meshes) {
      if (!plan.inMemory && c.mesh.vertices < 100) {
        continue;  // a few vertices always fit
      }
      SCOPED_TRACE(std::string(plan.name) + ": " + c.name);
      const auto count = EdgeCount::make(
          {c.mesh.vertices, plan.firstPass, plan.laterPass, plan.buffers, {folder.path()}, 100});
      for (std::uint64_t p = 0; p < c.mesh.polygons.size(); ++p) {
        count->addPolygon(c.mesh.polygons[p], p);
      }
      const std::uint64_t passes = count->finishText();
      EXPECT_EQ(passes == 0, plan.inMemory) << passes;
      std::uint64_t counted = 0;
      while (count->countNextPart({})) {
        ++counted;
      }
      EXPECT_LE(counted, passes);
      const EdgeTallies reference = edgeReference(c.mesh);
      EXPECT_EQ(reference.edges, c.edges);
      EXPECT_EQ(reference.openEdges.count + reference.overusedEdges.count +
                    reference.windingConflicts.count,
                c.faults);
      EXPECT_EQ(count->tallies().edges, reference.edges);
      expectSame(count->tallies().openEdges, reference.openEdges, "open edges");
      expectSame(count->tallies().overusedEdges, reference.overusedEdges, "overused edges");
      expectSame(count->tallies().windingConflicts, reference.windingConflicts,
                 "winding conflicts");
      EXPECT_EQ(count->boundaryLoops(), std::optional<std::uint64_t>(c.loops));
    }
  }
}

// Loops are joined only where asked, and not past the vertices the plan holds of them.
TEST(EdgeCount, BoundaryLoopsWithinTheirMemory) {
  const Mesh strip{6, {{0, 1, 4, 3}, {1, 2, 5, 4}}};
  const testing::ScratchFolder folder;
  for (const auto& [most, loops] :
       {std::pair<std::size_t, std::optional<std::uint64_t>>{0, {}}, {5, std::nullopt}, {6, 1}}) {
    const auto count =
        EdgeCount::make({strip.vertices, 1 << 20, 1 << 20, 1 << 16, {folder.path()}, most});
    for (std::uint64_t p = 0; p < strip.polygons.size(); ++p) {
      count->addPolygon(strip.polygons[p], p);
    }
    EXPECT_EQ(count->finishText(), 0u);
    EXPECT_EQ(count->boundaryLoops(), loops) << most;
  }
}

}  // namespace
}  // namespace orbiform::wld

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mesh/vertex.h"
#include "system/spill_file.h"
#include "system/spill_streams.h"

namespace orbiform::formats {

// The vertices at bit-identical positions taken as one: a texture seam or a pole is several
// vertices at one point where each carries a texture point or a normal of its own, and is one
// point of the surface. Each vertex is named by the first at its position, either by that
// vertex's own index or by its place among the vertices that are first at theirs (the mesh
// with the later copies left out).
//
// Within a memory budget: the positions go to disk in parts by their hash, each part small
// enough to be joined in memory; the joins go to disk in parts by index, each turned into a
// stretch of the map from a vertex to its name; the map is held in memory where it fits, else
// on disk and read through a cache.
class PositionJoin {
 public:
  enum class Naming { firstIndex, keptPlace };

  // Parts for `vertices` as far as a file of `size` bytes (when known) can hold them.
  PositionJoin(std::uint64_t vertices, std::optional<std::uint64_t> size, Naming naming,
               std::size_t memoryBudget, std::vector<std::string> folders);

  // Every vertex, in order from 0.
  void add(const Vertex& value);
  // After the last add: the map of the vertices added is made.
  void join();
  std::uint64_t added() const { return m_vertices; }

  // How many vertices stand at the position of an earlier one, once joined.
  std::uint64_t joined() const { return m_joined; }
  // A vertex's name, once joined; a vertex beyond those added names itself.
  std::uint64_t name(std::uint64_t vertex);

 private:
  // Each vertex at the position of an earlier one, into `joins` by its range; the positions
  // given up after.
  void findJoins(SpillStreams& joins);
  // The map from the joins, a range at a time: in memory, or on disk behind a cache.
  void makeMap(SpillStreams& joins, std::uint64_t ranges);
  // The name of a vertex of a range already on disk.
  std::uint64_t cached(std::uint64_t vertex);

  std::uint64_t m_vertices = 0;
  Naming m_naming;
  std::size_t m_budget;
  std::vector<std::string> m_folders;
  std::uint64_t m_rangeSize = 1;  // map entries a part by index holds
  std::optional<SpillStreams> m_positions;
  std::uint64_t m_joined = 0;
  // The map: whole in memory, or on disk with a cache of blocks.
  std::vector<std::uint64_t> m_map;
  std::optional<SpillFile> m_mapFile;
  std::vector<std::uint64_t> m_cache;
  std::vector<std::uint64_t> m_cacheTags;
};

}  // namespace orbiform::formats

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/mesh_writer.h"
#include "system/spill_file.h"
#include "wld/check/spill_streams.h"

namespace orbiform::wld {

// Passes a mesh on to `out` with the vertices at bit-identical positions taken as one: each
// polygon's corner is named by the first vertex at its position, the vertices themselves pass
// unchanged. A texture seam or a pole is several vertices at one point where each vertex
// carries a texture point or a normal of its own; judged by position, the mesh is closed.
//
// Within a memory budget: the positions go to disk in parts by their hash, each part small
// enough to be joined in memory; the joins go to disk in parts by index, each turned into a
// stretch of the map from a vertex to the one it is joined to; the map is held in memory where
// it fits, else on disk and read through a cache.
class PositionJoin final : public formats::MeshWriter {
 public:
  PositionJoin(formats::MeshWriter& out, std::size_t memoryBudget,
               std::vector<std::string> folders);
  ~PositionJoin() override;

  formats::WriterNeeds needs() const override;
  void begin(const formats::MeshSummary& summary, const formats::VertexLookup& lookup) override;
  void vertex(const formats::MeshVertex& vertex) override;
  void polygon(std::span<const std::uint64_t> corners) override;
  void finish(const formats::MeshSummary& summary) override;

  // Before begin: every corner as it stands, nothing joined.
  void passThrough() { m_active = false; }
  // How many vertices were joined to an earlier one, once the first polygon or the end came.
  std::uint64_t joined() const { return m_joined; }

 private:
  void join();
  // Each vertex at the position of an earlier one, into `joins` by its range; the positions
  // given up after.
  void findJoins(SpillStreams& joins);
  // The map from the joins, a range at a time: in memory, or on disk behind a cache.
  void makeMap(SpillStreams& joins, std::uint64_t ranges);
  std::uint64_t mapped(std::uint64_t vertex);

  formats::MeshWriter& m_out;
  std::size_t m_budget;
  std::vector<std::string> m_folders;
  bool m_active = true;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_rangeSize = 1;  // map entries a part by index holds
  std::optional<SpillStreams> m_positions;
  bool m_done = false;
  std::uint64_t m_joined = 0;
  // The map: whole in memory, or on disk with a cache of blocks.
  std::vector<std::uint64_t> m_map;
  std::optional<SpillFile> m_mapFile;
  std::vector<std::uint64_t> m_cache;
  std::vector<std::uint64_t> m_cacheTags;
  std::vector<std::uint64_t> m_corners;
};

}  // namespace orbiform::wld

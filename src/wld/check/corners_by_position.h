#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/mesh_writer.h"
#include "formats/position_join.h"

namespace orbiform::wld {

// Passes a mesh on to `out` with the vertices at bit-identical positions taken as one: each
// polygon's corner is named by the first vertex at its position, the vertices themselves pass
// unchanged, so that a mesh whose seams and poles stand as several vertices is judged by
// position. Within a memory budget, setting aside on disk what does not fit.
class CornersByPosition final : public formats::MeshWriter {
 public:
  CornersByPosition(formats::MeshWriter& out, std::size_t memoryBudget,
                    std::vector<std::string> folders);

  formats::WriterNeeds needs() const override;
  void begin(const formats::MeshSummary& summary, const formats::VertexLookup& lookup) override;
  void vertex(const formats::MeshVertex& vertex) override;
  void polygon(std::span<const std::uint64_t> corners) override;
  void finish(const formats::MeshSummary& summary) override;

  // Before begin: every corner as it stands, nothing joined.
  void passThrough() { m_active = false; }
  // How many vertices were joined to an earlier one, once the first polygon or the end came.
  std::uint64_t joined() const { return m_join ? m_join->joined() : 0; }

 private:
  void joinOnce();

  formats::MeshWriter& m_out;
  std::size_t m_budget;
  std::vector<std::string> m_folders;
  bool m_active = true;
  bool m_joined = false;
  std::optional<formats::PositionJoin> m_join;
  std::vector<std::uint64_t> m_corners;
};

}  // namespace orbiform::wld

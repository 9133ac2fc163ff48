/*
 * Hands each vertex's value to a position join while passing the vertex on, then renames polygon
 * corners by that join for the writer behind. The join runs once, at the first polygon or at
 * finish, so every vertex has to arrive before the first polygon. After passThrough() no join is
 * made and calls are only forwarded.
 */
#include "wld/check/corners_by_position.h"

#include <utility>

namespace orbiform::wld {

CornersByPosition::CornersByPosition(formats::MeshWriter& out, std::size_t memoryBudget,
                                     std::vector<std::string> folders)
    : m_out(out), m_budget(memoryBudget), m_folders(std::move(folders)) {}

formats::WriterNeeds CornersByPosition::needs() const {
  // The join takes vertex.value, so values are asked for whatever the writer behind needs.
  formats::WriterNeeds needs = m_out.needs();
  needs.vertexParts = formats::WriterNeeds::VertexParts::values;
  return needs;
}

void CornersByPosition::begin(const formats::MeshSummary& summary,
                              const formats::VertexLookup& lookup) {
  m_out.begin(summary, lookup);
  if (m_active) {
    m_join.emplace(summary.vertices, std::nullopt, formats::PositionJoin::Naming::firstIndex,
                   m_budget, m_folders);
  }
}

void CornersByPosition::vertex(const formats::MeshVertex& vertex) {
  if (m_active) {
    m_join->add(vertex.value);
  }
  m_out.vertex(vertex);
}

void CornersByPosition::polygon(std::span<const std::uint64_t> corners) {
  if (!m_active) {
    m_out.polygon(corners);
    return;
  }
  joinOnce();
  m_corners.resize(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // A corner beyond the vertices names itself: the check counts it as an index error.
    m_corners[i] = m_join->name(corners[i]);
  }
  m_out.polygon(m_corners);
}

void CornersByPosition::finish(const formats::MeshSummary& summary) {
  // A mesh without polygons is joined here, so that joined() holds for it too.
  if (m_active) {
    joinOnce();
  }
  m_out.finish(summary);
}

void CornersByPosition::joinOnce() {
  if (!m_joined) {
    m_joined = true;
    m_join->join();
  }
}

}  // namespace orbiform::wld

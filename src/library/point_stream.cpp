#include "library/point_stream.h"

namespace orbiform::library {

formats::WriterNeeds PointStream::needs() const {
  formats::WriterNeeds needs;
  needs.vertexParts = formats::WriterNeeds::VertexParts::values;
  if (m_options.normals) {
    needs.held = formats::WriterNeeds::Held::positionsAndNormals;
  }
  return needs;
}

void PointStream::begin(const formats::MeshSummary&, const formats::VertexLookup& lookup) {
  m_lookup = &lookup;
}

void PointStream::vertex(const formats::MeshVertex& vertex) {
  StreamVertex out;
  out.index = vertex.index;
  out.position = {vertex.value.x, vertex.value.y, vertex.value.z};
  formats::orient(out.position.data(), m_options.up);
  if (m_options.normals) {
    const std::array<float, 3> normal = m_lookup->normal(vertex.index);
    out.normal = {normal[0], normal[1], normal[2]};
    formats::orient(out.normal.data(), m_options.up);
  }
  if (m_options.uv) {
    const std::array<float, 2> point = m_lookup->texture(vertex.index);
    out.uv = {point[0], point[1]};
  }
  m_sink.vertex(out);
}

void PointStream::polygon(std::span<const std::uint64_t> corners) {
  m_sink.polygon(corners);
}

void PointStream::finish(const formats::MeshSummary&) {}

}  // namespace orbiform::library

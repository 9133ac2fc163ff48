/*
 * Passes a sphere's vertices and polygons to the caller's sink one at a time, holding nothing back
 * for finish.
 */
#include "library/point_stream.h"

#include "run/mesh_arrays.h"

namespace orbiform::library {

formats::WriterNeeds PointStream::needs() const {
  return valueNeeds(m_options);
}

void PointStream::begin(const formats::MeshSummary&, const formats::VertexLookup& lookup) {
  // Only the address is kept, so begin must precede vertex and the lookup must outlive the last
  // one.
  m_lookup = &lookup;
}

void PointStream::vertex(const formats::MeshVertex& vertex) {
  const VertexValues values = vertexValuesOf(vertex, *m_lookup, m_options);
  StreamVertex out;
  out.index = vertex.index;
  out.position = values.position;
  out.normal = values.normal;
  out.uv = values.uv;
  m_sink.vertex(out);
}

void PointStream::polygon(std::span<const std::uint64_t> corners) {
  m_sink.polygon(corners);
}

void PointStream::finish(const formats::MeshSummary&) {}

}  // namespace orbiform::library

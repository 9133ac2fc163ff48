#pragma once

#include <span>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "formats/up_axis.h"
#include "orbiform/orbiform.h"

namespace orbiform::library {

// A mesh writer that hands each vertex and polygon to the caller's sink instead of a file:
// the values a binary PLY of the same options holds, in its order.
class PointStream final : public formats::MeshWriter {
 public:
  PointStream(MeshSink& sink, const formats::WriterOptions& options)
      : m_sink(sink), m_options(options) {}

  formats::WriterNeeds needs() const override;
  void begin(const formats::MeshSummary& summary, const formats::VertexLookup& lookup) override;
  void vertex(const formats::MeshVertex& vertex) override;
  void polygon(std::span<const std::uint64_t> corners) override;
  void finish(const formats::MeshSummary& summary) override;

 private:
  MeshSink& m_sink;
  formats::WriterOptions m_options;
  const formats::VertexLookup* m_lookup = nullptr;
};

}  // namespace orbiform::library

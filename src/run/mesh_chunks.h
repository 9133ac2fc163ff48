#pragma once

#include <cstdint>
#include <memory>

#include "formats/format_table.h"
#include "formats/mesh_summary.h"
#include "mesh/sphere_settings.h"
#include "mesh/texture_grid.h"
#include "run/line_chunks.h"
#include "run/sphere_mesh.h"
#include "system/byte_sink.h"

namespace orbiform {

// A text format's lines of the sphere for LineChunks, made by its row's line maker: the very
// bytes its writer makes from the passes. The header opens the vertex pass; texture points
// that stand apart from the vertices open the polygon pass as its lead lines. Where the
// texture points are the vertices, the vertex pass's lines are the file's vertices, a point's
// copies (a pole's, once a cell) split between chunks as any lines are.
class MeshFileChunks final : public ChunkedFile {
 public:
  // summary: sphereSummary's, whole; the row must make lines ahead for the options
  // (formats::linesMadeAhead).
  MeshFileChunks(const SphereSettings& settings, const formats::FormatRow& row,
                 const formats::WriterOptions& options, const formats::MeshSummary& summary,
                 ByteSink& sink);
  ~MeshFileChunks() override;

  std::unique_ptr<ChunkLineMaker> maker() const override;
  std::uint64_t vertexLines() const override { return m_vertexLines; }
  std::uint64_t polygonPassLines() const override { return m_leadLines + m_polygonLines; }
  std::uint64_t leadLines() const override { return m_leadLines; }
  std::uint64_t pointsWithin(std::uint64_t lines) const override;
  std::size_t longestLine() const override;
  LinesPerChunk linesPerChunk(std::size_t chunkBytes, std::uint64_t lines) const override;
  bool writesInPlace() const override { return m_sink.writesInPlace(); }
  void write(std::span<const char> bytes) override;
  void writeLines(ChunkPass pass, std::uint64_t first, std::uint64_t end) override;
  // After the last chunk is in the sink: what follows the lines.
  void finish();

  struct Shape {
    SphereSettings settings;
    const formats::FormatRow* row;
    formats::WriterOptions options;
    Texturing texturing;
    formats::MeshLines::Shape lines;
    std::string header;
    std::size_t longestVertexLine;
    std::size_t longestPolygonLine;
    formats::MeshSummary summary;
  };

 private:
  Shape m_shape;
  ByteSink& m_sink;
  TextureGrid m_grid;
  std::uint64_t m_passLines;
  std::uint64_t m_vertexLines;
  std::uint64_t m_leadLines = 0;
  std::uint64_t m_polygonLines;
  std::uint64_t m_fileVertices;
  // The writing thread's maker of the lines a chunk could not hold, and its buffer.
  std::unique_ptr<ChunkLineMaker> m_restMaker;
  std::unique_ptr<char[]> m_restBytes;
};

}  // namespace orbiform

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frontends/progress_line.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/polygon_kind.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"

namespace orbiform {

// "Vertices 1200 of 3998002, polygons 0 of 4000000 (0%)": the lines written so far of each
// pass, and of both together in per cent.
std::string progressText(std::uint64_t vertices, const WholeCount& vertexTotal,
                         std::uint64_t polygons, const WholeCount& polygonTotal);

// Counts the lines of both passes on their way to the writer. Only every few thousand lines
// does it ask whether the progress line is due, so a line costs a count and a test.
template <typename Writer>
class ProgressCountingWriter {
 public:
  static constexpr std::uint32_t linesPerCheck = 4096;

  ProgressCountingWriter(Writer& writer, ProgressLine& line, const SphereSettings& settings)
      : m_writer(writer),
        m_line(line),
        m_vertexTotal(vertexCount(settings)),
        m_polygonTotal(polygonTotal(settings)) {}

  void writeCountLine(const WholeCount& count) { m_writer.writeCountLine(count); }
  void writeVertexLine(const Vertex& vertex) {
    m_writer.writeVertexLine(vertex);
    ++m_vertices;
    countLine();
  }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    ++m_polygons;
    countLine();
  }

 private:
  void countLine() {
    if (--m_untilCheck == 0) {
      m_untilCheck = linesPerCheck;
      if (m_line.due()) {
        m_line.show(progressText(m_vertices, m_vertexTotal, m_polygons, m_polygonTotal));
      }
    }
  }

  Writer& m_writer;
  ProgressLine& m_line;
  WholeCount m_vertexTotal;
  WholeCount m_polygonTotal;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_polygons = 0;
  std::uint32_t m_untilCheck = linesPerCheck;
};

}  // namespace orbiform

#pragma once

#include <cstdint>
#include <span>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"
#include "screen/presenter.h"
#include "screen/screen.h"

namespace orbiform {

// The polygon pass shows nothing, but a window must still answer its user meanwhile (a close
// or Ctrl-C ends the run there too): every so many polygons its front end gets a word in.
template <typename Writer>
class ResponsiveWriter {
 public:
  static constexpr std::uint32_t polygonsPerCall = 1u << 14;

  ResponsiveWriter(Writer& writer, Presenter& presenter, const Screen& screen)
      : m_writer(writer), m_presenter(presenter), m_screen(screen) {}

  void writeCountLine(const WholeCount& count) { m_writer.writeCountLine(count); }
  void writeVertexLine(const Vertex& vertex) { m_writer.writeVertexLine(vertex); }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    if (++m_sinceCall == polygonsPerCall) {
      m_sinceCall = 0;
      m_presenter.keepResponsive(m_screen);
    }
  }

 private:
  Writer& m_writer;
  Presenter& m_presenter;
  const Screen& m_screen;
  std::uint32_t m_sinceCall = 0;
};

}  // namespace orbiform

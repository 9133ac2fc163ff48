#pragma once

#include <cstdint>
#include <string>

#include "maths/rounding.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "screen/presenter.h"
#include "screen/screen.h"
#include "worldfile/number_text.h"
#include "worldfile/totals_line.h"

namespace orbiform::testing {

// The preview written the plain way: both texts formatted and drawn at every point. It is
// what the real preview's screen must match pixel for pixel, at every frame and at the end.
class ReferencePreview {
 public:
  ReferencePreview(Screen& screen, const SphereSettings& settings, std::uint8_t colour,
                   Presenter* presenter = nullptr)
      : m_screen(screen),
        m_precision(static_cast<double>(settings.precision)),
        m_colour(colour),
        m_presenter(presenter),
        m_polygonTotal(polygonTotal(settings)) {}

  // The status line, the totals line once the count is 0 or more, the point: drawn at once.
  void showPoint(const Vertex& vertex, SignedIndex runningVertexCount) {
    showVertexStatus(vertex);
    if (runningVertexCount >= 0) {
      showTotals(runningVertexCount, m_polygonTotal);
    }
    plotVertex(vertex);
  }

  void drawViewFrames() {
    m_screen.drawRectangle(32, 112, 288, 368, 9);
    m_screen.drawRectangle(352, 112, 608, 368, 9);
  }

  void showVertexStatus(const Vertex& vertex) {
    std::string text = "    Vertex:  X " + formatPlainNumber(vertex.x) + "  Y " +
                       formatPlainNumber(vertex.y) + "  Z " + formatPlainNumber(vertex.z);
    text.resize(79, ' ');
    m_screen.placeCursor(49, 1);
    m_screen.write(text, LineEnd::end);
  }

  void showTotals(SignedIndex runningVertexCount, const WholeCount& polygonTotal) {
    m_screen.placeCursor(51, 1);
    m_screen.write(
        formatTotalsLine(WholeCount(static_cast<Index>(runningVertexCount)), polygonTotal),
        LineEnd::end);
  }

  void plotVertex(const Vertex& vertex) {
    const auto position = [this](double coordinate, double centre) {
      return nearestFloat(coordinate / m_precision * 100.0 + centre);
    };
    m_screen.setPixel(position(vertex.x, 160), position(vertex.y, 240), m_colour);
    m_screen.setPixel(position(vertex.y, 480), position(vertex.z, 240), m_colour);
    if (m_presenter != nullptr && m_presenter->frameDue()) {
      m_presenter->present(m_screen);
    }
  }

 private:
  Screen& m_screen;
  double m_precision;
  std::uint8_t m_colour;
  Presenter* m_presenter;
  WholeCount m_polygonTotal;
};

}  // namespace orbiform::testing

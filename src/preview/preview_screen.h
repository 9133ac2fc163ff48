#pragma once

#include <cmath>
#include <cstdint>

#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/whole_count.h"
#include "platform/numbers.h"
#include "platform/presenter.h"

namespace orbiform {

class Screen;

// The preview's side of the display: two framed views that each vertex of the pass lands
// in, a status line with the current vertex and the running totals line.
//
// The two lines are rewritten at every point, but nobody can see them between frames, so
// they are only kept (the last vertex, the last count) and drawn when someone can: when a
// frame is shown, when the pass ends, or when a point lands where they stand. The screen is
// then exactly what drawing them at every point would have left.
class PreviewScreen {
 public:
  static constexpr int statusRow = 49;
  static constexpr int totalsRow = 51;
  static constexpr int statusLength = 79;
  static constexpr std::uint8_t frameColour = 9;

  // presenter, when given, is asked once a point whether to show a frame; it must outlive
  // the preview.
  PreviewScreen(Screen& screen, const SphereSettings& settings, Presenter* presenter = nullptr);

  void drawViewFrames();
  // random yields numbers r with 0 <= r < 1 through next().
  template <typename Random>
  void choosePreviewColour(Random& random) {
    m_previewColour = static_cast<std::uint8_t>(wholePart(16.0 * random.next()));
  }

  void showVertexStatus(const Vertex& vertex) {
    m_statusVertex = vertex;
    m_statusPending = true;
  }
  void showTotals(SignedIndex runningVertexCount, const WholeCount& polygonTotal) {
    m_runningVertexCount = runningVertexCount;
    m_polygonTotal = polygonTotal;
    m_totalsPending = true;
  }
  // The left view's point, then the right view's, each to the nearest pixel.
  void plotVertex(const Vertex& vertex) {
    plot(position(vertex.x, 160.0), position(vertex.y, 240.0));
    plot(position(vertex.y, 480.0), position(vertex.z, 240.0));
    if (m_presenter != nullptr && m_presenter->frameDue()) {
      showFrame();
    }
  }
  // After the pass: both lines are drawn, and told to text front ends once.
  void finishPass();

  std::uint8_t previewColour() const { return m_previewColour; }

 private:
  // The pixel rows of text rows 49 to 53: the status line, and every cell that a totals line
  // could cover (fields wider than ten digits make it run on past column 80). A point there
  // has the pending lines drawn first, as they would have been before it.
  static constexpr double firstTextPixelRow = 384.0;
  static constexpr double lastTextPixelRow = 423.0;

  // Divided by precision, times 100, plus the centre, in that order, then a 32-bit float.
  float position(double coordinate, double centre) const {
    return nearestFloat(coordinate / m_precision * 100.0 + centre);
  }
  void plot(float x, float y) {
    const double row = std::floor(static_cast<double>(y) + 0.5);  // as the screen rounds
    if (row >= firstTextPixelRow && row <= lastTextPixelRow) {
      drawPendingLines();
    }
    setPixel(x, y);
  }
  void setPixel(float x, float y);
  void drawPendingLines();
  void showFrame();

  Screen& m_screen;
  Presenter* m_presenter;
  double m_precision;
  std::uint8_t m_previewColour = 0;
  bool m_statusPending = false;
  bool m_totalsPending = false;
  bool m_totalsShown = false;
  Vertex m_statusVertex{};
  SignedIndex m_runningVertexCount = 0;
  WholeCount m_polygonTotal;
};

}  // namespace orbiform

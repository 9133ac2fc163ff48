#pragma once

#include <cstdint>

#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/whole_count.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/presenter.h"
#include "platform/screen.h"

namespace orbiform {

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
  // The left view's point, then the right view's, each to the nearest pixel. Each position is
  // the coordinate divided by precision, times 100, plus the centre, in that order, then a
  // 32-bit float; all four are formed before a pixel is set, so that no store to the canvas
  // makes them be read and divided again.
  void plotVertex(const Vertex& vertex) {
    const double precision = m_precision;
    const double x = vertex.x / precision * 100.0;
    const double y = vertex.y / precision * 100.0;
    const double z = vertex.z / precision * 100.0;
    const float leftX = nearestFloat(x + 160.0);
    const float leftY = nearestFloat(y + 240.0);
    const float rightX = nearestFloat(y + 480.0);
    const float rightY = nearestFloat(z + 240.0);
    plot(leftX, leftY);
    plot(rightX, rightY);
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
  static constexpr int firstTextPixelRow = 384;
  static constexpr int lastTextPixelRow = 423;

  void plot(float x, float y) {
    // To the nearest pixel, with the screen's own arithmetic: a float widened, plus 0.5,
    // taken downwards (here by truncation, as only positions from 0 up are kept).
    const double column = static_cast<double>(x) + 0.5;
    const double row = static_cast<double>(y) + 0.5;
    if (!(column >= 0.0 && column < Canvas::width && row >= 0.0 && row < Canvas::height)) {
      return;
    }
    const int pixelRow = static_cast<int>(row);
    if (pixelRow >= firstTextPixelRow && pixelRow <= lastTextPixelRow) {
      drawPendingLines();
    }
    m_screen.setCanvasPixel(static_cast<int>(column), pixelRow, m_previewColour);
  }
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

#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "maths/rounding.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "screen/canvas.h"
#include "screen/presenter.h"
#include "screen/screen.h"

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
  // The frames of the view along Z (left) and the view along X (right).
  static constexpr CanvasRect leftFrame{32, 112, 288, 368};
  static constexpr CanvasRect rightFrame{352, 112, 608, 368};

  // presenter, when given, is asked once a point whether to show a frame; it must outlive
  // the preview. Where nothing shows the canvas (canvasShown false), the points are not
  // drawn: the frames and every text still are, so what a text front end sees is the same.
  PreviewScreen(Screen& screen, const SphereSettings& settings, Presenter* presenter = nullptr,
                bool canvasShown = true);

  void drawViewFrames();
  // random yields numbers r with 0 <= r < 1 through next().
  template <typename Random>
  void choosePreviewColour(Random& random) {
    m_previewColour = static_cast<std::uint8_t>(wholePart(16.0 * random.next()));
  }

  // One point of the vertex pass, with the running vertex count after it: the status line,
  // the totals line once the count is 0 or more, then the point in each view.
  void showPoint(const Vertex& vertex, SignedIndex runningVertexCount) {
    showVertexStatus(vertex);
    // The polygon total is the run's, set once: only the count is kept at every point.
    if (runningVertexCount >= 0) {
      m_runningVertexCount = runningVertexCount;
      m_totalsPending = true;
    }
    if (m_canvasShown) {
      plotVertex(vertex);
    } else {
      afterPoint();
    }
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
    if (m_wholeSpots) {
      // Whole coordinates near the centre: their pixels were worked out beforehand.
      const std::size_t x = wholeSlot(vertex.x);
      const std::size_t y = wholeSlot(vertex.y);
      const std::size_t z = wholeSlot(vertex.z);
      if ((x | y | z) < wholeSlots) {
        plot(m_wholeSpots->leftColumn[x], m_wholeSpots->leftRow[y], leftFrame);
        plot(m_wholeSpots->rightColumn[y], m_wholeSpots->rightRow[z], rightFrame);
        afterPoint();
        return;
      }
    }
    const double y = scaled(vertex.y);
    plot(pixelAlong(scaled(vertex.x), 160.0, Canvas::width), pixelAlong(y, 240.0, Canvas::height),
         leftFrame);
    // z is the same for every point of a ring.
    if (vertex.z != m_lastZ) {
      m_lastZ = vertex.z;
      m_lastRightRow = pixelAlong(scaled(vertex.z), 240.0, Canvas::height);
    }
    plot(pixelAlong(y, 480.0, Canvas::width), m_lastRightRow, rightFrame);
    afterPoint();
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

  // Divided by precision (the shape's largest extent, where it is scaled or centred), then
  // times 100, in that order.
  double scaled(double coordinate) const { return coordinate / m_precision * 100.0; }

  // The pixel that a scaled coordinate lands on along one axis, or -1 off the canvas: plus the
  // view's centre, a 32-bit float, then the screen's own rounding.
  static int pixelAlong(double scaledCoordinate, double centre, int extent) {
    return orbiform::pixelAlong(nearestFloat(scaledCoordinate + centre), extent);
  }

  // A shape's point outside its view's frame is not drawn (the whole sphere's, as ever, only
  // off the canvas).
  void plot(int column, int row, const CanvasRect& frame) {
    if (column < 0 || row < 0) {
      return;
    }
    if (m_withinFrames && (column <= frame.left || column >= frame.right || row <= frame.top ||
                           row >= frame.bottom)) {
      return;
    }
    if (row >= firstTextPixelRow && row <= lastTextPixelRow) {
      drawPendingLines();
    }
    // Most points land on pixels that already have their colour; looking first keeps the
    // store, which would wait on the cache, out of the way of the file's own writes.
    if (m_screen.canvas().at(column, row) != m_previewColour) {
      m_screen.setCanvasPixel(column, row, m_previewColour);
    }
  }

  void afterPoint() {
    if (m_presenter != nullptr && m_presenter->frameDue()) {
      showFrame();
    }
  }

  // Whole coordinates from -wholeReach to +wholeReach, the table's slots.
  static constexpr int wholeReach = 1024;
  static constexpr std::size_t wholeSlots = 2 * wholeReach + 1;
  static std::size_t wholeSlot(double coordinate) {
    const double slot = coordinate + wholeReach;
    // Anything outside the table (or not a number) gets a slot past its end.
    return slot >= 0.0 && slot < static_cast<double>(wholeSlots) ? static_cast<std::size_t>(slot)
                                                                 : wholeSlots;
  }
  struct WholeSpots {
    std::array<std::int16_t, wholeSlots> leftColumn;
    std::array<std::int16_t, wholeSlots> leftRow;
    std::array<std::int16_t, wholeSlots> rightColumn;
    std::array<std::int16_t, wholeSlots> rightRow;
  };

  void drawPendingLines();
  void showFrame();

  Screen& m_screen;
  Presenter* m_presenter;
  double m_precision;
  WholeCount m_polygonTotal;  // the run's, unless a caller of showTotals gives another
  std::unique_ptr<WholeSpots> m_wholeSpots;  // output type 1 only
  double m_lastZ = std::nan("");
  int m_lastRightRow = -1;
  std::uint8_t m_previewColour = 0;
  bool m_canvasShown;
  bool m_withinFrames;
  bool m_statusPending = false;
  bool m_totalsPending = false;
  bool m_totalsShown = false;
  Vertex m_statusVertex{};
  SignedIndex m_runningVertexCount = 0;
};

}  // namespace orbiform

/*
 * Draws the preview's two status rows late: a point only marks its vertex and count as pending,
 * and the lines are formatted and written when a frame is shown, when a point lands on their rows
 * or when the pass ends. The pending flags, shared with the inline point code in the header, are
 * cleared by the drawing, so a line is not formatted twice for one point. The constructor also
 * tabulates pixels for whole coordinates, which plotVertex then uses in place of a division.
 */
#include "preview/preview_screen.h"

#include <string>

#include "mesh/vertex_rings.h"
#include "screen/screen.h"
#include "worldfile/number_text.h"
#include "worldfile/totals_line.h"

namespace orbiform {

PreviewScreen::PreviewScreen(Screen& screen, const SphereSettings& settings, Presenter* presenter,
                             bool canvasShown)
    : m_screen(screen),
      m_presenter(presenter),
      m_precision(largestExtent(settings)),
      m_polygonTotal(polygonTotal(settings)),
      m_canvasShown(canvasShown),
      m_withinFrames(
          settings.shape != ShapeSettings{} &&
          !(settings.shape.wholeZone() && settings.shape.wholeTurn() && !settings.shape.placed())) {
  if (settings.outputType == 1.0f && canvasShown) {
    m_wholeSpots = std::make_unique<WholeSpots>();
    for (std::size_t slot = 0; slot < wholeSlots; ++slot) {
      // Slot 0 stands for coordinate -1024 and slot 1024 for 0, the reverse of wholeSlot. The sums
      // are those of plotVertex's long way, so both ways reach the same pixel; -1 marks a place
      // off the canvas, which plot skips.
      const double coordinate = scaled(static_cast<double>(slot) - wholeReach);
      m_wholeSpots->leftColumn[slot] =
          static_cast<std::int16_t>(pixelAlong(coordinate, 160.0, Canvas::width));
      m_wholeSpots->leftRow[slot] =
          static_cast<std::int16_t>(pixelAlong(coordinate, 240.0, Canvas::height));
      m_wholeSpots->rightColumn[slot] =
          static_cast<std::int16_t>(pixelAlong(coordinate, 480.0, Canvas::width));
      m_wholeSpots->rightRow[slot] =
          static_cast<std::int16_t>(pixelAlong(coordinate, 240.0, Canvas::height));
    }
  }
}

void PreviewScreen::drawViewFrames() {
  for (const CanvasRect& frame : {leftFrame, rightFrame}) {
    m_screen.drawRectangle(static_cast<float>(frame.left), static_cast<float>(frame.top),
                           static_cast<float>(frame.right), static_cast<float>(frame.bottom),
                           frameColour);
  }
}

// The status line first, then the totals line, as the pass calls them.
void PreviewScreen::drawPendingLines() {
  if (m_statusPending) {
    m_statusPending = false;
    std::string text = "    Vertex:  X " + formatPlainNumber(m_statusVertex.x) + "  Y " +
                       formatPlainNumber(m_statusVertex.y) + "  Z " +
                       formatPlainNumber(m_statusVertex.z);
    // Padded or cut to 79 characters, so that a short line wipes what a longer one left behind.
    text.resize(statusLength, ' ');
    m_screen.placeCursor(statusRow, 1);
    m_screen.write(text, LineEnd::end);
  }
  if (m_totalsPending) {
    m_totalsPending = false;
    m_totalsShown = true;
    m_screen.placeCursor(totalsRow, 1);
    m_screen.write(
        formatTotalsLine(WholeCount(static_cast<Index>(m_runningVertexCount)), m_polygonTotal),
        LineEnd::end);
  }
}

// Needs a presenter: afterPoint checks for one before it calls this.
void PreviewScreen::showFrame() {
  drawPendingLines();
  m_presenter->present(m_screen);
}

// The totals row is published only if it was ever drawn: a pass whose count stayed below 0 leaves
// it out.
void PreviewScreen::finishPass() {
  drawPendingLines();
  m_screen.publishRow(statusRow);
  if (m_totalsShown) {
    m_screen.publishRow(totalsRow);
  }
}

}  // namespace orbiform

#include "preview/preview_screen.h"

#include <string>

#include "platform/numbers.h"
#include "platform/random_source.h"
#include "platform/screen.h"
#include "worldfile/number_text.h"
#include "worldfile/totals_line.h"

namespace orbiform {

PreviewScreen::PreviewScreen(Screen& screen, const SphereSettings& settings)
    : m_screen(screen), m_precision(static_cast<double>(settings.precision)) {}

void PreviewScreen::drawViewFrames() {
  m_screen.drawRectangle(32, 112, 288, 368, frameColour);
  m_screen.drawRectangle(352, 112, 608, 368, frameColour);
}

void PreviewScreen::choosePreviewColour(RandomSource& random) {
  m_previewColour = static_cast<std::uint8_t>(wholePart(16.0 * random.next()));
}

void PreviewScreen::showVertexStatus(const Vertex& vertex) {
  std::string text = "    Vertex:  X " + formatPlainNumber(vertex.x) + "  Y " +
                     formatPlainNumber(vertex.y) + "  Z " + formatPlainNumber(vertex.z);
  text.resize(statusLength, ' ');
  m_screen.placeCursor(statusRow, 1);
  m_screen.write(text, LineEnd::end);
}

void PreviewScreen::showTotals(SignedIndex runningVertexCount, const WholeCount& polygonTotal) {
  m_screen.placeCursor(totalsRow, 1);
  m_screen.write(formatTotalsLine(WholeCount(static_cast<Index>(runningVertexCount)), polygonTotal),
                 LineEnd::end);
  m_totalsShown = true;
}

void PreviewScreen::plotVertex(const Vertex& vertex) {
  const auto position = [this](double coordinate, double centre) {
    return nearestFloat(coordinate / m_precision * 100.0 + centre);
  };
  m_screen.setPixel(position(vertex.x, 160), position(vertex.y, 240), m_previewColour);
  m_screen.setPixel(position(vertex.y, 480), position(vertex.z, 240), m_previewColour);
}

void PreviewScreen::finishPass() {
  m_screen.publishRow(statusRow);
  if (m_totalsShown) {
    m_screen.publishRow(totalsRow);
  }
}

}  // namespace orbiform

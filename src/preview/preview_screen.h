#pragma once

#include <cstdint>

#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/whole_count.h"

namespace orbiform {

class Screen;
class RandomSource;

// The preview's side of the display: two framed views that each vertex of the pass lands
// in, a status line with the current vertex and the running totals line.
class PreviewScreen {
 public:
  static constexpr int statusRow = 49;
  static constexpr int totalsRow = 51;
  static constexpr int statusLength = 79;
  static constexpr std::uint8_t frameColour = 9;

  PreviewScreen(Screen& screen, const SphereSettings& settings);

  void drawViewFrames();
  void choosePreviewColour(RandomSource& random);
  void showVertexStatus(const Vertex& vertex);
  void showTotals(SignedIndex runningVertexCount, const WholeCount& polygonTotal);
  void plotVertex(const Vertex& vertex);
  // After the pass: the status and totals rows are told to text front ends once.
  void finishPass();

  std::uint8_t previewColour() const { return m_previewColour; }

 private:
  Screen& m_screen;
  double m_precision;
  std::uint8_t m_previewColour = 0;
  bool m_totalsShown = false;
};

}  // namespace orbiform

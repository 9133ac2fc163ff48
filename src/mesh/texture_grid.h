#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "maths/whole_count.h"
#include "mesh/polygon_faces.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

// Texture coordinates of the latitude-longitude grid, for an equirectangular image with north
// at its top and longitude growing eastwards to the right, unmirrored seen from outside.
//
// The meridians run clockwise seen from the north, that is westwards, so u falls as the
// meridian number grows: meridian m (0 ... n - 1, the pass's j = m + 1) has u = 1 - (m + 1)/n,
// and the last meridian, at u = 0, is repeated at u = 1 for the cells that close the ring.
// Each cell (one polygon of a band or a cap, numbered by its step 0 ... n - 1) spans 1/n in u.
//
// The textured vertices, one per (position, u, v) pair, numbered:
//   0 ... n - 1                  the south pole, once for each cell of its cap, u at the cell's
//                                middle;
//   then each ring r = 1 ... L - 1, columns 0 ... n: meridian k for k < n, the repeat at n;
//   then the north pole as the south one.
// Every polygon's textured corners are in the order of its position corners (polygon_faces.h).

// 2n + (L - 1)(n + 1).
inline WholeCount texturedVertexCount(Index n, Index lines) {
  return WholeCount(2 * n) + WholeCount(lines - 1) * WholeCount(n + 1);
}

// u of column k (0 ... n) of a ring.
inline double columnU(Index k, Index n) {
  return k == n ? 1.0 : 1.0 - static_cast<double>(k + 1) / static_cast<double>(n);
}

// The ring's columns that cell `step` joins, in the direction of the pass: its first meridian,
// or the repeat for the cell that closes the ring, then the next.
struct CellColumns {
  Index first;
  Index next;
};
constexpr CellColumns cellColumns(Index step, Index n) {
  return step + 1 == n ? CellColumns{n, 0} : CellColumns{step, step + 1};
}

// u of a pole's textured vertex for cell `step`: the middle of the cell.
inline double poleU(Index step, Index n) {
  return columnU(cellColumns(step, n).first, n) - 0.5 / static_cast<double>(n);
}

// v of ring r (0 the south pole ... L the north pole), 1 at the north pole as OBJ and PLY
// have it; the image-row form, 0 at the north pole, as glTF has it.
inline double northUpV(Index ring, Index lines) {
  return static_cast<double>(ring) / static_cast<double>(lines);
}
inline double northDownV(Index ring, Index lines) {
  return static_cast<double>(lines - ring) / static_cast<double>(lines);
}

// The textured vertex of column k of ring r (1 ... L - 1), and of a pole's cell.
constexpr Index texturedRingVertex(Index ring, Index k, Index n) {
  return n + (ring - 1) * (n + 1) + k;
}
constexpr Index texturedNorthPole(Index step, Index n, Index lines) {
  return n + (lines - 1) * (n + 1) + step;
}

// The world file's vertex (0 the south pole, 1 + (r - 1)n + m meridian m of ring r, then the
// north pole) that a textured vertex stands at.
constexpr Index positionOfTextured(Index textured, Index n, Index lines) {
  if (textured < n) {
    return 0;
  }
  const Index inRings = textured - n;
  if (inRings >= (lines - 1) * (n + 1)) {
    return (lines - 1) * n + 1;
  }
  const Index ring = inRings / (n + 1);
  const Index k = inRings % (n + 1);
  return 1 + ring * n + (k == n ? n - 1 : k);
}

// The textured corners of each polygon, as southCapCorners(step + 1, n), bandCorners,
// bandTriangleCorners and northCapCorners.
constexpr std::array<Index, 3> texturedSouthCapCorners(Index step, Index n) {
  const CellColumns cell = cellColumns(step, n);
  return {step, texturedRingVertex(1, cell.next, n), texturedRingVertex(1, cell.first, n)};
}
constexpr std::array<Index, 4> texturedBandCorners(Index b, Index step, Index n) {
  const CellColumns cell = cellColumns(step, n);
  return {texturedRingVertex(b + 1, cell.first, n), texturedRingVertex(b + 1, cell.next, n),
          texturedRingVertex(b + 2, cell.next, n), texturedRingVertex(b + 2, cell.first, n)};
}
constexpr std::array<Index, 3> texturedBandTriangleCorners(Index b, Index step, Index n, int half) {
  return triangleOfBand(texturedBandCorners(b, step, n), half);
}
constexpr std::array<Index, 3> texturedNorthCapCorners(Index step, Index n, Index lines) {
  const CellColumns cell = cellColumns(step, n);
  return {texturedRingVertex(lines - 1, cell.first, n), texturedRingVertex(lines - 1, cell.next, n),
          texturedNorthPole(step, n, lines)};
}

// The textured corners of polygon `polygon` of the polygon pass (numbered as
// generatePolygonLines numbers them), in the order of its position corners; how many.
inline std::size_t texturedPolygonCorners(const SphereSettings& settings, std::uint64_t polygon,
                                          std::array<Index, 4>& corners) {
  const auto n = static_cast<std::uint64_t>(settings.longitudeLines);
  const auto lines = static_cast<std::uint64_t>(settings.latitudeLines);
  const std::uint64_t bandLines = settings.triangles ? 2 * n : n;
  const auto take = [&](const auto& found) {
    std::copy(found.begin(), found.end(), corners.begin());
    return found.size();
  };
  if (polygon < n) {
    return take(texturedSouthCapCorners(polygon, n));
  }
  const std::uint64_t inBands = polygon - n;
  if (inBands / bandLines >= lines - 2) {
    return take(texturedNorthCapCorners(inBands - (lines - 2) * bandLines, n, lines));
  }
  const std::uint64_t band = inBands / bandLines;
  const std::uint64_t step = inBands % bandLines;
  if (!settings.triangles) {
    return take(texturedBandCorners(band, step, n));
  }
  return take(texturedBandTriangleCorners(band, step / 2, n, static_cast<int>(step % 2)));
}

}  // namespace orbiform

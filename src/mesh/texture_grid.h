#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "maths/whole_count.h"
#include "mesh/polygon_faces.h"
#include "mesh/shape_layout.h"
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
  return k == n ? 1.0 : 1.0 - doubleOf(k + 1) / doubleOf(n);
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
  return columnU(cellColumns(step, n).first, n) - 0.5 / doubleOf(n);
}

// v of ring r (0 the south pole ... L the north pole), 1 at the north pole as OBJ and PLY
// have it; glTF's writer turns it into image rows, 0 at the north pole.
inline double northUpV(Index ring, Index lines) {
  return doubleOf(ring) / doubleOf(lines);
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

// The texture grid of any shape: for the whole turn and the whole zone it is the grid above,
// number for number and value for value. A sector's ring has n + 1 columns, one a meridian, and
// no seam; a pole the zone reaches has one textured vertex a cell, and an open ring its
// columns. u and v stay geographic: u = (longitude + 180) / 360, v = (latitude + 90) / 180.
class TextureGrid {
 public:
  explicit TextureGrid(const SphereSettings& settings)
      : m_layout(settings),
        m_shape(settings.shape),
        m_n(m_layout.meridians()),
        m_lines(m_layout.lines()) {}

  // p n + (L + 1 - p)(n + 1).
  WholeCount count(const SphereSettings& settings) const {
    const WholeCount n = WholeCount::fromWholeFloat(settings.longitudeLines);
    const WholeCount p(static_cast<Index>(m_layout.poles()));
    return p * n + (WholeCount::fromWholeFloat(settings.latitudeLines) + WholeCount(1) - p) *
                       (n + WholeCount(1));
  }

  // The textured vertex of column k of ring r (not a pole), and of a pole's cell.
  Index ringVertex(Index ring, Index k) const {
    const Index south = m_layout.southPole() ? 1 : 0;
    return south * m_n + (ring - south) * (m_n + 1) + k;
  }
  Index poleVertex(Index ring, Index step) const {
    return ring == 0 ? step : ringVertex(ring, 0) + step;
  }

  // The surface vertex a textured vertex stands at.
  Index positionOf(Index textured) const {
    const Index south = m_layout.southPole() ? 1 : 0;
    if (south == 1 && textured < m_n) {
      return 0;
    }
    const Index inRings = textured - south * m_n;
    const Index ring = south + inRings / (m_n + 1);
    if (ring == m_lines && m_layout.northPole()) {
      return m_layout.ringStart(m_lines);
    }
    return m_layout.vertexOf(ring, meridianOfColumn(inRings % (m_n + 1)));
  }

  // The first textured vertex at a surface vertex: a pole's for its first cell, a ring point's
  // its own column; the textured count for the surface's end.
  Index firstAt(Index position) const {
    if (position >= m_layout.surfaceVertices()) {
      const auto poles = static_cast<Index>(m_layout.poles());
      return poles * m_n + (m_lines + 1 - poles) * (m_n + 1);
    }
    const ShapeLayout::Place place = m_layout.placeOf(position);
    return m_layout.poleRing(place.ring) ? poleVertex(place.ring, 0)
                                         : ringVertex(place.ring, place.meridian);
  }

  // u and v of a textured vertex, v north up.
  std::array<double, 2> pointOf(Index textured) const {
    const Index south = m_layout.southPole() ? 1 : 0;
    if (south == 1 && textured < m_n) {
      return {poleCellU(textured), 0.0};
    }
    const IndexDivision inRings = divideIndex(textured - south * m_n, m_n + 1);
    const Index ring = south + inRings.quotient;
    if (ring == m_lines && m_layout.northPole()) {
      return {poleCellU(inRings.remainder), 1.0};
    }
    return {u(inRings.remainder), v(ring)};
  }

  // u of column k (0 ... n); v of ring r, north up.
  double u(Index k) const {
    if (m_layout.wholeTurn()) {
      return columnU(k, m_n);
    }
    const double share = doubleOf(k) / doubleOf(m_n);
    return std::clamp(((180.0 + m_shape.east) - share * m_shape.sectorWidth()) / 360.0, 0.0, 1.0);
  }
  double v(Index ring) const {
    if (m_shape.wholeZone()) {
      return northUpV(ring, m_lines);
    }
    const double share = doubleOf(ring) / doubleOf(m_lines);
    return std::clamp(((m_shape.south + 90.0) + share * (m_shape.north - m_shape.south)) / 180.0,
                      0.0, 1.0);
  }

  // The textured corners of polygon `polygon` of the polygon pass (numbered as
  // generatePolygonLines numbers them), in the order of its position corners; how many. The
  // closing faces have none.
  std::size_t corners(std::uint64_t polygon, std::array<Index, 4>& out) const {
    const ShapeLayout::PolygonPlace place = m_layout.polygonAt(polygon);
    const Index cell =
        place.section == LayoutSection::band && m_layout.triangles() ? place.step / 2 : place.step;
    const CellColumns columns = cellColumnsOf(cell);
    switch (place.section) {
      case LayoutSection::southCap:
        out = {poleVertex(0, cell), ringVertex(1, columns.next), ringVertex(1, columns.first), 0};
        return 3;
      case LayoutSection::northCap:
        out = {ringVertex(place.ring, columns.first), ringVertex(place.ring, columns.next),
               poleVertex(m_lines, cell), 0};
        return 3;
      case LayoutSection::band: {
        const std::array<Index, 4> quad{
            ringVertex(place.ring, columns.first), ringVertex(place.ring, columns.next),
            ringVertex(place.ring + 1, columns.next), ringVertex(place.ring + 1, columns.first)};
        if (!m_layout.triangles()) {
          out = quad;
          return 4;
        }
        const std::array<Index, 3> half = triangleOfBand(quad, static_cast<int>(place.step % 2));
        out = {half[0], half[1], half[2], 0};
        return 3;
      }
      default:
        return 0;
    }
  }

 private:
  Index meridianOfColumn(Index k) const { return m_layout.wholeTurn() && k == m_n ? m_n - 1 : k; }
  CellColumns cellColumnsOf(Index step) const {
    return m_layout.wholeTurn() ? cellColumns(step, m_n) : CellColumns{step, step + 1};
  }
  // The middle of a cell, where a pole's textured vertex for it stands.
  double poleCellU(Index step) const {
    if (m_layout.wholeTurn()) {
      return poleU(step, m_n);
    }
    return (u(step) + u(step + 1)) / 2.0;
  }

  ShapeLayout m_layout;
  ShapeSettings m_shape;
  Index m_n;
  Index m_lines;
};

// The textured corners of polygon `polygon` of the polygon pass (numbered as
// generatePolygonLines numbers them), in the order of its position corners; how many.
inline std::size_t texturedPolygonCorners(const SphereSettings& settings, std::uint64_t polygon,
                                          std::array<Index, 4>& corners) {
  return TextureGrid(settings).corners(polygon, corners);
}

}  // namespace orbiform

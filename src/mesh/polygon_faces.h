#pragma once

#include <array>
#include <concepts>
#include <span>

#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/polygon_kind.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

template <typename Writer>
concept PolygonWriter = requires(Writer& writer, const WholeCount& count,
                                 std::span<const Index> corners) {
  writer.writeCountLine(count);
  writer.writePolygonLine(PolygonKind::band, corners);
};

// A writer that takes a stretch of a band's polygons at once, each the one before with every
// corner one more: the lines it writes are those of its writePolygonLine for each.
template <typename Writer>
concept BandLinesWriter = requires(Writer& writer, std::span<const Index, 4> first, Index count) {
  writer.writeBandPolygonLines(first, count);
};

// A writer that takes a stretch of a band's cells split into triangles at once, each cell the
// one before with every corner one more: the lines it writes are those of its
// writePolygonLine for each cell's two triangles, triangleOfBand's halves 0 and 1.
template <typename Writer>
concept BandTrianglesWriter = requires(Writer& writer, std::span<const Index, 4> firstQuad,
                                       Index cells) {
  writer.writeBandTriangleLines(firstQuad, cells);
};

// The corners of one polygon, by index arithmetic alone. No value on the way exceeds the
// largest corner returned, so nothing overflows while the vertex indices fit in an Index. They
// always do where a pass gets to: every corner is at most twice the number of polygons written
// before it, plus one, and 2^127 polygons are far beyond any disk.

// Polygon j (1 ... n) of the south cap: the pole, then ring 1 at meridians j + 1 and j.
constexpr std::array<Index, 3> southCapCorners(Index j, Index n) {
  return {0, j == n ? 1 : j + 1, j};
}

// Polygon step (0 ... n - 1) of band b (0 ... L - 3), which joins ring b + 1 to ring b + 2:
// meridians step + 1 and step + 2 of the lower ring, then the same two of the upper ring
// backwards. The last step wraps to the first meridian.
constexpr std::array<Index, 4> bandCorners(Index b, Index step, Index n) {
  const Index lower = b * n + 1 + step;
  const Index lowerNext = step + 1 == n ? b * n + 1 : lower + 1;
  return {lower, lowerNext, lowerNext + n, lower + n};
}

// The two triangles (half 0 and 1) of that band polygon (a, b, c, d), split along its diagonal
// b-d and wound like it: (b, c, d), then (a, b, d). Turned counter-clockwise, as the formats
// other than the world file hold faces, they are the fan of (d, c, b, a) around d.
constexpr std::array<Index, 3> triangleOfBand(const std::array<Index, 4>& quad, int half) {
  if (half == 0) {
    return {quad[1], quad[2], quad[3]};
  }
  return {quad[0], quad[1], quad[3]};
}
constexpr std::array<Index, 3> bandTriangleCorners(Index b, Index step, Index n, int half) {
  return triangleOfBand(bandCorners(b, step, n), half);
}

// Polygon step (0 ... n - 1) of the north cap around pole (L - 1) x n + 1: meridians
// step + 1 and step + 2 of ring L - 1, then the pole.
constexpr std::array<Index, 3> northCapCorners(Index step, Index n, Index lines) {
  const Index ringStart = (lines - 2) * n + 1;
  const Index first = ringStart + step;
  const Index next = step + 1 == n ? ringStart : first + 1;
  return {first, next, ringStart + n};
}

// Writes the polygon count line and every polygon: the cells band by band from the south
// (the south cap, the bands, the north cap for the whole sphere), then the faces that close
// the cuts, each clockwise seen from outside. The corners come from index arithmetic on the
// vertex numbering alone (ShapeLayout). With triangles each band polygon is its two
// triangles, in the caps' layout.
//
// n = 4, L = 3:        ring 2:  5  6  7  8      north pole 9
//                      ring 1:  1  2  3  4      south pole 0
// south cap (0,2,1) ... (0,1,4); bands (1,2,6,5) ... (4,1,5,8); north cap (5,6,9) ... (8,5,9).
template <PolygonWriter Writer>
void generatePolygons(const SphereSettings& settings, Writer& writer) {
  const ShapeLayout layout(settings);
  const WholeCount total = layout.polygonCount(settings);
  writer.writeCountLine(total);
  // With a single line of latitude between the poles there is no ring to join them.
  if (total.isZero()) {
    return;
  }
  const Index n = layout.meridians();
  std::array<Index, 4> corners{};
  const auto writeSection = [&](LayoutSection section, Index ring, Index count) {
    for (Index step = 0; step < count; ++step) {
      const std::size_t size = layout.corners(section, ring, step, corners);
      writer.writePolygonLine(ShapeLayout::kindOf(size, corners[0]),
                              std::span<const Index>(corners.data(), size));
    }
  };
  for (Index ring = 0; ring < layout.lines(); ++ring) {
    const LayoutSection section = layout.bandSection(ring);
    if constexpr (BandTrianglesWriter<Writer>) {
      if (section == LayoutSection::band && settings.triangles && n > 2) {
        // The first cell's triangles, the cells between as a stretch, the last cell's.
        std::array<Index, 4> upper{};
        for (Index step = 0; step < 2; ++step) {
          layout.corners(section, ring, step, corners);
          writer.writePolygonLine(ShapeLayout::kindOf(3, corners[0]),
                                  std::span<const Index>(corners.data(), 3));
        }
        layout.corners(section, ring, 2, corners);
        layout.corners(section, ring, 3, upper);
        const std::array<Index, 4> quad{upper[0], corners[0], corners[1], corners[2]};
        writer.writeBandTriangleLines(quad, n - 2);
        for (Index step = 2 * n - 2; step < 2 * n; ++step) {
          layout.corners(section, ring, step, corners);
          writer.writePolygonLine(ShapeLayout::kindOf(3, corners[0]),
                                  std::span<const Index>(corners.data(), 3));
        }
        continue;
      }
    }
    if (section != LayoutSection::band || settings.triangles) {
      writeSection(section, ring, layout.bandPolygons(ring));
      continue;
    }
    // A band's polygons are its first one counted up, corner by corner, to the last, which
    // wraps on the whole turn: held in one array, rather than a fresh one each time that is
    // gathered from the loop's values in wide pieces, each waiting for the narrow stores that
    // put them aside. A writer that counts up a stretch itself gets those between at once.
    layout.corners(section, ring, 0, corners);
    writer.writePolygonLine(PolygonKind::band, corners);
    if (n > 2) {
      for (Index& corner : corners) {
        ++corner;
      }
      if constexpr (BandLinesWriter<Writer>) {
        writer.writeBandPolygonLines(corners, n - 2);
      } else {
        for (Index step = 1; step + 1 < n; ++step) {
          if (step > 1) {
            for (Index& corner : corners) {
              ++corner;
            }
          }
          writer.writePolygonLine(PolygonKind::band, corners);
        }
      }
    }
    if (n > 1) {
      layout.corners(section, ring, n - 1, corners);
      writer.writePolygonLine(PolygonKind::band, corners);
    }
  }
  if (!layout.closing()) {
    return;
  }
  for (const LayoutSection section : closingSections) {
    if (layout.closes(section)) {
      const ShapeLayout::PolygonPlace place{
          section, section == LayoutSection::northDisc ? layout.lines() : 0, 0};
      writeSection(section, place.ring, layout.sectionPolygons(place));
    }
  }
}

}  // namespace orbiform

#pragma once

#include <array>
#include <concepts>
#include <span>

#include "mesh/counts.h"
#include "mesh/polygon_kind.h"
#include "mesh/sphere_settings.h"
#include "mesh/whole_count.h"

namespace orbiform {

template <typename Writer>
concept PolygonWriter = requires(Writer& writer, const WholeCount& count,
                                 std::span<const Index> corners) {
  writer.writeCountLine(count);
  writer.writePolygonLine(PolygonKind::band, corners);
};

// Writes the polygon count line and every polygon: the south cap, the bands from south to
// north, the north cap, each clockwise seen from outside. The corners come from index
// arithmetic on the vertex numbering alone.
//
// n = 4, L = 3:        ring 2:  5  6  7  8      north pole 9
//                      ring 1:  1  2  3  4      south pole 0
// south cap (0,2,1) ... (0,1,4); bands (1,2,6,5) ... (4,1,5,8); north cap (5,6,9) ... (8,5,9).
template <PolygonWriter Writer>
void generatePolygons(const SphereSettings& settings, Writer& writer) {
  const Index n = static_cast<Index>(settings.longitudeLines);
  const Index lines = static_cast<Index>(settings.latitudeLines);

  writer.writeCountLine(polygonTotal(settings));
  // With a single line of latitude there is no ring between the poles to join them.
  if (lines < 2) {
    return;
  }

  Index second = 2;
  for (Index j = 1; j <= n; ++j) {
    const std::array<Index, 3> corners{0, second, j};
    writer.writePolygonLine(PolygonKind::southCap, corners);
    if (++second > n) {
      second -= n;
    }
  }

  for (Index b = 0; b + 3 <= lines; ++b) {
    Index lower = b * n + 1;
    Index lowerNext = b * n + 2;
    Index upper = (b + 1) * n + 1;
    Index upperNext = (b + 1) * n + 2;
    for (Index step = 0; step < n; ++step) {
      if (lowerNext > (b + 1) * n) {
        lowerNext -= n;
      }
      if (upperNext > (b + 2) * n) {
        upperNext -= n;
      }
      const std::array<Index, 4> corners{lower, lowerNext, upperNext, upper};
      writer.writePolygonLine(PolygonKind::band, corners);
      ++lower;
      ++lowerNext;
      ++upper;
      ++upperNext;
    }
  }

  const Index northPole = (lines - 1) * n + 1;
  Index first = (lines - 2) * n + 1;
  Index next = (lines - 2) * n + 2;
  for (Index step = 0; step < n; ++step) {
    const std::array<Index, 3> corners{first, next, northPole};
    writer.writePolygonLine(PolygonKind::northCap, corners);
    ++first;
    if (++next > (lines - 1) * n) {
      next -= n;
    }
  }
}

}  // namespace orbiform

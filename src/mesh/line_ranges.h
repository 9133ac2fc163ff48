#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "maths/trigonometry.h"
#include "maths/whole_count.h"
#include "mesh/polygon_faces.h"
#include "mesh/polygon_kind.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"

namespace orbiform {

// Any stretch of either pass's lines, made from its line numbers alone, so that consecutive
// stretches can be made apart and put together into the passes' own lines, bit for bit.
//
// A vertex line is numbered in file order: 0 the south pole, then the n meridians of each ring
// from 1 to L - 1, then the north pole. A polygon line is numbered as generatePolygons writes
// it: the south cap, the bands, the north cap.

// Within these counts every ring and meridian number, and each of them plus one, is exact in
// a double, so a ring reached by number is the ring the pass reaches by adding 1.0; and every
// line number fits in 64 bits.
inline constexpr double largestRangedLines = 0x1p40;
inline constexpr double largestRangedProduct = 0x1p60;

// Whether the settings are within them.
inline bool linesCanBeRanged(const SphereSettings& settings) {
  const double meridians = static_cast<double>(settings.longitudeLines);
  const double lines = static_cast<double>(settings.latitudeLines);
  return meridians >= 1.0 && meridians <= largestRangedLines && lines >= 1.0 &&
         lines <= largestRangedLines && meridians * lines <= largestRangedProduct;
}

// Only for settings that can be ranged.
inline std::uint64_t vertexLineCount(const SphereSettings& settings) {
  const ShapeLayout layout(settings);
  return static_cast<std::uint64_t>(layout.surfaceVertices()) + (layout.southAxisPoint() ? 1 : 0) +
         (layout.northAxisPoint() ? 1 : 0);
}
inline std::uint64_t polygonLineCount(const SphereSettings& settings) {
  const WholeCount count = ShapeLayout(settings).polygonCount(settings);
  return static_cast<std::uint64_t>(count.toIndex());
}

// The sine and cosine of every meridian's angle, worked out once where there are few enough
// meridians (as the vertex pass keeps them), else anew at each call: the same values either way.
class MeridianAngles {
 public:
  explicit MeridianAngles(const SphereSettings& settings) : m_geometry(settings) {
    const double ringPoints = m_geometry.meridians + 1.0 - m_geometry.firstMeridian;
    if (ringPoints > static_cast<double>(maxKeptMeridians) + 1.0) {
      return;
    }
    const auto count = static_cast<std::size_t>(ringPoints);
    m_kept = std::make_unique_for_overwrite<double[]>(2 * count);
    for (std::size_t meridian = 0; meridian < count; ++meridian) {
      const double phi = m_geometry.angleOf(static_cast<double>(meridian));
      m_kept[2 * meridian] = sine(phi);
      m_kept[2 * meridian + 1] = cosine(phi);
    }
  }

  // Meridian 0 ... m - 1 of a ring (for the whole turn the pass's j = 1 ... n).
  void of(std::uint64_t meridian, double& sinePhi, double& cosinePhi) const {
    if (m_kept) {
      sinePhi = m_kept[2 * meridian];
      cosinePhi = m_kept[2 * meridian + 1];
      return;
    }
    const double phi = m_geometry.angleOf(static_cast<double>(meridian));
    sinePhi = sine(phi);
    cosinePhi = cosine(phi);
  }

 private:
  ShapeGeometry m_geometry;
  std::unique_ptr<double[]> m_kept;
};

// Hands the vertices of lines first ... end - 1 to sink.takeVertexLine, which returns whether
// it takes another; returns how many it took.
template <typename Sink>
std::uint64_t generateVertexLines(const SphereSettings& settings, const MeridianAngles& angles,
                                  std::uint64_t first, std::uint64_t end, Sink& sink) {
  const ShapeLayout layout(settings);
  const ShapeGeometry geometry(settings);
  const auto ringPoints = static_cast<std::uint64_t>(layout.ringPoints());
  const auto surface = static_cast<std::uint64_t>(layout.surfaceVertices());
  const double lastRing = static_cast<double>(settings.latitudeLines);

  std::uint64_t ring = 0;
  std::uint64_t meridian = 0;
  if (first < surface) {
    const ShapeLayout::Place place = layout.placeOf(first);
    ring = static_cast<std::uint64_t>(place.ring);
    meridian = static_cast<std::uint64_t>(place.meridian);
  }
  const bool whole = geometry.wholeNumbers;
  const Placement& placement = geometry.placement;
  RingShape shape = geometry.ring(static_cast<double>(ring));
  // A ring's z is the same at every meridian (the placement works axis by axis): worked out
  // once a ring, as ringPoint works it out.
  double z = ringPoint(shape, 0.0, 0.0, whole, placement).z;
  for (std::uint64_t line = first; line < end; ++line) {
    Vertex vertex;
    if (line >= surface) {
      // The axis points: the south one first, where there is one.
      const bool south = line == surface && layout.southAxisPoint();
      vertex = axisPoint(geometry.ring(south ? 0.0 : lastRing), whole, placement);
    } else {
      double sinePhi;
      double cosinePhi;
      angles.of(meridian, sinePhi, cosinePhi);
      const Vertex placed =
          placement.apply({sinePhi * shape.radius, cosinePhi * shape.radius, 0.0});
      vertex = {whole ? wholePart(placed.x) : placed.x, whole ? wholePart(placed.y) : placed.y, z};
      // The next line: the next meridian, or the first of the next ring; a pole ring has one.
      if (layout.poleRing(ring) || ++meridian == ringPoints) {
        meridian = 0;
        ++ring;
        shape = geometry.ring(static_cast<double>(ring));
        z = ringPoint(shape, 0.0, 0.0, whole, placement).z;
      }
    }
    if (!sink.takeVertexLine(vertex)) {
      return line + 1 - first;
    }
  }
  return end - first;
}

// A sink that takes a stretch of a band's polygons at once, each the one before with every
// corner one more: as many as `count` says, which it sets to how many it took; returns whether
// it takes another.
template <typename Sink>
concept BandLinesSink = requires(Sink& sink, std::span<const Index, 4> first,
                                 std::uint64_t& count) {
  { sink.takeBandLines(first, count) } -> std::same_as<bool>;
};

// Likewise for a band's cells split into triangles: `count` cells, the first cell's
// quadrilateral `firstQuad`, each cell's two triangles (triangleOfBand's halves 0 and 1).
template <typename Sink>
concept BandTrianglesSink = requires(Sink& sink, std::span<const Index, 4> firstQuad,
                                     std::uint64_t& count) {
  { sink.takeBandTriangles(firstQuad, count) } -> std::same_as<bool>;
};

// Hands polygons first ... end - 1 to sink.takePolygonLine, which returns whether it takes
// another; returns how many it took.
template <typename Sink>
std::uint64_t generatePolygonLines(const SphereSettings& settings, std::uint64_t first,
                                   std::uint64_t end, Sink& sink) {
  if (first >= end) {
    return 0;
  }
  const ShapeLayout layout(settings);
  const Index n = layout.meridians();
  const bool quadrilaterals = !settings.triangles;
  ShapeLayout::PolygonPlace place = layout.polygonAt(first);
  std::array<Index, 4> corners{};
  // Within a band, a quadrilateral is the one before it counted up, corner by corner, but for
  // the band's first and the last, which wraps on the whole turn.
  bool countsUp = false;
  for (std::uint64_t polygon = first; polygon < end; ++polygon) {
    std::size_t size = 4;
    const bool band = place.section == LayoutSection::band && quadrilaterals;
    if constexpr (BandTrianglesSink<Sink>) {
      const Index cell = place.step / 2;
      if (place.section == LayoutSection::band && !quadrilaterals && place.step % 2 == 0 &&
          cell != 0 && cell + 1 < n && end - polygon >= 2) {
        // The band's cells up to its last, as one stretch of whole cells.
        const std::uint64_t left =
            std::min((end - polygon) / 2, static_cast<std::uint64_t>(n - 1 - cell));
        std::array<Index, 4> upper{};
        layout.corners(place.section, place.ring, place.step, corners);
        layout.corners(place.section, place.ring, place.step + 1, upper);
        const std::array<Index, 4> quad{upper[0], corners[0], corners[1], corners[2]};
        std::uint64_t taken = left;
        const bool more = sink.takeBandTriangles(quad, taken);
        if (!more || taken < left) {
          return polygon + 2 * taken - first;
        }
        place.step += 2 * taken;
        polygon += 2 * taken - 1;
        continue;
      }
    }
    if constexpr (BandLinesSink<Sink>) {
      if (band && countsUp && place.step != 0 && place.step + 1 != n) {
        // The band's polygons up to its last, as one stretch.
        const std::uint64_t left =
            std::min(end - polygon, static_cast<std::uint64_t>(n - 1 - place.step));
        for (Index& corner : corners) {
          ++corner;
        }
        std::uint64_t taken = left;
        const bool more = sink.takeBandLines(corners, taken);
        if (!more || taken < left) {
          return polygon + taken - first;
        }
        for (Index& corner : corners) {
          corner += taken - 1;
        }
        place.step += taken;
        polygon += taken - 1;
        continue;
      }
    }
    if (band && countsUp && place.step != 0 && place.step + 1 != n) {
      for (Index& corner : corners) {
        ++corner;
      }
    } else {
      size = layout.corners(place.section, place.ring, place.step, corners);
    }
    countsUp = band;
    if (!sink.takePolygonLine(ShapeLayout::kindOf(size, corners[0]),
                              std::span<const Index>(corners.data(), size))) {
      return polygon + 1 - first;
    }
    layout.advance(place);
  }
  return end - first;
}

}  // namespace orbiform

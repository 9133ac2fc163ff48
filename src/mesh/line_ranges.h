#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "maths/trigonometry.h"
#include "maths/whole_count.h"
#include "mesh/polygon_faces.h"
#include "mesh/polygon_kind.h"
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

// Whether the settings are within them, and halfBands is half the lines of latitude.
inline bool linesCanBeRanged(const SphereSettings& settings) {
  const double meridians = static_cast<double>(settings.longitudeLines);
  const double lines = static_cast<double>(settings.latitudeLines);
  return meridians >= 1.0 && meridians <= largestRangedLines && lines >= 1.0 &&
         lines <= largestRangedLines && meridians * lines <= largestRangedProduct &&
         settings.halfBands == halfBandsOf(settings.latitudeLines);
}

// Only for settings that can be ranged.
inline std::uint64_t vertexLineCount(const SphereSettings& settings) {
  const auto meridians = static_cast<std::uint64_t>(settings.longitudeLines);
  const auto lines = static_cast<std::uint64_t>(settings.latitudeLines);
  return (lines - 1) * meridians + 2;
}
inline std::uint64_t polygonLineCount(const SphereSettings& settings) {
  const auto meridians = static_cast<std::uint64_t>(settings.longitudeLines);
  const auto lines = static_cast<std::uint64_t>(settings.latitudeLines);
  if (lines < 2) {
    return 0;
  }
  return settings.triangles ? 2 * meridians * (lines - 1) : meridians * lines;
}

// The sine and cosine of every meridian's angle, worked out once where there are few enough
// meridians (as the vertex pass keeps them), else anew at each call: the same values either way.
class MeridianAngles {
 public:
  explicit MeridianAngles(const SphereSettings& settings)
      : m_meridians(static_cast<double>(settings.longitudeLines)) {
    if (m_meridians > static_cast<double>(maxKeptMeridians)) {
      return;
    }
    const auto count = static_cast<std::size_t>(m_meridians);
    m_kept = std::make_unique_for_overwrite<double[]>(2 * count);
    for (std::size_t meridian = 0; meridian < count; ++meridian) {
      const double phi = meridianAngle(static_cast<double>(meridian) + 1.0, m_meridians);
      m_kept[2 * meridian] = sine(phi);
      m_kept[2 * meridian + 1] = cosine(phi);
    }
  }

  // Meridian 0 ... n - 1, which the pass calls j = 1 ... n.
  void of(std::uint64_t meridian, double& sinePhi, double& cosinePhi) const {
    if (m_kept) {
      sinePhi = m_kept[2 * meridian];
      cosinePhi = m_kept[2 * meridian + 1];
      return;
    }
    const double phi = meridianAngle(static_cast<double>(meridian) + 1.0, m_meridians);
    sinePhi = sine(phi);
    cosinePhi = cosine(phi);
  }

 private:
  double m_meridians;
  std::unique_ptr<double[]> m_kept;
};

// Hands the vertices of lines first ... end - 1 to sink.takeVertexLine, which returns whether
// it takes another; returns how many it took.
template <typename Sink>
std::uint64_t generateVertexLines(const SphereSettings& settings, const MeridianAngles& angles,
                                  std::uint64_t first, std::uint64_t end, Sink& sink) {
  const std::uint64_t meridians = static_cast<std::uint64_t>(settings.longitudeLines);
  const std::uint64_t lastRing = static_cast<std::uint64_t>(settings.latitudeLines);
  const std::uint64_t northPole = vertexLineCount(settings) - 1;
  const double halfBands = settings.halfBands;
  const double precision = static_cast<double>(settings.precision);
  const bool wholeNumbers = settings.outputType == 1.0f;

  std::uint64_t ring = 0;
  std::uint64_t meridian = 0;
  if (first == northPole) {
    ring = lastRing;
  } else if (first > 0) {
    ring = 1 + (first - 1) / meridians;
    meridian = (first - 1) % meridians;
  }
  RingShape shape = ringShape(-halfBands + static_cast<double>(ring), halfBands, precision);
  for (std::uint64_t line = first; line < end; ++line) {
    double sinePhi;
    double cosinePhi;
    angles.of(meridian, sinePhi, cosinePhi);
    if (!sink.takeVertexLine(ringPoint(shape, sinePhi, cosinePhi, wholeNumbers))) {
      return line + 1 - first;
    }
    // The next line: the next meridian, or the first of the next ring; a pole ring has one.
    if (ring == 0 || ++meridian == meridians) {
      meridian = 0;
      ++ring;
      shape = ringShape(-halfBands + static_cast<double>(ring), halfBands, precision);
    }
  }
  return end - first;
}

// Hands polygons first ... end - 1 to sink.takePolygonLine, which returns whether it takes
// another; returns how many it took.
template <typename Sink>
std::uint64_t generatePolygonLines(const SphereSettings& settings, std::uint64_t first,
                                   std::uint64_t end, Sink& sink) {
  const std::uint64_t meridians = static_cast<std::uint64_t>(settings.longitudeLines);
  const std::uint64_t lines = static_cast<std::uint64_t>(settings.latitudeLines);
  const Index n = meridians;
  // A band's lines: one a meridian, or its two triangles.
  const std::uint64_t halves = settings.triangles ? 2 : 1;
  const std::uint64_t bandLines = meridians * halves;
  // Section 0 the south cap, 1 ... L - 2 the bands, L - 1 the north cap; within a section the
  // step is a line number, a band's split into meridian and half.
  std::uint64_t section = 0;
  std::uint64_t step = first;
  if (first >= meridians) {
    const std::uint64_t inBands = first - meridians;
    const std::uint64_t bands = lines - 2;
    if (inBands / bandLines < bands) {
      section = 1 + inBands / bandLines;
      step = inBands % bandLines;
    } else {
      section = lines - 1;
      step = inBands - bands * bandLines;
    }
  }
  for (std::uint64_t polygon = first; polygon < end; ++polygon) {
    bool more;
    std::uint64_t sectionLines = meridians;
    if (section == 0) {
      more = sink.takePolygonLine(PolygonKind::southCap, southCapCorners(step + 1, n));
    } else if (section + 1 < lines) {
      sectionLines = bandLines;
      if (settings.triangles) {
        more = sink.takePolygonLine(
            PolygonKind::northCap,
            bandTriangleCorners(section - 1, step / 2, n, static_cast<int>(step % 2)));
      } else {
        more = sink.takePolygonLine(PolygonKind::band, bandCorners(section - 1, step, n));
      }
    } else {
      more = sink.takePolygonLine(PolygonKind::northCap, northCapCorners(step, n, lines));
    }
    if (!more) {
      return polygon + 1 - first;
    }
    if (++step == sectionLines) {
      step = 0;
      ++section;
    }
  }
  return end - first;
}

}  // namespace orbiform

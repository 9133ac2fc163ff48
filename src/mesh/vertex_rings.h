#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <memory>

#include "maths/rounding.h"
#include "maths/trigonometry.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"

namespace orbiform {

// Ten significant digits, on purpose not 2 pi: every stored mesh was made with it.
inline constexpr double fullTurn = 6.283185307;

// Up to this many lines of longitude, the sine and cosine of each meridian's angle are kept
// from the first ring for the others (two doubles each); beyond it they are worked out anew.
inline constexpr std::size_t maxKeptMeridians = 16384;

// Whether a point of the pass goes into the file: the repeats of the two poles do not, so that
// each pole is written once.
enum class PointRole { written, poleRepeat };

template <typename Sink>
concept VertexSink = requires(Sink& sink, const Vertex& vertex, SignedIndex count) {
  sink.acceptPoint(vertex, count, PointRole::written);
};

// 2 - 2 x longitudeLines, exactly; for absurd counts it is held at a floor so far below zero
// that no pass could ever bring it back up, and the totals line simply never shows.
constexpr SignedIndex runningVertexCountStart(double meridians) {
  const SignedIndex lowestStart = -(SignedIndex{1} << 100);
  return meridians > 0x1p99 ? lowestStart : 2 - 2 * static_cast<SignedIndex>(meridians);
}
// For any shape: minus the repeats of the poles it reaches, p (m - 1), so that the count ends
// at the number of vertices written; the whole sphere's 2 - 2 x longitudeLines.
inline SignedIndex runningVertexCountStart(const SphereSettings& settings) {
  const ShapeLayout layout(settings);
  const double ringPoints =
      static_cast<double>(settings.longitudeLines) + (layout.wholeTurn() ? 0.0 : 1.0);
  const SignedIndex lowestStart = -(SignedIndex{1} << 100);
  if (ringPoints > 0x1p99) {
    return layout.poles() == 0 ? 0 : lowestStart;
  }
  return -static_cast<SignedIndex>(layout.poles()) * (static_cast<SignedIndex>(ringPoints) - 1);
}

// The zone and the sector in the pass's terms. A ring's latitude is the zone's middle (in
// turns) plus the whole sphere's angle for its counter, scaled by the zone's share of the half
// turn; a meridian's angle is the sector's start (from +Y towards +X, so east to west) plus
// its counter's share of the sector's span. For the whole sphere the middle and the start are
// 0, the share 1 and the span fullTurn, and both formulas are the whole sphere's, bit for bit;
// a zone about the equator has a middle of 0, so a ring and its mirror differ only in sign.
struct ZoneAngles {
  double middle = 0.0;
  double share = 1.0;
};
struct SectorAngles {
  double start = 0.0;
  double span = fullTurn;
};
inline ZoneAngles zoneAnglesOf(const ShapeSettings& shape) {
  return {(shape.south + shape.north) / 720.0, (shape.north - shape.south) / 180.0};
}
inline SectorAngles sectorAnglesOf(const ShapeSettings& shape) {
  if (shape.wholeTurn()) {
    return {};
  }
  return {((180.0 - shape.east) / 360.0) * fullTurn, fullTurn * (shape.sectorWidth() / 360.0)};
}

// One ring's radius and height: the same for every point of the ring. i runs from -halfBands
// to halfBands in steps of 1.
struct RingShape {
  double radius;
  double height;
};
// The latitude of ring i.
inline double ringAngle(double i, double halfBands, const ZoneAngles& zone = {}) {
  return (zone.middle + (i / (halfBands * 4.0)) * zone.share) * fullTurn;
}
inline RingShape ringShape(double i, double halfBands, double precision,
                           const ZoneAngles& zone = {}) {
  const double theta = ringAngle(i, halfBands, zone);
  return {precision * cosine(theta), precision * sine(theta)};
}

// The angle of meridian j: 1 ... meridians for the whole turn, 0 ... meridians for a sector.
inline double meridianAngle(double j, double meridians, const SectorAngles& sector = {}) {
  return sector.start + (j * sector.span) / meridians;
}

// The scale and the centre, in the mesh's own axes: each coordinate times its factor, then
// plus its centre. Unplaced, every value stays as it is, its sign included; placed, a zero
// may lose its sign, which no output tells apart.
struct Placement {
  std::array<double, 3> scale{1.0, 1.0, 1.0};
  std::array<double, 3> centre{0.0, 0.0, 0.0};
  bool placed = false;

  Vertex apply(Vertex vertex) const {
    if (!placed) {
      return vertex;
    }
    return {vertex.x * scale[0] + centre[0], vertex.y * scale[1] + centre[1],
            vertex.z * scale[2] + centre[2]};
  }
};
inline Placement placementOf(const ShapeSettings& shape) {
  return {shape.scale, shape.centre, shape.placed()};
}

// The largest magnitude a coordinate of the shape can reach, before any whole part: on the
// widest axis, |centre| + factor x radius; for a shape neither scaled nor centred, the radius.
inline double largestExtent(const SphereSettings& settings) {
  const double radius = static_cast<double>(settings.precision);
  const ShapeSettings& shape = settings.shape;
  if (!shape.placed()) {
    return radius;
  }
  double largest = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    largest = std::fmax(largest, std::fabs(shape.centre[axis]) + shape.scale[axis] * radius);
  }
  return largest;
}

inline Vertex finishedPoint(const Vertex& vertex, const Placement& placement, bool wholeNumbers) {
  const Vertex placed = placement.apply(vertex);
  if (wholeNumbers) {
    return {wholePart(placed.x), wholePart(placed.y), wholePart(placed.z)};
  }
  return placed;
}
inline Vertex ringPoint(const RingShape& ring, double sinePhi, double cosinePhi, bool wholeNumbers,
                        const Placement& placement = {}) {
  return finishedPoint({sinePhi * ring.radius, cosinePhi * ring.radius, ring.height}, placement,
                       wholeNumbers);
}
// The point on the axis at a ring's height, which closes the ring's cut.
inline Vertex axisPoint(const RingShape& ring, bool wholeNumbers, const Placement& placement) {
  return finishedPoint({0.0, 0.0, ring.height}, placement, wholeNumbers);
}

// What every point of a shape is made from: the settings' rings, meridians and placement.
struct ShapeGeometry {
  explicit ShapeGeometry(const SphereSettings& settings)
      : halfBands(settings.halfBands()),
        meridians(static_cast<double>(settings.longitudeLines)),
        precision(static_cast<double>(settings.precision)),
        wholeNumbers(settings.outputType == 1.0f),
        firstMeridian(settings.shape.wholeTurn() ? 1.0 : 0.0),
        zone(zoneAnglesOf(settings.shape)),
        sector(sectorAnglesOf(settings.shape)),
        placement(placementOf(settings.shape)) {}

  // Ring k (0 ... latitudeLines) and meridian c (0 ... m - 1).
  RingShape ring(double k) const { return ringShape(-halfBands + k, halfBands, precision, zone); }
  double angleOf(double c) const { return meridianAngle(c + firstMeridian, meridians, sector); }

  double halfBands;
  double meridians;
  double precision;
  bool wholeNumbers;
  double firstMeridian;
  ZoneAngles zone;
  SectorAngles sector;
  Placement placement;
};

// Runs the vertex pass from the zone's south ring to its north ring, meridian by meridian
// from the east, then the axis points that close the cuts, and returns the final running
// vertex count. Every point of every ring, the poles' rings included, goes to
// sink.acceptPoint with the running vertex count after it (which starts at minus the poles'
// repeats, so that it turns 0 or more once every repeat of the south pole has been counted)
// and its role.
template <VertexSink Sink>
SignedIndex generateVertices(const SphereSettings& settings, Sink& sink) {
  const ShapeGeometry geometry(settings);
  const ShapeLayout layout(settings);
  const double halfBands = settings.halfBands();
  const double meridians = geometry.meridians;
  const double firstJ = geometry.firstMeridian;
  const bool southPole = layout.southPole();
  const bool northPole = layout.northPole();

  SignedIndex runningVertexCount = runningVertexCountStart(settings);

  // Every ring has the same longitude angles, so their sines and cosines are the same too.
  const double ringPoints = meridians + 1.0 - firstJ;
  const bool keepAngles = ringPoints <= static_cast<double>(maxKeptMeridians) + 1.0;
  const std::unique_ptr<double[]> keptAngles =
      keepAngles
          ? std::make_unique_for_overwrite<double[]>(2 * static_cast<std::size_t>(ringPoints))
          : nullptr;
  bool anglesKept = false;

  for (double i = -halfBands; i <= halfBands; i += 1.0) {
    const bool poleRing = (i == -halfBands && southPole) || (i == halfBands && northPole);
    const RingShape ring = ringShape(i, halfBands, geometry.precision, geometry.zone);
    std::size_t meridian = 0;
    for (double j = firstJ; j <= meridians; j += 1.0, ++meridian) {
      ++runningVertexCount;
      double sinePhi;
      double cosinePhi;
      if (anglesKept) {
        sinePhi = keptAngles[2 * meridian];
        cosinePhi = keptAngles[2 * meridian + 1];
      } else {
        const double phi = meridianAngle(j, meridians, geometry.sector);
        sinePhi = sine(phi);
        cosinePhi = cosine(phi);
        if (keepAngles) {
          keptAngles[2 * meridian] = sinePhi;
          keptAngles[2 * meridian + 1] = cosinePhi;
        }
      }
      sink.acceptPoint(
          ringPoint(ring, sinePhi, cosinePhi, geometry.wholeNumbers, geometry.placement),
          runningVertexCount,
          !poleRing || j == firstJ ? PointRole::written : PointRole::poleRepeat);
    }
    anglesKept = keepAngles;
  }
  if (layout.southAxisPoint()) {
    ++runningVertexCount;
    sink.acceptPoint(axisPoint(geometry.ring(0.0), geometry.wholeNumbers, geometry.placement),
                     runningVertexCount, PointRole::written);
  }
  if (layout.northAxisPoint()) {
    ++runningVertexCount;
    sink.acceptPoint(axisPoint(geometry.ring(static_cast<double>(settings.latitudeLines)),
                               geometry.wholeNumbers, geometry.placement),
                     runningVertexCount, PointRole::written);
  }
  return runningVertexCount;
}

}  // namespace orbiform

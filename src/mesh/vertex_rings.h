#pragma once

#include <concepts>
#include <cstddef>
#include <memory>

#include "maths/rounding.h"
#include "maths/trigonometry.h"
#include "maths/whole_count.h"
#include "mesh/counts.h"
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

// One ring's radius and height: the same for every point of the ring. i runs from -halfBands
// to halfBands in steps of 1.
struct RingShape {
  double radius;
  double height;
};
// The latitude of ring i.
inline double ringAngle(double i, double halfBands) {
  return (i / (halfBands * 4.0)) * fullTurn;
}
inline RingShape ringShape(double i, double halfBands, double precision) {
  const double theta = ringAngle(i, halfBands);
  return {precision * cosine(theta), precision * sine(theta)};
}

// The angle of meridian j (1 ... meridians).
inline double meridianAngle(double j, double meridians) {
  return (j * fullTurn) / meridians;
}

inline Vertex ringPoint(const RingShape& ring, double sinePhi, double cosinePhi,
                        bool wholeNumbers) {
  const Vertex vertex{sinePhi * ring.radius, cosinePhi * ring.radius, ring.height};
  if (wholeNumbers) {
    return {wholePart(vertex.x), wholePart(vertex.y), wholePart(vertex.z)};
  }
  return vertex;
}

// Runs the vertex pass from the south pole ring to the north pole ring, meridian by meridian,
// and returns the final running vertex count. Every point of every ring, the poles' rings
// included, goes to sink.acceptPoint with the running vertex count after it (which starts at
// 2 - 2 x longitudeLines, so that it turns 0 or more once every repeat of the south pole has
// been counted) and its role.
template <VertexSink Sink>
SignedIndex generateVertices(const SphereSettings& settings, Sink& sink) {
  const double halfBands = settings.halfBands;
  const double meridians = static_cast<double>(settings.longitudeLines);
  const double precision = static_cast<double>(settings.precision);
  const bool wholeNumbers = settings.outputType == 1.0f;

  SignedIndex runningVertexCount = runningVertexCountStart(meridians);

  // Every ring has the same longitude angles, so their sines and cosines are the same too.
  const bool keepAngles = meridians <= static_cast<double>(maxKeptMeridians);
  const std::unique_ptr<double[]> keptAngles =
      keepAngles ? std::make_unique_for_overwrite<double[]>(2 * static_cast<std::size_t>(meridians))
                 : nullptr;
  bool anglesKept = false;

  for (double i = -halfBands; i <= halfBands; i += 1.0) {
    const bool poleRing = i == -halfBands || i == halfBands;
    const RingShape ring = ringShape(i, halfBands, precision);
    std::size_t meridian = 0;
    for (double j = 1.0; j <= meridians; j += 1.0, ++meridian) {
      ++runningVertexCount;
      double sinePhi;
      double cosinePhi;
      if (anglesKept) {
        sinePhi = keptAngles[2 * meridian];
        cosinePhi = keptAngles[2 * meridian + 1];
      } else {
        const double phi = meridianAngle(j, meridians);
        sinePhi = sine(phi);
        cosinePhi = cosine(phi);
        if (keepAngles) {
          keptAngles[2 * meridian] = sinePhi;
          keptAngles[2 * meridian + 1] = cosinePhi;
        }
      }
      sink.acceptPoint(ringPoint(ring, sinePhi, cosinePhi, wholeNumbers), runningVertexCount,
                       !poleRing || j == 1.0 ? PointRole::written : PointRole::poleRepeat);
    }
    anglesKept = keepAngles;
  }
  return runningVertexCount;
}

}  // namespace orbiform

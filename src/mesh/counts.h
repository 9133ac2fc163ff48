#pragma once

#include "maths/whole_count.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

// The value of the first count line: for the whole sphere (latitudeLines - 1) x
// longitudeLines + 2; for any shape, as ShapeLayout counts it.
inline WholeCount vertexCount(const SphereSettings& settings) {
  return ShapeLayout(settings).vertexCount(settings);
}

// The polygon count line and the totals' polygon field: for the whole sphere longitudeLines x
// latitudeLines, with triangles 2 x longitudeLines x (latitudeLines - 1), each band's polygon
// counting twice. A single line of latitude between two poles leaves no ring to join them,
// and so no polygon.
inline WholeCount polygonTotal(const SphereSettings& settings) {
  return ShapeLayout(settings).polygonCount(settings);
}

// Every meridian of every ring, the poles' rings included, and the axis points: the points
// the vertex pass hands on.
inline double passPointCount(const SphereSettings& settings) {
  const ShapeLayout layout(settings);
  const double ringPoints =
      static_cast<double>(settings.longitudeLines) + (layout.wholeTurn() ? 0.0 : 1.0);
  return (static_cast<double>(settings.latitudeLines) + 1.0) * ringPoints +
         (layout.southAxisPoint() ? 1.0 : 0.0) + (layout.northAxisPoint() ? 1.0 : 0.0);
}

}  // namespace orbiform

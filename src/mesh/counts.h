#pragma once

#include "maths/whole_count.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

// The value of the first count line: (latitudeLines - 1) x longitudeLines + 2.
inline WholeCount vertexCount(const SphereSettings& settings) {
  const WholeCount rings = WholeCount::fromWholeFloat(settings.latitudeLines) - WholeCount(1);
  return rings * WholeCount::fromWholeFloat(settings.longitudeLines) + WholeCount(2);
}

// longitudeLines x latitudeLines: the polygon count line and the totals' polygon field; with
// triangles, 2 x longitudeLines x (latitudeLines - 1), each band's polygon counting twice.
// A single line of latitude leaves no ring between the poles, and so no polygon.
inline WholeCount polygonTotal(const SphereSettings& settings) {
  if (settings.latitudeLines < 2.0f) {
    return WholeCount(0);
  }
  const WholeCount meridians = WholeCount::fromWholeFloat(settings.longitudeLines);
  const WholeCount lines = WholeCount::fromWholeFloat(settings.latitudeLines);
  if (settings.triangles) {
    return WholeCount(2) * meridians * (lines - WholeCount(1));
  }
  return meridians * lines;
}

// Every meridian of every ring, the poles' rings included: (latitudeLines + 1) x longitudeLines,
// the points the vertex pass hands on.
inline double passPointCount(const SphereSettings& settings) {
  return (static_cast<double>(settings.latitudeLines) + 1.0) *
         static_cast<double>(settings.longitudeLines);
}

}  // namespace orbiform

#pragma once

#include "mesh/shape_settings.h"

namespace orbiform {

// The four values that shape the sphere, as entered, each held as a 32-bit float.
struct SphereSettings {
  float precision = 127.0f;      // the radius in output units, greater than 0
  float longitudeLines = 30.0f;  // meridians, whole, at least 3
  float latitudeLines = 15.0f;   // bands from pole to pole, whole, at least 1
  float outputType = 1.0f;       // 1 whole numbers, 2 float, 3 double, 4 long double
  // Each band's quadrilateral as two triangles (bandTriangleCorners); the caps stay as they are.
  bool triangles = false;
  // The part of the sphere made, its scale and centre; the whole sphere at the origin by default.
  ShapeSettings shape{};

  // Half the lines of latitude, halved as a float so that an odd count ends in .5 exactly:
  // the rings run from -halfBands to halfBands.
  double halfBands() const { return static_cast<double>(latitudeLines / 2.0f); }

  friend bool operator==(const SphereSettings&, const SphereSettings&) = default;
};

inline SphereSettings sphereSettings(float precision, float longitudeLines, float latitudeLines,
                                     float outputType) {
  return {precision, longitudeLines, latitudeLines, outputType};
}

}  // namespace orbiform

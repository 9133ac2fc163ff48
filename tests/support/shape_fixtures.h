#pragma once

#include "mesh/shape_settings.h"

namespace orbiform::testing {

// A zone (south to north) and a sector (west to east) of the sphere, in degrees, open or closed.
inline ShapeSettings shapeOf(double south, double north, double west = -180.0, double east = 180.0,
                             bool closed = false) {
  ShapeSettings shape;
  shape.south = south;
  shape.north = north;
  shape.west = west;
  shape.east = east;
  shape.closed = closed;
  return shape;
}

}  // namespace orbiform::testing

#pragma once

#include <array>

namespace orbiform {

// Which part of the sphere is made, and where it stands. Ranges are in the degrees of the
// texture map: latitude from -90 (south) to 90, longitude 0 on the -Y axis, 90 east on +X and
// +-180 on +Y. With every member as it is here the mesh is the whole sphere at the origin.
struct ShapeSettings {
  double south = -90.0;  // the zone, south < north
  double north = 90.0;
  double west = -180.0;  // the sector; west > east crosses the +-180 meridian
  double east = 180.0;
  std::array<double, 3> scale{1.0, 1.0, 1.0};   // each finite and greater than 0
  std::array<double, 3> centre{0.0, 0.0, 0.0};  // added after the scale
  // Every cut filled by flat faces to the axis.
  bool closed = false;

  bool reachesSouthPole() const { return south == -90.0; }
  bool reachesNorthPole() const { return north == 90.0; }
  bool wholeZone() const { return reachesSouthPole() && reachesNorthPole(); }
  bool wholeTurn() const { return west == -180.0 && east == 180.0; }
  // The sector's width in degrees, in (0, 360].
  double sectorWidth() const { return west > east ? east - west + 360.0 : east - west; }
  bool placed() const {
    return scale != std::array<double, 3>{1.0, 1.0, 1.0} ||
           centre != std::array<double, 3>{0.0, 0.0, 0.0};
  }

  friend bool operator==(const ShapeSettings&, const ShapeSettings&) = default;
};

}  // namespace orbiform

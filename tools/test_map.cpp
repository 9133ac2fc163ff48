#include "test_map.h"

#include <array>
#include <cmath>

namespace orbiform {
namespace {

using Colour = std::array<std::uint8_t, 3>;

// Whether (longitude, latitude) in degrees lies in the "F": a stem from 20 to 60 north at 30
// to 36 east, its top bar to 60 east and its middle bar to 50 east.
bool inLetter(double longitude, double latitude) {
  const bool stem = longitude >= 30 && longitude < 36 && latitude >= 20 && latitude < 60;
  const bool top = longitude >= 30 && longitude < 60 && latitude >= 54 && latitude < 60;
  const bool middle = longitude >= 30 && longitude < 50 && latitude >= 38 && latitude < 44;
  return stem || top || middle;
}

// Whether the pixel's span [low, high) of degrees holds a multiple of 30.
bool onGrid(double low, double high) {
  return std::floor(high / 30) != std::floor(low / 30);
}

}  // namespace

std::vector<std::uint8_t> drawTestMap() {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(testMapWidth) * testMapHeight * 4);
  constexpr double degreesAcross = 360.0 / testMapWidth;
  constexpr double degreesDown = 180.0 / testMapHeight;
  for (int y = 0; y < testMapHeight; ++y) {
    const double north = 90 - y * degreesDown;  // the row's upper edge
    const double latitude = north - degreesDown / 2;
    for (int x = 0; x < testMapWidth; ++x) {
      const double west = -180 + x * degreesAcross;
      const double longitude = west + degreesAcross / 2;
      Colour colour = latitude >= 0 ? Colour{70, 130, 200} : Colour{30, 70, 140};
      if (onGrid(west, west + degreesAcross) || onGrid(north - degreesDown, north)) {
        colour = {20, 30, 50};
      }
      if (north > 0 && north - degreesDown <= 0) {
        colour = {220, 40, 40};  // the equator
      }
      if (west <= 0 && west + degreesAcross > 0) {
        colour = {240, 210, 40};  // meridian 0
      }
      if (inLetter(longitude, latitude)) {
        colour = {255, 255, 255};
      }
      rgba.insert(rgba.end(), colour.begin(), colour.end());
      rgba.push_back(255);
    }
  }
  return rgba;
}

}  // namespace orbiform

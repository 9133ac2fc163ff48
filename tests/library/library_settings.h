#pragma once

#include "orbiform/orbiform.h"

namespace orbiform::testing {

// A sphere's settings for the library's calls, the radius its default where not given.
inline Settings settingsOf(double longitude, double latitude, double type) {
  Settings settings;
  settings.longitude = longitude;
  settings.latitude = latitude;
  settings.type = type;
  return settings;
}

inline Settings settingsOf(double radius, double longitude, double latitude, double type) {
  Settings settings = settingsOf(longitude, latitude, type);
  settings.radius = radius;
  return settings;
}

}  // namespace orbiform::testing

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mesh/shape_settings.h"

namespace orbiform {

// The shape's options as the command line gives them, each read into `shape` or refused with
// its reason (one line, in the program's words): the house's decimal grammar, as 64-bit values,
// blanks around each number dropped.

// --zone=SOUTH,NORTH in degrees, -90 <= SOUTH < NORTH <= 90; "north" and "south" are the halves.
std::optional<std::string> readZone(std::string_view text, ShapeSettings& shape);
// --sector=WEST,EAST in degrees, each from -180 to 180; WEST > EAST crosses the +-180
// meridian; the two must not be the same meridian.
std::optional<std::string> readSector(std::string_view text, ShapeSettings& shape);
// --scale=X,Y,Z: three finite factors greater than 0.
std::optional<std::string> readScale(std::string_view text, ShapeSettings& shape);
// --centre=X,Y,Z: three finite numbers.
std::optional<std::string> readCentre(std::string_view text, ShapeSettings& shape);

// Why the shape does not go with texture coordinates: the closing faces have no texture rule,
// and a sector across +-180 would take u out of 0 to 1; none when it does.
std::optional<std::string> textureRefusal(const ShapeSettings& shape);

}  // namespace orbiform

/*
 * Turns the text of the shape options into fields of ShapeSettings, or into a one-line refusal
 * that quotes the text. Each reader parses into local values and writes to `shape` only once its
 * checks have passed, so a refusal leaves the settings as they were. textureRefusal reads no text:
 * it judges settings already filled in, so it has to run after the options are read.
 */
#include "run/shape_words.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "worldfile/decimal_number.h"

namespace orbiform {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Exactly `count` finite numbers between commas; false for anything else.
template <std::size_t count>
bool readNumbers(std::string_view text, std::array<double, count>& values) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t comma = text.find(',');
    // Every field but the last needs a comma after it, and the last must have none: for two
    // values, "10" fails at the first field and "10,20,30" at the second.
    if ((comma == std::string_view::npos) != (i + 1 == count)) {
      return false;
    }
    const std::string_view field = trimmed(text.substr(0, comma));
    double value = 0.0;
    if (readDecimal(field, value) != NumberVerdict::ok || !std::isfinite(value)) {
      return false;
    }
    values[i] = value;
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return true;
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

std::optional<std::string> readZone(std::string_view text, ShapeSettings& shape) {
  std::array<double, 2> ends{};
  if (text == "north") {
    ends = {0.0, 90.0};
  } else if (text == "south") {
    ends = {-90.0, 0.0};
  } else if (!readNumbers(text, ends)) {
    return "--zone takes SOUTH,NORTH in degrees, or north or south, not " + quoted(text);
  }
  if (ends[0] < -90.0 || ends[1] > 90.0) {
    return "--zone's latitudes lie from -90 to 90, not " + quoted(text);
  }
  // Equal ends are refused too, as they leave no band between them.
  if (!(ends[0] < ends[1])) {
    return "--zone's south end must lie below its north end, not " + quoted(text);
  }
  // A zero keeps no sign: -0 and 0 are the same latitude.
  shape.south = ends[0] + 0.0;
  shape.north = ends[1] + 0.0;
  return std::nullopt;
}

std::optional<std::string> readSector(std::string_view text, ShapeSettings& shape) {
  std::array<double, 2> ends{};
  if (!readNumbers(text, ends)) {
    return "--sector takes WEST,EAST in degrees, not " + quoted(text);
  }
  if (ends[0] < -180.0 || ends[0] > 180.0 || ends[1] < -180.0 || ends[1] > 180.0) {
    return "--sector's longitudes lie from -180 to 180, not " + quoted(text);
  }
  // 180 and -180 are one meridian: an end there is taken on the side that keeps the sector
  // from crossing it, where that can be.
  if (ends[0] == 180.0 && ends[1] < 180.0) {
    ends[0] = -180.0;
  }
  // 170,-180 becomes 170 to 180, as 180,-170 became -180 to -170 above; left alone, west would
  // exceed east and the sector would count as crossing the meridian.
  if (ends[1] == -180.0 && ends[0] > -180.0) {
    ends[1] = 180.0;
  }
  // Tried on a copy, because sectorWidth needs both ends in place before it can judge them.
  ShapeSettings sector = shape;
  sector.west = ends[0] + 0.0;
  sector.east = ends[1] + 0.0;
  if (sector.sectorWidth() == 0.0) {
    return "--sector's two ends must be two meridians, not " + quoted(text);
  }
  shape = sector;
  return std::nullopt;
}

std::optional<std::string> readScale(std::string_view text, ShapeSettings& shape) {
  std::array<double, 3> factors{};
  // readNumbers lets only finite values through, so the sign is all that is left to check.
  if (!readNumbers(text, factors) || factors[0] <= 0.0 || factors[1] <= 0.0 || factors[2] <= 0.0) {
    return "--scale takes three factors X,Y,Z, each finite and greater than 0, not " + quoted(text);
  }
  shape.scale = factors;
  return std::nullopt;
}

std::optional<std::string> readCentre(std::string_view text, ShapeSettings& shape) {
  std::array<double, 3> centre{};
  if (!readNumbers(text, centre)) {
    return "--centre takes three finite numbers X,Y,Z, not " + quoted(text);
  }
  // Adding 0.0 turns -0 into 0 and changes no other value.
  shape.centre = {centre[0] + 0.0, centre[1] + 0.0, centre[2] + 0.0};
  return std::nullopt;
}

std::optional<std::string> textureRefusal(const ShapeSettings& shape) {
  if (shape.closed) {
    return std::string("--uv does not go with --closed: the closing faces have no texture rule");
  }
  // West above east is how a crossing sector is held, as in 170 to -170.
  if (shape.west > shape.east) {
    return std::string(
        "--uv does not go with a sector across the +-180 meridian: the map's u would leave 0 to 1");
  }
  return std::nullopt;
}

}  // namespace orbiform

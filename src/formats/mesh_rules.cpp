/*
 * Holds limits a mesh must keep to be written in another format, and words the complaints. A fault
 * tied to one input record is thrown as a WorldFileSyntaxError at its line and column, while too
 * many vertices for an output's indices is a ConvertError with no place in the input. Short
 * polygons only yield a warning text.
 */
#include "formats/mesh_rules.h"

#include <cmath>

#include "formats/convert_error.h"

namespace orbiform::formats {

std::string shortPolygonWarning(const MeshSummary& summary, std::string_view format,
                                std::optional<std::uint64_t> polygon) {
  if (summary.shortPolygons == 0) {
    return {};
  }
  return std::to_string(summary.shortPolygons) +
         (summary.shortPolygons == 1 ? " polygon" : " polygons") +
         " of fewer than three corners left out, as " + std::string(format) + " holds none " +
         (polygon ? "(the first is polygon " + std::to_string(*polygon) + ")"
                  : "(the first is on line " + std::to_string(summary.firstShortLine) + ")");
}

void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices) {
  for (std::size_t i = 0; i < record.corners.size(); ++i) {
    // Corners count from 0, so with 8 vertices 7 is the last allowed. The all-ones value stands
    // for a number beyond 64 bits and is no less than any vertex count, so this test catches it
    // too.
    if (record.corners[i] >= vertices) {
      const std::string corner = record.corners[i] == ~std::uint64_t{0}
                                     ? std::string("beyond 2^64")
                                     : std::to_string(record.corners[i]);
      throw WorldFileSyntaxError(
          record.line, record.cornerColumns[i],
          "corner " + corner + " names no vertex (the file has " + std::to_string(vertices) + ")");
    }
  }
}

bool fitsFloat(double value) {
  // 1e39 rounds to infinity and fails, as does NaN; 1e-60 rounds to 0 and passes.
  return std::isfinite(static_cast<float>(value));
}

std::string floatRangeFault(std::string_view holder, std::string_view found) {
  return "expected a coordinate within the range of a 32-bit float (" + std::string(holder) +
         "), found " + std::string(found);
}

void requireFloatRange(const WorldFileRecord& record, std::string_view holder) {
  const double values[3] = {record.vertex.x, record.vertex.y, record.vertex.z};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!fitsFloat(values[axis])) {
      throw WorldFileSyntaxError(
          record.line, record.textColumns[axis],
          floatRangeFault(holder, "'" + std::string(record.texts[axis]) + "'"));
    }
  }
}

void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format) {
  // Exactly 2^32 vertices pass, since the highest index is then 2^32 - 1.
  if (vertices > (std::uint64_t{1} << 32)) {
    throw ConvertError(std::to_string(vertices) + " vertices are more than " + std::string(format) +
                       " can name (2^32)");
  }
}

}  // namespace orbiform::formats

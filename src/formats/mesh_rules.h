#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mesh_summary.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {

// "2 polygons of fewer than three corners are left out, as FORMAT holds none (the first is
// on line 12)", or "(the first is polygon 5)" where `polygon` numbers it; empty when there are
// none.
std::string shortPolygonWarning(const MeshSummary& summary, std::string_view format,
                                std::optional<std::uint64_t> polygon = std::nullopt);

// Throws the WorldFileSyntaxError of a corner that names no vertex, when one does.
void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices);
// Whether a 32-bit float holds `value`: the float it rounds to is finite (what rounds to 0 is
// only rounded).
bool fitsFloat(double value);
// "expected a coordinate within the range of a 32-bit float (what STL holds), found FOUND".
std::string floatRangeFault(std::string_view holder, std::string_view found);
// Throws the WorldFileSyntaxError of a coordinate that a 32-bit float cannot hold, for
// `holder` ("what STL holds"), which the message names.
void requireFloatRange(const WorldFileRecord& record, std::string_view holder);
// The vertex count that indices of 32 bits can name, for `format`; a ConvertError beyond.
void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format);

}  // namespace orbiform::formats

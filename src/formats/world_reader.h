#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/vertex.h"
#include "system/byte_source.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {

// Called every so often with the lines read and the lines in all (0 when not yet known).
using ProgressReport = std::function<void(std::uint64_t line, std::uint64_t lines)>;

// What a converter needs to know of a world file before it writes: counts, and for the
// formats that hold them, the positions (as 32-bit floats) and the vertex normals.
struct WorldMeshSummary {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;       // with at least three corners: the faces every format gets
  std::uint64_t shortPolygons = 0;  // with fewer, which only some formats hold
  std::uint64_t firstShortLine = 0;
  std::uint64_t triangles = 0;  // after splitting every polygon into a fan
  std::uint64_t mostCorners = 0;
  std::vector<float> positions;  // x, y, z a vertex, when asked for
  std::vector<float> normals;    // x, y, z a vertex, unit length, when asked for
};

enum class Keep { counts, positions };

// Per-vertex normals: the direction from the centre when every vertex lies within 10^-6 of
// the mean radius from it (relative), otherwise the area-weighted mean of the faces around.
enum class Normals { none, wanted };

// Reads the whole file once. A corner that names no vertex is a WorldFileSyntaxError, and
// so is a coordinate beyond the 32-bit float range when the positions are held: they are held
// as floats, for `holder` ("what STL holds", say), which the message names.
WorldMeshSummary summarizeWorldFile(RereadableSource& source, Keep keep, Normals normals,
                                    const ProgressReport& progress, std::string_view holder);

// Throws the error of a coordinate that a 32-bit float cannot hold, for `holder`.
void requireFloatRange(const WorldFileRecord& record, std::string_view holder);

// "2 polygons of fewer than three corners are left out, as FORMAT holds none (the first is
// on line 12)", or empty when there are none.
std::string shortPolygonWarning(const WorldMeshSummary& summary, std::string_view format);

// Throws the error of a corner that names no vertex, when one does.
void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices);

// Every corner in the other formats' order: the world file's reversed (counter-clockwise seen
// from outside).
inline void reverseCorners(std::span<const std::uint64_t> corners,
                           std::vector<std::uint64_t>& reversed) {
  reversed.assign(corners.rbegin(), corners.rend());
}

}  // namespace orbiform::formats

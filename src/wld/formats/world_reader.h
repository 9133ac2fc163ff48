#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "mesh/vertex.h"
#include "system/byte_source.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {

// Called every so often with the lines read and the lines in all (0 when not yet known).
using ProgressReport = std::function<void(std::uint64_t line, std::uint64_t lines)>;

// What a converter needs to know of a world file before it writes: counts, and for the
// formats that hold them, the positions (as 32-bit floats) and the vertex normals.
struct WorldMeshSummary {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;   // with at least three corners: the faces a format gets
  std::uint64_t triangles = 0;  // after splitting every polygon into a fan
  std::uint64_t mostCorners = 0;
  std::vector<float> positions;  // x, y, z a vertex, when asked for
  std::vector<float> normals;    // x, y, z a vertex, unit length, when asked for
};

enum class Keep { counts, positions };

// Per-vertex normals: the direction from the centre when every vertex lies within 10^-6 of
// the mean radius from it (relative), otherwise the area-weighted mean of the faces around.
enum class Normals { none, wanted };

// Reads the whole file once. A corner that names no vertex is a WorldFileSyntaxError.
WorldMeshSummary summarizeWorldFile(ByteSource& source, Keep keep, Normals normals,
                                    const ProgressReport& progress);

// Throws the error of a corner that names no vertex, when one does.
void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices);

// Every corner in the other formats' order: the world file's reversed (counter-clockwise seen
// from outside).
inline void reverseCorners(std::span<const std::uint64_t> corners,
                           std::vector<std::uint64_t>& reversed) {
  reversed.assign(corners.rbegin(), corners.rend());
}

}  // namespace orbiform::wld

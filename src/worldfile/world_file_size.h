#pragma once

#include <cstdint>

#include "maths/whole_count.h"

namespace orbiform {

// A true lower bound of the world file's size in bytes, saturated at the largest 64-bit
// value: every vertex line at its shortest (" 0 , 0 , 0 ,"), the count lines and the polygon
// lines exactly, as their corners are the known indices. Never more than a run writes, so a
// refusal on it never stops a run that would fit. With triangles, each band's polygons are
// counted in polygonCount as two triangles each.
std::uint64_t leastWorldFileSize(const WholeCount& vertexCount, const WholeCount& polygonCount,
                                 const WholeCount& longitudeLines, bool triangles = false);

// The same for any mesh of these counts, its corners unknown: each vertex line at its
// shortest, and each polygon line too ("3,0, 0 , 0 ,0,").
std::uint64_t leastMeshWorldFileSize(const WholeCount& vertexCount, const WholeCount& polygonCount);

}  // namespace orbiform

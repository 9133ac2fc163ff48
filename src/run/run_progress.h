#pragma once

#include <cstdint>
#include <string>

#include "maths/whole_count.h"

namespace orbiform {

// "Vertices 1200 of 3998002, polygons 0 of 4000000 (0%)": the lines written so far of each
// pass, and of both together in per cent.
std::string progressText(std::uint64_t vertices, const WholeCount& vertexTotal,
                         std::uint64_t polygons, const WholeCount& polygonTotal);

}  // namespace orbiform

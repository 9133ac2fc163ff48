#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maths/whole_count.h"

namespace orbiform {

// "orbiform: writing DAZAZOVO.WLD: 0% (vertices 1200 of 3998002, polygons 0 of 4000000)": the
// share of both passes' lines written so far, then the lines of each pass; in the form wld's
// progress lines take too (PROGRAM: WHAT NAME: N% (DETAIL)).
std::string progressText(std::string_view fileName, std::uint64_t vertices,
                         const WholeCount& vertexTotal, std::uint64_t polygons,
                         const WholeCount& polygonTotal);

}  // namespace orbiform

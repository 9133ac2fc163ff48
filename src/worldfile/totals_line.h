#pragma once

#include <string>
#include <string_view>

#include "maths/whole_count.h"

namespace orbiform {

inline constexpr std::string_view totalsLineTemplate =
    "    Total vertices saved: ##########        Total polygons saved: ##########";

// The totals line of the end screen and of the preview.
std::string formatTotalsLine(const WholeCount& vertexTotal, const WholeCount& polygonTotal);

}  // namespace orbiform

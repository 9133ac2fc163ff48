#pragma once

#include <cstdint>
#include <vector>

namespace orbiform {

inline constexpr int testMapWidth = 1024;
inline constexpr int testMapHeight = 512;

// An equirectangular test map, RGBA rows from the top (north): longitude -180 at the left edge,
// 0 in the middle, growing eastwards to the right. Sea blue, the north half lighter; a dark
// line every 30 degrees, the equator red, meridian 0 yellow; a white "F" north-east of the
// middle, which no turn or mirror leaves unchanged, so that a viewer shows at a glance
// whether north is up and east to the right.
std::vector<std::uint8_t> drawTestMap();

}  // namespace orbiform

#pragma once

namespace orbiform {

// Selects the layout of a polygon's line in the world file.
enum class PolygonKind { southCap, band, northCap };

}  // namespace orbiform

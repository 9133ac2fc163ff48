/*
 * Gathers a mesh's counts and bounds as it is read, starting from emptySummary, and compares the
 * counts of two reads.
 */
#include "formats/mesh_summary.h"

#include <algorithm>
#include <limits>

namespace orbiform::formats {

void MeshSummary::takePoint(const std::array<float, 3>& point) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    low[axis] = std::min(low[axis], point[axis]);
    high[axis] = std::max(high[axis], point[axis]);
  }
}

void MeshSummary::takePolygon(std::size_t corners, std::uint64_t line) {
  ++polygons;
  mostCorners = std::max<std::uint64_t>(mostCorners, corners);
  // Returning early also keeps corners - 2 from wrapping below zero; a polygon of 5 corners adds 3
  // triangles.
  if (corners < 3) {
    if (shortPolygons++ == 0) {
      firstShortLine = line;
    }
    return;
  }
  triangles += corners - 2;
}

bool MeshSummary::sameMeshAs(const MeshSummary& first) const {
  return vertices == first.vertices && polygons == first.polygons &&
         shortPolygons == first.shortPolygons && triangles == first.triangles &&
         mostCorners == first.mostCorners;
}

MeshSummary emptySummary(std::uint64_t vertices) {
  MeshSummary summary;
  summary.vertices = vertices;
  // Inverted infinite bounds let the first point set both; zeros would pull the origin in.
  summary.low.fill(std::numeric_limits<float>::infinity());
  summary.high.fill(-std::numeric_limits<float>::infinity());
  return summary;
}

}  // namespace orbiform::formats

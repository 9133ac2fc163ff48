#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orbiform::formats {

// What a mesh holds, as its first read found it: everything a writer's header needs.
struct MeshSummary {
  bool whole = false;  // false while only the vertex count is known
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;       // every polygon, the short ones too
  std::uint64_t shortPolygons = 0;  // of fewer than three corners
  std::uint64_t firstShortLine = 0;
  std::uint64_t triangles = 0;  // of the other polygons, each a fan
  std::uint64_t mostCorners = 0;
  // The bounds of the positions as 32-bit floats, in the file's own axes; when points were
  // taken and there is a vertex.
  std::array<float, 3> low{}, high{};
  std::uint64_t hash = 0;           // of the bytes read, when the input is read again
  std::uint64_t texturePoints = 0;  // where a writer holds them apart from the vertices

  void takePoint(const std::array<float, 3>& point);
  // A polygon of `corners` corners, on `line` of the input (for the warning).
  void takePolygon(std::size_t corners, std::uint64_t line);
  // Counts the same as `first` (the bytes are judged by their hash).
  bool sameMeshAs(const MeshSummary& first) const;
};

// The first summary with no point taken yet.
MeshSummary emptySummary(std::uint64_t vertices);

}  // namespace orbiform::formats

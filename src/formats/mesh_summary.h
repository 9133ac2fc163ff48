#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mean_centre.h"
#include "mesh/vertex.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {

// A later read of the input found other bytes than the first: "FILE changed while it was
// read".
class InputChanged : public std::runtime_error {
 public:
  InputChanged() : std::runtime_error("changed while it was read") {}
};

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

// "2 polygons of fewer than three corners are left out, as FORMAT holds none (the first is
// on line 12)", or empty when there are none.
std::string shortPolygonWarning(const MeshSummary& summary, std::string_view format);

// Throws the WorldFileSyntaxError of a corner that names no vertex, when one does.
void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices);
// Throws the WorldFileSyntaxError of a coordinate that a 32-bit float cannot hold, for
// `holder` ("what STL holds"), which the message names.
void requireFloatRange(const WorldFileRecord& record, std::string_view holder);
// The vertex count that indices of 32 bits can name, for `format`; a ConvertError beyond.
void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format);

// Every position as 32-bit floats and, when asked for, every vertex normal: the direction
// from the centre when every vertex lies within 10^-6 of the mean radius from it (relative),
// otherwise the area-weighted mean of the faces around. Taken in file order.
class HeldVertices {
 public:
  explicit HeldVertices(bool normals) : m_normals(normals) {}
  // Room for `vertices` when the input's `size` (when known) can hold that many lines.
  void expect(std::uint64_t vertices, std::optional<std::uint64_t> size);
  void add(const Vertex& value, const std::array<float, 3>& point);
  // A polygon in the world file's order (clockwise seen from outside), corners in range.
  void addPolygon(std::span<const std::uint64_t> corners);
  // After the last polygon: the normals settle.
  void finish();

  std::array<float, 3> position(std::uint64_t vertex) const {
    const float* p = &m_positions[vertex * 3];
    return {p[0], p[1], p[2]};
  }
  std::array<float, 3> normal(std::uint64_t vertex) const {
    const float* n = &m_normalSums[vertex * 3];
    return {n[0], n[1], n[2]};
  }
  std::uint64_t count() const { return m_positions.size() / 3; }

 private:
  bool m_normals;
  std::vector<float> m_positions;   // x, y, z a vertex
  std::vector<float> m_normalSums;  // the same, summed and at the end made unit length
  MeanCentre m_mean;
};

}  // namespace orbiform::formats

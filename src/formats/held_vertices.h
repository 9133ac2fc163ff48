#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/mean_centre.h"
#include "mesh/vertex.h"

namespace orbiform::formats {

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

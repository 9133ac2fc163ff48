#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/mesh_reader.h"

namespace orbiform::formats {

// The texture points (8 bytes a vertex) and normals (12) of a file's vertices, kept in file
// order for a conversion that carries them into another format; only those asked for are kept.
class CarriedExtras {
 public:
  // Which of them are kept; nothing is until this is called.
  void keep(const VertexExtras& kept) { m_kept = kept; }
  const VertexExtras& kept() const { return m_kept; }
  bool keepsAny() const { return m_kept.texture || m_kept.normals; }
  // Room for `vertices` when the input's `size` (when known) can hold that many records.
  void expect(std::uint64_t vertices, std::optional<std::uint64_t> size);
  void add(const ExtraValues& values);

  std::array<float, 2> texture(std::uint64_t vertex) const {
    return {m_textures[vertex * 2], m_textures[vertex * 2 + 1]};
  }
  std::array<float, 3> normal(std::uint64_t vertex) const {
    const float* n = &m_normals[vertex * 3];
    return {n[0], n[1], n[2]};
  }

 private:
  VertexExtras m_kept;
  std::vector<float> m_textures;  // u, v a vertex
  std::vector<float> m_normals;   // x, y, z a vertex
};

}  // namespace orbiform::formats

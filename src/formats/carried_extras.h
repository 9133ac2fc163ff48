#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/mesh_reader.h"

namespace orbiform::formats {

// The texture points (8 bytes a vertex) and normals (12) of a file's vertices, kept by vertex
// for a conversion that carries them into another format; only those asked for are kept.
class CarriedExtras final : public ExtrasSink {
 public:
  // Which of them are kept, and whether the file's texture points have v = 0 at the image's
  // top; nothing is kept until this is called.
  void keep(const VertexExtras& kept, bool fromTop = false) {
    m_kept = kept;
    m_fromTop = fromTop;
  }
  const VertexExtras& kept() const { return m_kept; }
  bool keepsAny() const { return m_kept.texture || m_kept.normals; }
  // Room for `vertices` when the input's `size` (when known) can hold that many records.
  void expect(std::uint64_t vertices, std::optional<std::uint64_t> size);

  // Whether each kept value of `vertices` vertices was given.
  bool holdsAll(std::uint64_t vertices) const {
    return (!m_kept.texture || m_textures.size() == vertices * 2) &&
           (!m_kept.normals || m_normals.size() == vertices * 3);
  }

  void setTexture(std::uint64_t vertex, const std::array<float, 2>& point) override;
  void setNormal(std::uint64_t vertex, const std::array<float, 3>& normal) override;

  // u, and v with 1 at the top of the image.
  std::array<float, 2> texture(std::uint64_t vertex) const {
    const std::array<float, 2> point = held(vertex);
    return m_fromTop ? std::array<float, 2>{point[0], 1.0f - point[1]} : point;
  }
  // u, and v with 0 at the top: a file's own from the top unchanged.
  std::array<float, 2> textureFromTop(std::uint64_t vertex) const {
    const std::array<float, 2> point = held(vertex);
    return m_fromTop ? point : std::array<float, 2>{point[0], 1.0f - point[1]};
  }
  std::array<float, 3> normal(std::uint64_t vertex) const {
    const float* n = &m_normals[vertex * 3];
    return {n[0], n[1], n[2]};
  }

 private:
  std::array<float, 2> held(std::uint64_t vertex) const {
    return {m_textures[vertex * 2], m_textures[vertex * 2 + 1]};
  }

  VertexExtras m_kept;
  bool m_fromTop = false;
  std::vector<float> m_textures;  // u, v a vertex
  std::vector<float> m_normals;   // x, y, z a vertex
};

}  // namespace orbiform::formats

#include "formats/carried_extras.h"

#include <algorithm>

namespace orbiform::formats {
namespace {

// The values of `vertex` in `values`, `width` a vertex, made room for: a reader gives a vertex
// only once it has found the file holds it, so what grows is in proportion to what was read.
void put(std::vector<float>& values, std::uint64_t vertex, const float* value, std::size_t width) {
  const std::size_t at = static_cast<std::size_t>(vertex) * width;
  if (values.size() < at + width) {
    values.resize(at + width);
  }
  std::copy(value, value + width, values.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

void CarriedExtras::expect(std::uint64_t vertices, std::optional<std::uint64_t> size) {
  // A vertex record holds a byte at least for each of its x, y, z and the values kept; a count
  // the file cannot hold grows with what is read, and the reader finds the file short.
  const std::uint64_t least = 3u + (m_kept.texture ? 2u : 0u) + (m_kept.normals ? 3u : 0u);
  if (!size || vertices > *size / least) {
    return;
  }
  if (m_kept.texture) {
    m_textures.reserve(static_cast<std::size_t>(vertices) * 2);
  }
  if (m_kept.normals) {
    m_normals.reserve(static_cast<std::size_t>(vertices) * 3);
  }
}

void CarriedExtras::setTexture(std::uint64_t vertex, const std::array<float, 2>& point) {
  if (m_kept.texture) {
    put(m_textures, vertex, point.data(), 2);
  }
}

void CarriedExtras::setNormal(std::uint64_t vertex, const std::array<float, 3>& normal) {
  if (m_kept.normals) {
    put(m_normals, vertex, normal.data(), 3);
  }
}

}  // namespace orbiform::formats

#include "formats/carried_extras.h"

namespace orbiform::formats {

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

void CarriedExtras::add(const ExtraValues& values) {
  if (m_kept.texture) {
    m_textures.insert(m_textures.end(), values.texture.begin(), values.texture.end());
  }
  if (m_kept.normals) {
    m_normals.insert(m_normals.end(), values.normal.begin(), values.normal.end());
  }
}

}  // namespace orbiform::formats

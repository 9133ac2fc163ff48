#include "formats/corner_triples.h"

#include <algorithm>
#include <bit>

#include "system/interrupts.h"

namespace orbiform::formats {

void CornerTriples::compact() {
  throwIfInterrupted();
  std::sort(m_triples.begin(), m_triples.end());
  m_triples.erase(std::unique(m_triples.begin(), m_triples.end()), m_triples.end());
  m_triples.shrink_to_fit();
  m_compacted = m_triples.size();
}

std::uint64_t CornerTriples::placeOf(const Triple& triple) const {
  const auto at = std::lower_bound(m_triples.begin(), m_triples.end(), triple);
  return at == m_triples.end() || *at != triple
             ? none
             : static_cast<std::uint64_t>(at - m_triples.begin());
}

void UsedValues::settle() {
  m_before.resize(m_marks.size());
  std::uint64_t used = 0;
  for (std::size_t i = 0; i < m_marks.size(); ++i) {
    m_before[i] = used;
    used += static_cast<std::uint64_t>(std::popcount(m_marks[i]));
  }
  m_values.assign(static_cast<std::size_t>(used) * m_width, 0.0f);
}

std::size_t UsedValues::place(std::uint64_t value) const {
  const std::uint64_t word = m_marks[value / 64];
  const std::uint64_t below = word & ((std::uint64_t{1} << (value % 64)) - 1);
  return static_cast<std::size_t>(m_before[value / 64] +
                                  static_cast<std::uint64_t>(std::popcount(below)));
}

}  // namespace orbiform::formats

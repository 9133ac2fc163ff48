/*
 * Keeps a mesh's distinct corners as one sorted run, where a corner's index is its place. Lookups
 * are binary searches, so they hold only after finish(); a later add() appends out of order.
 */
#include "formats/corner_triples.h"

#include <algorithm>
#include <numeric>

#include "system/interrupts.h"

namespace orbiform::formats {

template <typename Index>
void CornerTriples<Index>::compact() {
  throwIfInterrupted();
  // Sorting comes first because std::unique drops only neighbouring repeats.
  std::sort(m_triples.begin(), m_triples.end());
  m_triples.erase(std::unique(m_triples.begin(), m_triples.end()), m_triples.end());
  m_triples.shrink_to_fit();
  // Sets the next threshold in add(): with 10000 distinct corners left, it compacts again at
  // 19096.
  m_compacted = m_triples.size();
}

template <typename Index>
std::uint64_t CornerTriples<Index>::placeOf(const CornerParts& parts) const {
  const Triple triple = of(parts);
  const auto at = std::lower_bound(m_triples.begin(), m_triples.end(), triple);
  // The search may stop at a larger triple, hence the equality test.
  return at == m_triples.end() || *at != triple
             ? noPlace
             : static_cast<std::uint64_t>(at - m_triples.begin());
}

template <typename Index>
std::vector<Index> CornerTriples<Index>::placesBy(Index Triple::*by) const {
  throwIfInterrupted();
  std::vector<Index> places(m_triples.size());
  std::iota(places.begin(), places.end(), Index{0});
  const auto before = [&](Index a, Index b) {
    const Index partA = m_triples[a].*by;
    const Index partB = m_triples[b].*by;
    // Ties go by place, which fixes the order; `none`, the largest Index, sorts last.
    return partA < partB || (partA == partB && a < b);
  };
  // Where the texture points or normals are numbered as the vertices are, they are in order
  // already.
  if (!std::is_sorted(places.begin(), places.end(), before)) {
    std::sort(places.begin(), places.end(), before);
  }
  return places;
}

template class CornerTriples<std::uint32_t>;
template class CornerTriples<std::uint64_t>;

}  // namespace orbiform::formats

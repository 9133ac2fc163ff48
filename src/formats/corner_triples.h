#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <vector>

namespace orbiform::formats {

// A corner's vertex, texture point and normal, counted from 0; `none` for a part it does not
// name or that is not carried.
struct CornerParts {
  static constexpr std::uint64_t none = ~std::uint64_t{0};
  std::uint64_t vertex = 0;
  std::uint64_t texture = none;
  std::uint64_t normal = none;
};

// The distinct corners of a mesh whose faces name a vertex, a texture point and a normal apart
// (OBJ), each to become one vertex, in the order of their vertex, then texture point, then
// normal: where every corner names the same three, the vertices keep their order. `Index` is
// 32 bits wide where every number a corner may name, and every place, fits: 12 bytes a corner.
template <typename Index>
class CornerTriples {
 public:
  static constexpr Index none = ~Index{0};
  // The place of a triple never added.
  static constexpr std::uint64_t noPlace = ~std::uint64_t{0};
  struct Triple {
    Index vertex = 0;
    Index texture = none;
    Index normal = none;
    auto operator<=>(const Triple&) const = default;
  };
  static Triple of(const CornerParts& parts) {
    return {static_cast<Index>(parts.vertex), narrow(parts.texture), narrow(parts.normal)};
  }

  // While the faces are read. Repeats are dropped now and then, so that what is held stays
  // within half as much again as the distinct corners.
  void add(const CornerParts& parts) {
    m_triples.push_back(of(parts));
    if (m_triples.size() >= m_compacted + m_compacted / 2 + leastGrowth) {
      compact();
    }
  }
  // After the last: each once, in order.
  void finish() { compact(); }

  std::uint64_t size() const { return m_triples.size(); }
  const Triple& operator[](std::uint64_t place) const {
    return m_triples[static_cast<std::size_t>(place)];
  }
  // The place of a corner, once finished; noPlace where it was never added.
  std::uint64_t placeOf(const CornerParts& parts) const;
  // Every place, in the order of the part `by` names (texture or normal), so that a read of
  // those values in file order hands each to its places without holding it.
  std::vector<Index> placesBy(Index Triple::*by) const;

 private:
  static constexpr std::size_t leastGrowth = 4096;
  static Index narrow(std::uint64_t part) {
    return part == CornerParts::none ? none : static_cast<Index>(part);
  }
  void compact();

  // A deque grows without a copy of what it holds.
  std::deque<Triple> m_triples;
  std::size_t m_compacted = 0;
};

extern template class CornerTriples<std::uint32_t>;
extern template class CornerTriples<std::uint64_t>;

}  // namespace orbiform::formats

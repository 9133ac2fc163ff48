#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "wld/hash_bits.h"

namespace orbiform::wld {

// An edge with its smaller vertex first: one key for both directions. Vertex indices below
// 2^32 share one word; wider ones take two.
struct NarrowEdgeKey {
  std::uint64_t bits = 0;  // 0 is never an edge: the larger index is at least 1
  static NarrowEdgeKey of(std::uint64_t low, std::uint64_t high) { return {(low << 32) | high}; }
  bool empty() const { return bits == 0; }
  std::uint64_t hash() const { return mixBits(bits); }
  friend bool operator==(const NarrowEdgeKey&, const NarrowEdgeKey&) = default;
};

struct WideEdgeKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  static WideEdgeKey of(std::uint64_t l, std::uint64_t h) { return {l, h}; }
  bool empty() const { return high == 0; }
  std::uint64_t hash() const { return mixBits(low ^ mixBits(high)); }
  friend bool operator==(const WideEdgeKey&, const WideEdgeKey&) = default;
};

// Counts every use of every edge exactly, each direction apart, in a table of fixed size: an
// open-addressed hash of the edges themselves, so an edge used four times counts four. Counts
// stop at 255, which is all a judge of "exactly once each way" needs.
template <typename Key>
class EdgeTable {
 public:
  struct Entry {
    Key key{};
    std::uint64_t firstAndCounts = 0;  // first polygon (48 bits), forward and reverse (8 each)
  };
  static constexpr std::uint64_t maxPolygon = (std::uint64_t{1} << 48) - 1;

  // The largest power-of-two table within `bytes`, but no larger than `expected` edges need.
  EdgeTable(std::size_t bytes, std::uint64_t expected) {
    std::size_t slots = std::bit_floor(std::max<std::size_t>(bytes / sizeof(Entry), 16));
    const std::uint64_t wanted = std::bit_ceil(std::max<std::uint64_t>(expected * 2, 16));
    slots = static_cast<std::size_t>(std::min<std::uint64_t>(slots, wanted));
    m_mask = slots - 1;
    m_limit = slots / 4 * 3;
    m_entries = std::make_unique<Entry[]>(slots);
  }

  // Edges the table takes before it counts as full.
  std::size_t limit() const { return m_limit; }

  // False when the table is full and the use was not counted.
  bool add(Key key, std::uint64_t hash, bool forward, std::uint64_t polygon) {
    std::size_t slot = static_cast<std::size_t>(hash) & m_mask;
    for (;;) {
      Entry& entry = m_entries[slot];
      if (entry.key.empty()) {
        if (m_used == m_limit) {
          return false;
        }
        ++m_used;
        entry.key = key;
        entry.firstAndCounts = std::min(polygon, maxPolygon) << 16;
        bump(entry, forward);
        return true;
      }
      if (entry.key == key) {
        bump(entry, forward);
        return true;
      }
      slot = (slot + 1) & m_mask;
    }
  }

  // Hands every edge to f(forward, reverse, firstPolygon) and empties the table.
  template <typename F>
  void drain(F&& f) {
    for (std::size_t slot = 0; slot <= m_mask; ++slot) {
      Entry& entry = m_entries[slot];
      if (!entry.key.empty()) {
        f(static_cast<unsigned>((entry.firstAndCounts >> 8) & 0xff),
          static_cast<unsigned>(entry.firstAndCounts & 0xff), entry.firstAndCounts >> 16);
        entry = {};
      }
    }
    m_used = 0;
  }

  void clear() {
    std::fill(m_entries.get(), m_entries.get() + m_mask + 1, Entry{});
    m_used = 0;
  }

 private:
  static void bump(Entry& entry, bool forward) {
    const int shift = forward ? 8 : 0;
    if (((entry.firstAndCounts >> shift) & 0xff) != 0xff) {
      entry.firstAndCounts += std::uint64_t{1} << shift;
    }
  }

  std::unique_ptr<Entry[]> m_entries;
  std::size_t m_mask = 0;
  std::size_t m_limit = 0;
  std::size_t m_used = 0;
};

}  // namespace orbiform::wld

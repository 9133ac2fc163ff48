#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/hash_bits.h"
#include "system/interrupts.h"

namespace orbiform::wld {

// An edge with its smaller vertex first: one key for both directions. Vertex indices below
// 2^32 share one word; wider ones take two.
struct NarrowEdgeKey {
  std::uint64_t bits = 0;  // 0 is never an edge: the larger index is at least 1
  static NarrowEdgeKey of(std::uint64_t low, std::uint64_t high) { return {(low << 32) | high}; }
  bool empty() const { return bits == 0; }
  std::uint64_t low() const { return bits >> 32; }
  std::uint64_t highIndex() const { return bits & 0xffffffffu; }
  std::uint64_t hash() const { return formats::mixBits(bits); }
  friend bool operator==(const NarrowEdgeKey&, const NarrowEdgeKey&) = default;
};

struct WideEdgeKey {
  std::uint64_t lowIndex = 0;
  std::uint64_t high = 0;
  static WideEdgeKey of(std::uint64_t l, std::uint64_t h) { return {l, h}; }
  bool empty() const { return high == 0; }
  std::uint64_t low() const { return lowIndex; }
  std::uint64_t highIndex() const { return high; }
  std::uint64_t hash() const { return formats::mixBits(lowIndex ^ formats::mixBits(high)); }
  friend bool operator==(const WideEdgeKey&, const WideEdgeKey&) = default;
};

// The uses of one edge: the first polygon (48 bits), then the uses in the key's direction and
// against it (8 bits each). Counts stop at 255, which is all a judge of "exactly once each
// way" needs.
struct EdgeUses {
  static constexpr std::uint64_t maxPolygon = (std::uint64_t{1} << 48) - 1;

  static std::uint64_t one(bool forward, std::uint64_t polygon) {
    return (std::min(polygon, maxPolygon) << 16) | (forward ? 0x100u : 0x1u);
  }
  static std::uint64_t merged(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t forward =
        std::min<std::uint64_t>(((a >> 8) & 0xff) + ((b >> 8) & 0xff), 255);
    const std::uint64_t reverse = std::min<std::uint64_t>((a & 0xff) + (b & 0xff), 255);
    return (std::min(a >> 16, b >> 16) << 16) | (forward << 8) | reverse;
  }
  static unsigned forward(std::uint64_t uses) { return static_cast<unsigned>((uses >> 8) & 0xff); }
  static unsigned reverse(std::uint64_t uses) { return static_cast<unsigned>(uses & 0xff); }
  static std::uint64_t firstPolygon(std::uint64_t uses) { return uses >> 16; }
};

// One edge's uses as a table holds them and as the temporary file carries them.
template <typename Key>
struct EdgeRecord {
  Key key{};
  std::uint64_t uses = 0;
};

// Puts the record in the first free place of a line of `size`, or merges it into the place that
// holds its edge. False when the line is full of other edges.
template <typename Key>
bool mergeIntoLine(EdgeRecord<Key>* line, std::size_t size, const EdgeRecord<Key>& record) {
  for (std::size_t i = 0; i < size; ++i) {
    if (line[i].key.empty()) {
      line[i] = record;
      return true;
    }
    if (line[i].key == record.key) {
      line[i].uses = EdgeUses::merged(line[i].uses, record.uses);
      return true;
    }
  }
  return false;
}

// Hands every record held among `count` places to f and empties the places; a table may be
// large, so an interrupt ends it on the way.
template <typename Key, typename F>
void drainPlaces(EdgeRecord<Key>* entries, std::size_t count, F& f) {
  constexpr std::size_t interruptEvery = std::size_t{1} << 16;
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (slot % interruptEvery == 0) {
      throwIfInterrupted();
    }
    EdgeRecord<Key>& entry = entries[slot];
    if (!entry.key.empty()) {
      f(entry);
      entry = {};
    }
  }
}

// Every edge in a table of fixed size, open-addressed by a mixed hash of the edge: no order of
// the file makes it slow.
template <typename Key>
class HashedEdgeTable {
 public:
  explicit HashedEdgeTable(std::size_t bytes) {
    const std::size_t slots =
        std::bit_floor(std::max<std::size_t>(bytes / sizeof(EdgeRecord<Key>), 16));
    m_mask = slots - 1;
    m_limit = slots / 4 * 3;
    m_entries = std::make_unique<EdgeRecord<Key>[]>(slots);
  }

  // False when the table is full and the record was not taken.
  bool merge(const EdgeRecord<Key>& record) {
    std::size_t slot = static_cast<std::size_t>(record.key.hash()) & m_mask;
    for (;;) {
      EdgeRecord<Key>& entry = m_entries[slot];
      if (entry.key.empty()) {
        if (m_used == m_limit) {
          return false;
        }
        ++m_used;
        entry = record;
        return true;
      }
      if (entry.key == record.key) {
        entry.uses = EdgeUses::merged(entry.uses, record.uses);
        return true;
      }
      slot = (slot + 1) & m_mask;
    }
  }

  // Hands every record to f and empties the table.
  template <typename F>
  void drain(F&& f) {
    drainPlaces(m_entries.get(), m_mask + 1, f);
    m_used = 0;
  }

 private:
  std::unique_ptr<EdgeRecord<Key>[]> m_entries;
  std::size_t m_mask = 0;
  std::size_t m_limit = 0;
  std::size_t m_used = 0;
};

// The edges whose smaller vertex lies in a range of `lows()` vertices from a first one. Each
// vertex has a line of four places of its own, in the order of the vertices, so a file whose
// polygons name nearby vertices (every file this program writes) walks the table in order;
// the edges of a vertex that has more than four go to a hashed overflow.
template <typename Key>
class LocalEdgeTable {
 public:
  static constexpr std::size_t line = 4;

  // The vertices whose edges a table of `bytes` holds.
  static std::uint64_t lowsWithin(std::size_t bytes) {
    const std::size_t entries = std::max<std::size_t>(bytes / sizeof(EdgeRecord<Key>), 64);
    return std::max<std::size_t>(entries / 4 * 3 / line, 1);
  }

  // Within `bytes`, for at most `mostLows` vertices (at least 1).
  LocalEdgeTable(std::size_t bytes, std::uint64_t mostLows)
      : m_lows(static_cast<std::size_t>(
            std::max<std::uint64_t>(std::min<std::uint64_t>(lowsWithin(bytes), mostLows), 1))),
        m_home(std::make_unique<EdgeRecord<Key>[]>(m_lows * line)),
        m_overflow(overflowBytes(bytes, m_lows)) {}

  std::uint64_t lows() const { return m_lows; }
  // The table must be empty.
  void start(std::uint64_t firstLow) { m_first = firstLow; }

  // The record's smaller vertex must lie in the range. False when the table is full and the
  // record was not taken.
  bool merge(const EdgeRecord<Key>& record) {
    EdgeRecord<Key>* home = &m_home[static_cast<std::size_t>(record.key.low() - m_first) * line];
    return mergeIntoLine(home, line, record) || m_overflow.merge(record);
  }

  // Hands every record to f and empties the table.
  template <typename F>
  void drain(F&& f) {
    drainPlaces(m_home.get(), m_lows * line, f);
    m_overflow.drain(f);
  }

 private:
  // The overflow takes a quarter of the table, and no more places than the lines hold.
  static std::size_t overflowBytes(std::size_t bytes, std::size_t lows) {
    const std::size_t entries = std::max<std::size_t>(bytes / sizeof(EdgeRecord<Key>), 64);
    return std::min(entries / 4, lows * line) * sizeof(EdgeRecord<Key>);
  }

  std::size_t m_lows;
  std::unique_ptr<EdgeRecord<Key>[]> m_home;
  HashedEdgeTable<Key> m_overflow;
  std::uint64_t m_first = 0;
};

// The edges of a sliding range of smaller vertices, a line of four places each, for counting
// the uses of nearby polygons together before they go to disk: vertices that fall behind the
// range hand their edges on. A use the window cannot take (a vertex behind it, or a fifth
// edge) is handed on by the caller as it is.
template <typename Key>
class EdgeWindow {
 public:
  static constexpr std::size_t line = 4;

  explicit EdgeWindow(std::size_t bytes)
      : m_lows(std::max<std::size_t>(bytes / sizeof(EdgeRecord<Key>) / line, 1)),
        m_entries(std::make_unique<EdgeRecord<Key>[]>(m_lows * line)) {}

  // False when the use was not taken. f(record) takes what falls behind the range.
  template <typename F>
  bool merge(const EdgeRecord<Key>& record, F&& f) {
    const std::uint64_t low = record.key.low();
    if (low < m_first) {
      return false;
    }
    if (low - m_first >= m_lows) {
      retire(low + 1 - m_lows, f);
    }
    return mergeIntoLine(&m_entries[static_cast<std::size_t>(low % m_lows) * line], line, record);
  }

  // Hands on every edge whose smaller vertex is below `first`, and starts the range there.
  template <typename F>
  void retire(std::uint64_t first, F&& f) {
    const std::uint64_t count = std::min<std::uint64_t>(first - m_first, m_lows);
    for (std::uint64_t i = 0; i < count; ++i) {
      EdgeRecord<Key>* home = &m_entries[static_cast<std::size_t>((m_first + i) % m_lows) * line];
      for (std::size_t j = 0; j < line && !home[j].key.empty(); ++j) {
        f(home[j]);
        home[j] = {};
      }
    }
    m_first = first;
  }

  template <typename F>
  void drain(F&& f) {
    retire(m_first + m_lows, f);
  }

 private:
  std::size_t m_lows;
  std::unique_ptr<EdgeRecord<Key>[]> m_entries;
  std::uint64_t m_first = 0;
};

}  // namespace orbiform::wld

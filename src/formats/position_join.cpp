#include "formats/position_join.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <span>
#include <utility>

#include "formats/hash_bits.h"
#include "system/interrupts.h"

namespace orbiform::formats {

namespace {

// A vertex's position, bit for bit, and its index.
using Record = std::array<std::uint64_t, 4>;

// What a part's table holds of each position: the record and two slots.
constexpr std::size_t tableBytesPerPosition = sizeof(Record) + 2 * sizeof(std::uint64_t);
constexpr std::size_t leastBlock = 4096;
constexpr std::size_t cacheBlockEntries = 512;

std::uint64_t hashOf(const std::uint64_t* bits) {
  return mixBits(bits[0] ^ mixBits(bits[1] ^ mixBits(bits[2])));
}

std::uint64_t partsFor(std::uint64_t vertices, std::size_t budget) {
  const std::uint64_t held = std::max<std::uint64_t>(budget / 2 / tableBytesPerPosition, 1);
  // Twice as many as an even spread needs, for the parts the hash fills more than others.
  return vertices <= held ? 1 : 2 * ((vertices + held - 1) / held);
}

std::size_t blockFor(std::size_t budget, std::uint64_t streams) {
  const std::uint64_t share = budget / 4 / std::max<std::uint64_t>(streams, 1);
  return static_cast<std::size_t>(std::max<std::uint64_t>(share / 32 * 32, leastBlock));
}

}  // namespace

PositionJoin::PositionJoin(std::uint64_t vertices, std::optional<std::uint64_t> size, Naming naming,
                           std::size_t memoryBudget, std::vector<std::string> folders)
    : m_naming(naming), m_budget(memoryBudget), m_folders(std::move(folders)) {
  // A vertex takes 3 bytes of its file at least; a count beyond that is a file found short.
  const std::uint64_t expected = size ? std::min(vertices, *size / 3) : vertices;
  const std::uint64_t parts = partsFor(expected, m_budget);
  m_positions.emplace(SpillFile::create(m_folders), static_cast<std::size_t>(parts),
                      blockFor(m_budget, parts));
  // Whole cache blocks, so that no block of the map on disk reaches into a range not yet there.
  const std::uint64_t entries = m_budget / 2 / sizeof(std::uint64_t);
  m_rangeSize = std::max<std::uint64_t>(entries / cacheBlockEntries, 1) * cacheBlockEntries;
}

void PositionJoin::add(const Vertex& value) {
  Record record{};
  std::memcpy(record.data(), &value, 3 * sizeof(double));
  record[3] = m_vertices++;
  const std::uint64_t part = mixBits(hashOf(record.data())) % m_positions->streams();
  m_positions->append(static_cast<std::size_t>(part), record.data(), sizeof record);
}

void PositionJoin::join() {
  m_positions->finish();
  const std::uint64_t ranges =
      std::max<std::uint64_t>((m_vertices + m_rangeSize - 1) / m_rangeSize, 1);
  // Each join (a vertex, the first at its position) in the part of its vertex's range.
  SpillStreams joins(SpillFile::create(m_folders), static_cast<std::size_t>(ranges),
                     blockFor(m_budget, ranges));
  findJoins(joins);
  joins.finish();
  makeMap(joins, ranges);
}

void PositionJoin::findJoins(SpillStreams& joins) {
  std::vector<Record> held;
  std::vector<std::uint64_t> slots;
  for (std::size_t part = 0; part < m_positions->streams(); ++part) {
    throwIfInterrupted();
    const std::uint64_t records = m_positions->bytes(part) / sizeof(Record);
    held.clear();
    slots.assign(std::bit_ceil(std::max<std::uint64_t>(2 * records, 2)), 0);
    const std::size_t mask = slots.size() - 1;
    auto reader = m_positions->read(part);
    for (Record record{};
         reader.read({reinterpret_cast<char*>(record.data()), sizeof record}) == sizeof record;) {
      std::size_t slot = static_cast<std::size_t>(hashOf(record.data())) & mask;
      for (;; slot = (slot + 1) & mask) {
        if (slots[slot] == 0) {
          held.push_back(record);
          slots[slot] = held.size();
          break;
        }
        const Record& first = held[slots[slot] - 1];
        if (std::equal(first.begin(), first.begin() + 3, record.begin())) {
          // The part holds its vertices in their order: the first at a position comes first.
          const std::uint64_t pair[2] = {record[3], first[3]};
          joins.append(static_cast<std::size_t>(record[3] / m_rangeSize), pair, sizeof pair);
          ++m_joined;
          break;
        }
      }
    }
  }
  m_positions.reset();
}

void PositionJoin::makeMap(SpillStreams& joins, std::uint64_t ranges) {
  if (ranges > 1) {
    m_mapFile.emplace(SpillFile::create(m_folders));
    const std::size_t blocks =
        std::max<std::size_t>(m_budget / 4 / (cacheBlockEntries * sizeof(std::uint64_t)), 1);
    m_cache.resize(blocks * cacheBlockEntries);
    m_cacheTags.assign(blocks, ~std::uint64_t{0});
  }
  std::uint64_t kept = 0;
  // The map, a range at a time: each vertex itself, but for those joined to an earlier one.
  for (std::uint64_t range = 0; range < ranges; ++range) {
    throwIfInterrupted();
    const std::uint64_t start = range * m_rangeSize;
    m_map.resize(static_cast<std::size_t>(std::min(m_rangeSize, m_vertices - start)));
    std::iota(m_map.begin(), m_map.end(), start);
    auto reader = joins.read(static_cast<std::size_t>(range));
    for (std::uint64_t pair[2];
         reader.read({reinterpret_cast<char*>(pair), sizeof pair}) == sizeof pair;) {
      m_map[static_cast<std::size_t>(pair[0] - start)] = pair[1];
    }
    if (m_naming == Naming::keptPlace) {
      // In order, so that the first at a position, always earlier, is named already.
      for (std::size_t i = 0; i < m_map.size(); ++i) {
        const std::uint64_t first = m_map[i];
        m_map[i] = first == start + i ? kept++
                   : first >= start   ? m_map[static_cast<std::size_t>(first - start)]
                                      : cached(first);
      }
    }
    if (m_mapFile) {
      m_mapFile->append(
          {reinterpret_cast<const char*>(m_map.data()), m_map.size() * sizeof(std::uint64_t)});
    }
  }
  if (m_mapFile) {
    std::vector<std::uint64_t>().swap(m_map);
  }
}

std::uint64_t PositionJoin::name(std::uint64_t vertex) {
  if (vertex >= m_vertices) {
    return vertex;
  }
  return m_mapFile ? cached(vertex) : m_map[static_cast<std::size_t>(vertex)];
}

std::uint64_t PositionJoin::cached(std::uint64_t vertex) {
  const std::uint64_t block = vertex / cacheBlockEntries;
  const std::size_t slot = static_cast<std::size_t>(block % m_cacheTags.size());
  std::uint64_t* entries = m_cache.data() + slot * cacheBlockEntries;
  if (m_cacheTags[slot] != block) {
    const std::uint64_t first = block * cacheBlockEntries;
    const std::uint64_t count = std::min<std::uint64_t>(cacheBlockEntries, m_vertices - first);
    m_mapFile->readAt(first * sizeof(std::uint64_t),
                      {reinterpret_cast<char*>(entries),
                       static_cast<std::size_t>(count) * sizeof(std::uint64_t)});
    m_cacheTags[slot] = block;
  }
  return entries[vertex % cacheBlockEntries];
}

}  // namespace orbiform::formats

/*
 * Renames polygon corners on their way to the next writer, so that vertices with the same
 * coordinate bits share one index. begin() sizes the work from the vertex count, and vertex() both
 * files a position on disk and passes the vertex on. The first polygon, or finish() where there is
 * none, runs join(), so the vertices must all have come by then. findJoins() then pairs duplicates
 * with their first vertex, makeMap() turns the pairs into a table, and mapped() looks up each
 * corner in it.
 */
#include "wld/check/position_join.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

#include "formats/hash_bits.h"
#include "system/interrupts.h"

namespace orbiform::wld {

namespace {

// A vertex's position, bit for bit, and its index.
using Record = std::array<std::uint64_t, 4>;

// What a part's table holds of each position: the record and two slots.
constexpr std::size_t tableBytesPerPosition = sizeof(Record) + 2 * sizeof(std::uint64_t);
constexpr std::size_t leastBlock = 4096;
constexpr std::size_t cacheBlockEntries = 512;

// The mixing is nested so that the order of the coordinates counts, not just their set.
std::uint64_t hashOf(const std::uint64_t* bits) {
  return formats::mixBits(bits[0] ^ formats::mixBits(bits[1] ^ formats::mixBits(bits[2])));
}

// With a budget of 9600 bytes, half of it holds 100 positions of 48 bytes: 100 vertices make one
// part, 250 make 2 * 3 = 6.
std::uint64_t partsFor(std::uint64_t vertices, std::size_t budget) {
  const std::uint64_t held = std::max<std::uint64_t>(budget / 2 / tableBytesPerPosition, 1);
  // Twice as many as an even spread needs, for the parts the hash fills more than others.
  return vertices <= held ? 1 : 2 * ((vertices + held - 1) / held);
}

// Rounded down to 32 bytes, so a block holds whole position records (32 bytes) or whole join pairs
// (16). A budget of 1000000 over 7 streams gives 35714, cut to 35712.
std::size_t blockFor(std::size_t budget, std::uint64_t streams) {
  const std::uint64_t share = budget / 4 / std::max<std::uint64_t>(streams, 1);
  return static_cast<std::size_t>(std::max<std::uint64_t>(share / 32 * 32, leastBlock));
}

}  // namespace

PositionJoin::PositionJoin(formats::MeshWriter& out, std::size_t memoryBudget,
                           std::vector<std::string> folders)
    : m_out(out), m_budget(memoryBudget), m_folders(std::move(folders)) {}

PositionJoin::~PositionJoin() = default;

// The join reads positions, so it asks for vertex values whatever the next writer wants; the other
// needs pass through.
formats::WriterNeeds PositionJoin::needs() const {
  formats::WriterNeeds needs = m_out.needs();
  needs.vertexParts = formats::WriterNeeds::VertexParts::values;
  return needs;
}

void PositionJoin::begin(const formats::MeshSummary& summary, const formats::VertexLookup& lookup) {
  m_out.begin(summary, lookup);
  if (!m_active) {
    return;
  }
  m_vertices = summary.vertices;
  const std::uint64_t parts = partsFor(m_vertices, m_budget);
  m_positions.emplace(SpillFile::create(m_folders), static_cast<std::size_t>(parts),
                      blockFor(m_budget, parts));
  // At least one cache block of entries, however small the budget. A budget of 1 MiB gives 65536
  // entries.
  m_rangeSize = std::max<std::uint64_t>(m_budget / 2 / sizeof(std::uint64_t), cacheBlockEntries);
}

void PositionJoin::vertex(const formats::MeshVertex& vertex) {
  if (!m_active) {
    m_out.vertex(vertex);
    return;
  }
  Record record{};
  // Copies the raw bits, so 0.0 and -0.0 are different positions. It relies on the value starting
  // with its three coordinates as adjacent doubles.
  std::memcpy(record.data(), &vertex.value, 3 * sizeof(double));
  record[3] = vertex.index;
  // Mixed once more than the hash that picks a table slot in findJoins(). With the same hash for
  // both, the records of one of 6 parts would all be even or all odd, and crowd half the slots.
  const std::uint64_t part = formats::mixBits(hashOf(record.data())) % m_positions->streams();
  m_positions->append(static_cast<std::size_t>(part), record.data(), sizeof record);
  m_out.vertex(vertex);
}

void PositionJoin::polygon(std::span<const std::uint64_t> corners) {
  if (!m_active) {
    m_out.polygon(corners);
    return;
  }
  if (!m_done) {
    join();
  }
  m_corners.resize(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    m_corners[i] = mapped(corners[i]);
  }
  m_out.polygon(m_corners);
}

void PositionJoin::finish(const formats::MeshSummary& summary) {
  if (m_active && !m_done) {
    join();
  }
  m_out.finish(summary);
}

void PositionJoin::join() {
  m_done = true;
  m_positions->finish();
  // 150000 vertices in ranges of 65536 make 3; an empty mesh still gets one.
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
    // At least two slots a record, so a probe always meets an empty one and ends. The power of two
    // lets the mask wrap the index: 3 records take 8 slots, mask 7.
    slots.assign(std::bit_ceil(std::max<std::uint64_t>(2 * records, 2)), 0);
    const std::size_t mask = slots.size() - 1;
    auto reader = m_positions->read(part);
    for (Record record{};
         reader.read({reinterpret_cast<char*>(record.data()), sizeof record}) == sizeof record;) {
      std::size_t slot = static_cast<std::size_t>(hashOf(record.data())) & mask;
      for (;; slot = (slot + 1) & mask) {
        if (slots[slot] == 0) {
          held.push_back(record);
          // The size after the push is the record's index plus one, which leaves 0 to mean an
          // empty slot.
          slots[slot] = held.size();
          break;
        }
        const Record& first = held[slots[slot] - 1];
        if (std::equal(first.begin(), first.begin() + 3, record.begin())) {
          // The part holds its vertices in their order: the first at a position comes first.
          const std::uint64_t pair[2] = {record[3], first[3]};
          // Pairs name the first vertex, not the previous one: 4, 9 and 12 at one position give
          // (9, 4) and (12, 4), so one lookup is enough later.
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
  // The map, a range at a time: each vertex itself, but for those joined to an earlier one.
  for (std::uint64_t range = 0; range < ranges; ++range) {
    throwIfInterrupted();
    const std::uint64_t start = range * m_rangeSize;
    // The last range may be shorter: of 150000 vertices, the third starts at 131072 and has 18928.
    m_map.resize(static_cast<std::size_t>(std::min(m_rangeSize, m_vertices - start)));
    std::iota(m_map.begin(), m_map.end(), start);
    auto reader = joins.read(static_cast<std::size_t>(range));
    for (std::uint64_t pair[2];
         reader.read({reinterpret_cast<char*>(pair), sizeof pair}) == sizeof pair;) {
      m_map[static_cast<std::size_t>(pair[0] - start)] = pair[1];
    }
    if (ranges > 1) {
      if (!m_mapFile) {
        m_mapFile.emplace(SpillFile::create(m_folders));
      }
      // Ranges are appended in order, so vertex v's entry lies at byte 8 * v, where mapped() reads
      // it.
      m_mapFile->append(
          {reinterpret_cast<const char*>(m_map.data()), m_map.size() * sizeof(std::uint64_t)});
    }
  }
  if (m_mapFile) {
    // The swap gives the memory back, which clear() would not, before the cache takes its share.
    std::vector<std::uint64_t>().swap(m_map);
    const std::size_t blocks =
        std::max<std::size_t>(m_budget / 4 / (cacheBlockEntries * sizeof(std::uint64_t)), 1);
    m_cache.resize(blocks * cacheBlockEntries);
    // No block has this number, so the first look at each slot reads from disk.
    m_cacheTags.assign(blocks, ~std::uint64_t{0});
  }
}

std::uint64_t PositionJoin::mapped(std::uint64_t vertex) {
  if (vertex >= m_vertices) {
    return vertex;  // the check counts it as an index error
  }
  if (!m_mapFile) {
    return m_map[static_cast<std::size_t>(vertex)];
  }
  // Each block has just one slot it can use. With 64 slots, vertex 70000 is entry 368 of block
  // 136, in slot 8; block 200 would displace it.
  const std::uint64_t block = vertex / cacheBlockEntries;
  const std::size_t slot = static_cast<std::size_t>(block % m_cacheTags.size());
  std::uint64_t* entries = m_cache.data() + slot * cacheBlockEntries;
  if (m_cacheTags[slot] != block) {
    const std::uint64_t first = block * cacheBlockEntries;
    // The map's last block may be partly filled, and the read must not run past the end of the
    // file.
    const std::uint64_t count = std::min<std::uint64_t>(cacheBlockEntries, m_vertices - first);
    m_mapFile->readAt(first * sizeof(std::uint64_t),
                      {reinterpret_cast<char*>(entries),
                       static_cast<std::size_t>(count) * sizeof(std::uint64_t)});
    m_cacheTags[slot] = block;
  }
  return entries[vertex % cacheBlockEntries];
}

}  // namespace orbiform::wld

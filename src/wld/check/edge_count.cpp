/*
 * Counts the uses of each edge in both directions and sorts out open, overused and wrongly wound
 * ones. Polygons go to addPolygon, finishText follows the last one, and countNextPart is called
 * until it returns false; only then are the tallies complete. Edges that outgrow one table pass
 * through a sliding window into parts on disk, and each later pass reads one part to count one
 * range of smaller vertices. A range too dense for its table is counted again by hash classes, its
 * tallies held back until the last class is done.
 */
#include "wld/check/edge_count.h"

#include <algorithm>
#include <optional>

#include "formats/hash_bits.h"
#include "system/interrupts.h"
#include "system/spill_streams.h"
#include "wld/check/edge_table.h"

namespace orbiform::wld {
namespace {

constexpr std::uint64_t mostParts = 64;
constexpr std::size_t largestBlock = std::size_t{256} << 10;
constexpr std::size_t readBytes = std::size_t{1} << 20;
constexpr std::uint64_t progressEveryRecord = std::uint64_t{1} << 16;

std::uint64_t divideUp(std::uint64_t a, std::uint64_t b) {
  // Avoids a + b - 1, which could overflow; 10 by 4 gives 3.
  return a / b + (a % b != 0 ? 1 : 0);
}

// How the edges are laid out in parts on disk by their smaller vertex, and the passes that
// reading them back takes.
template <typename Key>
struct PartLayout {
  // The fields are set in declaration order, each from those above it. With 1000 vertices and 10 a
  // pass, 100 parts are wanted, 64 are made, and each covers 16 vertices. An empty mesh counts as
  // one vertex, which keeps the divisors above zero.
  explicit PartLayout(const EdgeCountPlan& plan)
      : vertices(std::max<std::uint64_t>(plan.vertices, 1)),
        inMemory(vertices <= LocalEdgeTable<Key>::lowsWithin(plan.firstPassBytes)),
        partLows(LocalEdgeTable<Key>::lowsWithin(plan.laterPassBytes)),
        parts(std::min(divideUp(vertices, partLows), mostParts)),
        lowsPerPart(divideUp(vertices, parts)) {}

  // The passes of one part: the vertices it covers, a table's worth a pass.
  std::uint64_t rangesOf(std::uint64_t part) const {
    const std::uint64_t first = part * lowsPerPart;
    // Rounding up can leave the last parts short: in that example part 62 has the 8 vertices from
    // 992 on, and part 63, starting at 1008, has none. The test keeps the unsigned difference from
    // wrapping.
    const std::uint64_t lows = std::min(lowsPerPart, vertices > first ? vertices - first : 0);
    return std::max<std::uint64_t>(divideUp(lows, partLows), 1);
  }
  // Every part's passes, as if none were empty.
  std::uint64_t passes() const {
    std::uint64_t total = 0;
    for (std::uint64_t part = 0; part < parts; ++part) {
      total += rangesOf(part);
    }
    return inMemory ? 0 : total;
  }

  std::uint64_t vertices;
  bool inMemory;
  std::uint64_t partLows;     // the vertices one later pass counts
  std::uint64_t parts;        // parts on disk
  std::uint64_t lowsPerPart;  // a multiple of partLows passes when parts are few
};

template <typename Key>
class EdgeCountOf final : public EdgeCount {
 public:
  explicit EdgeCountOf(const EdgeCountPlan& plan)
      : m_plan(plan), m_firstLine(plan.vertices + 3), m_layout(plan) {
    m_loops = BoundaryLoops(plan.loopVertices);
    const std::uint64_t vertices = m_layout.vertices;
    m_partLows = m_layout.partLows;
    m_parts = m_layout.parts;
    m_lowsPerPart = m_layout.lowsPerPart;
    if (m_layout.inMemory) {
      m_memory.emplace(plan.firstPassBytes, vertices);
      m_memory->start(0);
    } else {
      openStreams();
      m_window.emplace(plan.firstPassBytes);
    }
  }

  void addPolygon(std::span<const std::uint64_t> corners, std::uint64_t polygon) override {
    const std::size_t size = corners.size();
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t from = corners[i];
      const std::uint64_t to = corners[i + 1 == size ? 0 : i + 1];
      // A corner repeated in a row makes no edge. Skipping it also keeps the larger index at least
      // 1, on which the tables' mark for an empty place rests.
      if (from == to) {
        continue;
      }
      // Both directions share one key: 7 to 3 becomes edge 3-7 with one reverse use.
      const EdgeRecord<Key> record{Key::of(std::min(from, to), std::max(from, to)),
                                   EdgeUses::one(from < to, polygon)};
      if (m_memory) {
        if (m_memory->merge(record)) {
          continue;
        }
        // The refused record is not in the table, so it goes on to the window below and is counted
        // once.
        setAside();
      }
      if (m_window && m_window->merge(record, [&](const EdgeRecord<Key>& r) { spill(r); })) {
        continue;
      }
      // An edge may reach the disk in several records; the later pass adds up their uses.
      spill(record);
    }
  }

  std::uint64_t finishText() override {
    if (m_memory) {
      m_memory->drain([&](const EdgeRecord<Key>& r) { tally(m_tallies, r); });
      m_memory.reset();
      return 0;
    }
    if (m_window) {
      m_window->drain([&](const EdgeRecord<Key>& r) { spill(r); });
      m_window.reset();
    }
    m_streams->finish();
    m_textDone = true;
    return passesLeft();
  }

  bool countNextPart(const Progress& progress) override {
    if (!m_streams || !findPart()) {
      return false;
    }
    // With 16 vertices a part and 10 a pass, the second range of part 2 runs from 42 up to but not
    // including 48, cut at the part's end.
    const std::uint64_t first = m_part * m_lowsPerPart + m_range * m_partLows;
    const std::uint64_t last = std::min(first + m_partLows, (m_part + 1) * m_lowsPerPart);
    if (m_classes == 0) {
      countRange(first, last, progress);
    } else {
      countClass(first, last, progress);
    }
    return true;
  }

  std::uint64_t passesLeft() const override {
    if (!m_streams) {
      return 0;
    }
    if (!m_textDone) {
      return m_layout.passes();
    }
    std::uint64_t left = 0;
    for (std::uint64_t part = m_part; part < m_parts; ++part) {
      if (m_streams->bytes(static_cast<std::size_t>(part)) > 0) {
        left += rangesOf(part);
      }
    }
    // The current part was added whole above, so its finished ranges come off. A range split into
    // classes stands there as one pass: with 2 ranges, the second at class 1 of 4, 2 - 1 + 2
    // leaves 3 passes, for classes 1, 2 and 3.
    if (m_part < m_parts && m_streams->bytes(static_cast<std::size_t>(m_part)) > 0) {
      left -= m_range;
      if (m_classes > 0) {
        left += m_classes - m_class - 1;
      }
    }
    return left;
  }

 private:
  void spill(const EdgeRecord<Key>& record) {
    m_streams->append(partOf(record.key.low()), &record, sizeof record);
  }

  std::uint64_t rangesOf(std::uint64_t part) const { return m_layout.rangesOf(part); }

  std::size_t partOf(std::uint64_t low) const {
    return static_cast<std::size_t>(std::min(low / m_lowsPerPart, m_parts - 1));
  }

  void openStreams() {
    const std::size_t buffers = static_cast<std::size_t>(m_parts);
    std::size_t block =
        std::clamp(m_plan.bufferBytes / buffers, sizeof(EdgeRecord<Key>) * 4, largestBlock);
    // A block holds whole records: 256 KiB with 24-byte records becomes 262128 bytes.
    block -= block % sizeof(EdgeRecord<Key>);
    m_streams.emplace(SpillFile::create(m_plan.spillFolders), buffers, block);
  }

  // The table is full: what it counted goes to the parts on disk with every later use.
  void setAside() {
    // The parts must be open before the drain spills into them, and the table is freed before the
    // window takes its own memory.
    openStreams();
    m_memory->drain([&](const EdgeRecord<Key>& r) { spill(r); });
    m_memory.reset();
    m_window.emplace(m_plan.firstPassBytes);
  }

  void tally(EdgeTallies& t, const EdgeRecord<Key>& r) {
    ++t.edges;
    const unsigned forward = EdgeUses::forward(r.uses);
    const unsigned reverse = EdgeUses::reverse(r.uses);
    const std::uint64_t line = m_firstLine + EdgeUses::firstPolygon(r.uses);
    // Of exactly two uses, one each way is right; 2 and 0 or 0 and 2 run the same way and
    // conflict. Counts that stopped at 255 still land among the overused.
    if (forward + reverse == 1) {
      t.openEdges.add(line);
      m_loops.join(r.key.low(), r.key.highIndex());
    } else if (forward + reverse > 2) {
      t.overusedEdges.add(line);
    } else if (forward != 1) {
      t.windingConflicts.add(line);
    }
  }

  static void merge(EdgeTallies& into, const EdgeTallies& from) {
    into.edges += from.edges;
    into.openEdges.merge(from.openEdges);
    into.overusedEdges.merge(from.overusedEdges);
    into.windingConflicts.merge(from.windingConflicts);
  }

  // Moves to the first part, at or after the current one, that holds records.
  bool findPart() {
    while (m_part < m_parts && m_streams->bytes(static_cast<std::size_t>(m_part)) == 0) {
      ++m_part;
      m_range = 0;
    }
    return m_part < m_parts;
  }

  void nextRange() {
    m_classes = 0;
    m_class = 0;
    m_rangeTallies = {};
    if (++m_range == rangesOf(m_part)) {
      m_range = 0;
      ++m_part;
    }
  }

  // Reads the current part and hands each record to take(record); stops early when take
  // returns false. Returns whether every record was taken.
  template <typename Take>
  bool readPart(const Progress& progress, Take&& take) {
    if (m_buffer.empty()) {
      m_buffer.resize(readBytes / sizeof(EdgeRecord<Key>));
    }
    const std::size_t part = static_cast<std::size_t>(m_part);
    const std::uint64_t total = m_streams->bytes(part) / sizeof(EdgeRecord<Key>);
    auto reader = m_streams->read(part);
    std::uint64_t done = 0;
    if (progress) {
      progress(0, total);
    }
    for (;;) {
      throwIfInterrupted();
      const std::size_t got = reader.read(
          {reinterpret_cast<char*>(m_buffer.data()), m_buffer.size() * sizeof(EdgeRecord<Key>)});
      const std::size_t records = got / sizeof(EdgeRecord<Key>);
      if (records == 0) {
        return true;
      }
      for (std::size_t i = 0; i < records; ++i) {
        if (!take(m_buffer[i])) {
          return false;
        }
      }
      const std::uint64_t before = done;
      done += records;
      // Reports when a read crosses a multiple of 65536 records: going from 43690 to 87380 does,
      // from 0 to 43690 does not.
      if (progress && done / progressEveryRecord != before / progressEveryRecord) {
        progress(done, total);
      }
    }
  }

  void countRange(std::uint64_t first, std::uint64_t last, const Progress& progress) {
    if (!m_local) {
      m_local.emplace(m_plan.laterPassBytes, m_lowsPerPart);
    }
    m_local->start(first);
    const bool taken = readPart(progress, [&](const EdgeRecord<Key>& r) {
      const std::uint64_t low = r.key.low();
      // Records of other ranges count as taken, so only a full table ends the read. The range is
      // tested first because the table finds a vertex's line by its distance from first.
      return low < first || low >= last || m_local->merge(r);
    });
    if (taken) {
      // Tallied only once the whole part is read, since an edge's uses can be spread all over it.
      m_local->drain([&](const EdgeRecord<Key>& r) { tally(m_tallies, r); });
      nextRange();
      return;
    }
    // Vertices with many edges each: the range is counted again by classes of a mixed hash,
    // as many passes as the table needs.
    m_local.reset();
    // With the local table gone, its partial counts are dropped and its memory is free for the
    // hashed table.
    m_classes = 2;
    m_class = 0;
    m_rangeTallies = {};
  }

  // Counts one class of the range in one pass. All records of an edge have the same hash and fall
  // into one class, so each edge's count is complete within its pass.
  void countClass(std::uint64_t first, std::uint64_t last, const Progress& progress) {
    HashedEdgeTable<Key> table(m_plan.laterPassBytes);
    const std::uint64_t salt = formats::mixBits(m_classes);
    const auto inClass = [&](const EdgeRecord<Key>& r) {
      // The hash is mixed again because the table takes its slots from the plain hash's low bits:
      // with that hash modulo 2, a class would start only at every other slot.
      return formats::mixBits(r.key.hash() ^ salt) % m_classes == m_class;
    };
    const bool taken = readPart(progress, [&](const EdgeRecord<Key>& r) {
      const std::uint64_t low = r.key.low();
      return low < first || low >= last || !inClass(r) || table.merge(r);
    });
    if (!taken) {
      // Doubling deals the edges out anew, so the range starts over at class 0. Tallies kept from
      // finished classes would count their edges twice.
      m_classes *= 2;
      m_class = 0;
      m_rangeTallies = {};
      return;
    }
    table.drain([&](const EdgeRecord<Key>& r) { tally(m_rangeTallies, r); });
    if (++m_class == m_classes) {
      merge(m_tallies, m_rangeTallies);
      nextRange();
    }
  }

  EdgeCountPlan m_plan;
  std::uint64_t m_firstLine;
  PartLayout<Key> m_layout;
  bool m_textDone = false;
  std::uint64_t m_partLows = 1;     // the vertices one later pass counts
  std::uint64_t m_parts = 1;        // parts on disk, by the smaller vertex
  std::uint64_t m_lowsPerPart = 1;  // a multiple of m_partLows passes when parts are few
  std::optional<LocalEdgeTable<Key>> m_memory;
  std::optional<SpillStreams> m_streams;
  std::optional<EdgeWindow<Key>> m_window;
  std::optional<LocalEdgeTable<Key>> m_local;
  std::vector<EdgeRecord<Key>> m_buffer;
  std::uint64_t m_part = 0;
  std::uint64_t m_range = 0;
  std::uint64_t m_classes = 0;  // 0: the range by the local table; else passes by hash class
  std::uint64_t m_class = 0;
  EdgeTallies m_rangeTallies;
};

}  // namespace

std::uint64_t EdgeCount::passesFor(const EdgeCountPlan& plan) {
  // With exactly 2^32 vertices the largest index is 2^32 - 1, which still fits the narrow key's 32
  // bits.
  if (plan.vertices <= (std::uint64_t{1} << 32)) {
    return PartLayout<NarrowEdgeKey>(plan).passes();
  }
  return PartLayout<WideEdgeKey>(plan).passes();
}

std::unique_ptr<EdgeCount> EdgeCount::make(const EdgeCountPlan& plan) {
  if (plan.vertices <= (std::uint64_t{1} << 32)) {
    return std::make_unique<EdgeCountOf<NarrowEdgeKey>>(plan);
  }
  return std::make_unique<EdgeCountOf<WideEdgeKey>>(plan);
}

}  // namespace orbiform::wld

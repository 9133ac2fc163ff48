#include "run/line_chunks.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace orbiform {
namespace {

// Formatting needs little stack: a number's digits and a line.
constexpr std::size_t workerStackSize = std::size_t{256} << 10;

// Longest magnitude of a coordinate that is not whole: 17 digits, the point, "e-308".
constexpr std::size_t longestFraction = 24;

std::size_t decimalDigits(double value) {
  std::size_t digits = 1;
  for (; value >= 10.0; value /= 10.0) {
    ++digits;
  }
  return digits;
}

std::size_t decimalDigits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) {
    ++digits;
  }
  return digits;
}

// What a vertex line of these settings takes at most, give or take: no coordinate exceeds the
// radius, and a whole one (output type 1) is at most one past it.
std::size_t vertexLineBound(const SphereSettings& settings) {
  const std::size_t whole = decimalDigits(static_cast<double>(settings.precision) + 1.0);
  const std::size_t number = 1 + std::max(whole, longestFraction) + 1;
  return 3 * (number + 1) + 2;
}

// What a polygon line takes at most: four corners, each below the vertex count.
std::size_t polygonLineBound(std::uint64_t vertexLines) {
  const std::size_t corner = 1 + decimalDigits(vertexLines) + 1;
  return 2 + 4 * (corner + 1) + 4;
}

// The lines a buffer surely takes when each is at most `bound` long and a line is started
// only with room for the longest one of its kind.
std::uint64_t linesPerChunk(std::size_t chunkBytes, std::size_t longest, std::size_t bound,
                            std::uint64_t lines) {
  return lines != 0 ? lines : (chunkBytes - longest) / bound + 1;
}

std::uint64_t chunksOf(std::uint64_t lines, std::uint64_t perChunk) {
  return lines / perChunk + (lines % perChunk != 0 ? 1 : 0);
}

// Lines into a buffer for as long as it has room for the longest line of the kind.
class BufferLines {
 public:
  BufferLines(WorldFileLines& lines, char* start, std::size_t size)
      : m_lines(lines), m_out(start), m_end(start + size) {}

  bool takeVertexLine(const Vertex& vertex) {
    m_out = m_lines.vertexLine(m_out, vertex);
    return room() >= WorldFileLines::maxVertexLineLength;
  }
  bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_out = m_lines.polygonLine(m_out, kind, corners);
    return room() >= WorldFileLines::maxPolygonLineLength;
  }
  char* end() const { return m_out; }

 private:
  std::size_t room() const { return static_cast<std::size_t>(m_end - m_out); }

  WorldFileLines& m_lines;
  char* m_out;
  char* m_end;
};

// The rest of a chunk straight into the writer.
class WriterLines {
 public:
  explicit WriterLines(WorldFileWriter& writer) : m_writer(writer) {}
  bool takeVertexLine(const Vertex& vertex) {
    m_writer.writeVertexLine(vertex);
    return true;
  }
  bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    return true;
  }

 private:
  WorldFileWriter& m_writer;
};

}  // namespace

unsigned LineChunks::workersFor(unsigned usableCpus) {
  return usableCpus <= 1 ? 0 : std::min(usableCpus, maxWorkers);
}

LineChunks::LineChunks(const SphereSettings& settings, unsigned workers, LineChunkShape shape)
    : m_settings(settings),
      m_angles(settings),
      // Every buffer takes at least two of the longest lines.
      m_chunkBytes(std::max(shape.bytes, 2 * WorldFileLines::maxLineLength)),
      m_vertexLines(vertexLineCount(settings)),
      m_polygonLines(polygonLineCount(settings)),
      m_vertexChunkLines(linesPerChunk(m_chunkBytes, WorldFileLines::maxVertexLineLength,
                                       vertexLineBound(settings), shape.lines)),
      m_polygonChunkLines(linesPerChunk(m_chunkBytes, WorldFileLines::maxPolygonLineLength,
                                        polygonLineBound(m_vertexLines), shape.lines)),
      m_vertexChunks(chunksOf(m_vertexLines, m_vertexChunkLines)),
      m_chunkCount(m_vertexChunks + chunksOf(m_polygonLines, m_polygonChunkLines)),
      m_slots(workers + 2) {
  assert(linesCanBeRanged(settings));
  for (Slot& slot : m_slots) {
    slot.bytes = std::make_unique_for_overwrite<char[]>(m_chunkBytes);
  }
  for (unsigned worker = 0; worker < workers; ++worker) {
    std::unique_ptr<WorkerThread> thread = WorkerThread::start([this] { work(); }, workerStackSize);
    if (!thread) {
      break;
    }
    m_threads.push_back(std::move(thread));
  }
}

LineChunks::~LineChunks() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_slotFreed.notify_all();
  m_threads.clear();
}

LineChunks::Range LineChunks::rangeOf(std::uint64_t chunk) const {
  if (chunk < m_vertexChunks) {
    const std::uint64_t first = chunk * m_vertexChunkLines;
    return {Pass::vertices, first, std::min(first + m_vertexChunkLines, m_vertexLines)};
  }
  const std::uint64_t first = (chunk - m_vertexChunks) * m_polygonChunkLines;
  return {Pass::polygons, first, std::min(first + m_polygonChunkLines, m_polygonLines)};
}

void LineChunks::make(std::uint64_t chunk, Slot& slot, WorldFileLines& lines) const {
  const Range range = rangeOf(chunk);
  BufferLines buffer(lines, slot.bytes.get(), m_chunkBytes);
  slot.linesMade = range.pass == Pass::vertices
                       ? generateVertexLines(m_settings, m_angles, range.first, range.end, buffer)
                       : generatePolygonLines(m_settings, range.first, range.end, buffer);
  slot.used = static_cast<std::size_t>(buffer.end() - slot.bytes.get());
}

void LineChunks::work() {
  WorldFileLines lines;
  const std::uint64_t slotCount = m_slots.size();
  std::unique_lock lock(m_mutex);
  for (;;) {
    // A chunk may be made once the one that last used its buffer has been written.
    m_slotFreed.wait(lock, [&] {
      return m_stopping || m_nextToMake == m_chunkCount || m_nextToMake < m_nextToWrite + slotCount;
    });
    if (m_stopping || m_nextToMake == m_chunkCount) {
      return;
    }
    const std::uint64_t chunk = m_nextToMake++;
    Slot& slot = m_slots[chunk % slotCount];
    lock.unlock();
    try {
      make(chunk, slot, lines);
    } catch (...) {
      lock.lock();
      m_failure = std::current_exception();
      m_chunkReady.notify_one();
      return;
    }
    lock.lock();
    slot.readyChunk = chunk;
    m_chunkReady.notify_one();
  }
}

LineChunks::Written LineChunks::writeNext(WorldFileWriter& writer) {
  const std::uint64_t chunk = m_nextToWrite;
  assert(chunk < m_chunkCount);
  Slot& slot = m_slots[chunk % m_slots.size()];
  if (m_threads.empty()) {
    make(chunk, slot, m_ownLines);
  } else {
    std::unique_lock lock(m_mutex);
    m_chunkReady.wait(lock, [&] { return slot.readyChunk == chunk || m_failure; });
    if (m_failure) {
      std::rethrow_exception(m_failure);
    }
  }
  writer.writeLines({slot.bytes.get(), slot.used});
  const Range range = rangeOf(chunk);
  if (slot.linesMade < range.end - range.first) {
    WriterLines rest(writer);
    if (range.pass == Pass::vertices) {
      generateVertexLines(m_settings, m_angles, range.first + slot.linesMade, range.end, rest);
    } else {
      generatePolygonLines(m_settings, range.first + slot.linesMade, range.end, rest);
    }
  }
  {
    const std::lock_guard lock(m_mutex);
    m_nextToWrite = chunk + 1;
  }
  m_slotFreed.notify_one();
  return {range.pass, range.end - range.first};
}

}  // namespace orbiform

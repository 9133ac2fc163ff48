#include "run/line_chunks.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include "run/mirror_rings.h"
#include "system/interrupts.h"
#include "worldfile/number_text.h"

namespace orbiform {
namespace {

// Formatting needs little stack: a number's digits and a line.
constexpr std::size_t workerStackSize = std::size_t{256} << 10;

// Longest magnitude of a coordinate that is not whole: 17 digits, the point, "e-308".
constexpr std::size_t longestFraction = 24;

// Counts the digits before the decimal point by repeated division: 128 goes to 12.8 and then 1.28,
// which gives 3. Any value below 10 gives 1.
std::size_t decimalDigits(double value) {
  std::size_t digits = 1;
  for (; value >= 10.0; value /= 10.0) {
    ++digits;
  }
  return digits;
}

// What a polygon line takes at most: four corners, each below the vertex count.
std::size_t polygonLineBound(std::uint64_t vertexLines) {
  const std::size_t corner = 1 + digitCount(vertexLines) + 1;
  return 2 + 4 * (corner + 1) + 4;
}

// A chunk's buffer: what was asked, but room for an opening line and two of the longest lines.
// No coordinate exceeds the shape's largest extent (the radius, for a sphere at the origin),
// and a whole one (output type 1) is at most one past it. Where every coordinate is whole
// (`wholeOnly`), its digits are all a number takes: with room for fractions, type 1's chunks
// would be a quarter full and cost four times the hand-overs.
std::size_t worldVertexLineBound(const SphereSettings& settings, bool wholeOnly) {
  const std::size_t whole = decimalDigits(largestExtent(settings) * (1.0 + 0x1p-50) + 1.0);
  const std::size_t number = 1 + (wholeOnly ? whole : std::max(whole, longestFraction)) + 1;
  return 3 * (number + 1) + 2;
}

// A small request is raised to three longest lines, which keeps the subtractions in the
// lines-per-chunk calculation from wrapping below zero.
std::size_t chunkBytesOf(LineChunkShape shape, std::size_t longestLine) {
  return std::max(shape.bytes, 3 * longestLine);
}

LinesPerChunk worldLinesPerChunk(const SphereSettings& settings, std::size_t chunkBytes,
                                 std::uint64_t lines) {
  const std::size_t bytes = chunkBytes - WorldFileLines::maxCountLineLength;
  // Output type 1 writes whole numbers alone.
  return {
      LineChunks::chunkLines(bytes, WorldFileLines::maxVertexLineLength,
                             worldVertexLineBound(settings, settings.outputType == 1.0f), lines),
      LineChunks::chunkLines(bytes, WorldFileLines::maxPolygonLineLength,
                             polygonLineBound(vertexLineCount(settings)), lines)};
}

// Rounds up without adding to lines first, which could overflow: 10 lines at 4 a chunk make 3
// chunks, and 0 lines make none. perChunk must not be 0.
std::uint64_t chunksOf(std::uint64_t lines, std::uint64_t perChunk) {
  return lines / perChunk + (lines % perChunk != 0 ? 1 : 0);
}

// Lines into a buffer for as long as it has room for the longest line of the kind; the
// vertex lines through `mirror` where there is one, each at its offset from `base`.
class BufferLines {
 public:
  BufferLines(WorldFileLines& lines, MirrorLines* mirror, char* base, char* start, std::size_t size)
      : m_lines(lines), m_mirror(mirror), m_base(base), m_out(start), m_end(start + size) {}

  bool takeVertexLine(const Vertex& vertex) {
    m_out = m_mirror != nullptr
                ? m_mirror->line(m_lines, m_out, vertex, static_cast<std::uint64_t>(m_out - m_base))
                : m_lines.vertexLine(m_out, vertex);
    return room() >= WorldFileLines::maxVertexLineLength;
  }
  bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_out = m_lines.polygonLine(m_out, kind, corners);
    return room() >= WorldFileLines::maxPolygonLineLength;
  }
  bool takeBandLines(std::span<const Index, 4> first, std::uint64_t& count) {
    const WorldFileLines::Made made = m_lines.bandLines(m_out, m_end, first, count);
    m_out = made.end;
    count = made.lines;
    return room() >= WorldFileLines::maxPolygonLineLength;
  }
  bool takeBandTriangles(std::span<const Index, 4> firstQuad, std::uint64_t& cells) {
    if (room() < 2 * WorldFileLines::maxPolygonLineLength) {
      // No room for a cell: the next takes a triangle at a time.
      cells = 0;
      return true;
    }
    const WorldFileLines::Made made = m_lines.bandTriangleLines(m_out, m_end, firstQuad, cells);
    m_out = made.end;
    cells = made.lines;
    return room() >= WorldFileLines::maxPolygonLineLength;
  }
  char* end() const { return m_out; }

 private:
  std::size_t room() const { return static_cast<std::size_t>(m_end - m_out); }

  WorldFileLines& m_lines;
  MirrorLines* m_mirror;
  char* m_base;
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
  bool takeBandLines(std::span<const Index, 4> first, std::uint64_t& count) {
    m_writer.writeBandPolygonLines(first, count);
    return true;
  }
  bool takeBandTriangles(std::span<const Index, 4> firstQuad, std::uint64_t& cells) {
    m_writer.writeBandTriangleLines(firstQuad, cells);
    return true;
  }

 private:
  WorldFileWriter& m_writer;
};

// One thread's world-file lines, from its own copies of the settings and angles (read at every
// line: on this thread's own stack, away from what other threads write).
class WorldFileMaker final : public ChunkLineMaker {
 public:
  WorldFileMaker(const SphereSettings& settings, RingPlaces* places)
      : m_settings(settings), m_angles(settings) {
    if (places != nullptr) {
      m_mirror.emplace(m_settings, m_angles, *places);
    }
  }

  Made make(ChunkPass pass, std::uint64_t first, std::uint64_t end, bool opening, char* out,
            char* limit) override {
    char* const base = out;
    if (opening) {
      out = m_lines.countLine(
          out, pass == ChunkPass::vertices ? vertexCount(m_settings) : polygonTotal(m_settings));
    }
    MirrorLines* const mirror =
        m_mirror && pass == ChunkPass::vertices ? &m_mirror.value() : nullptr;
    BufferLines buffer(m_lines, mirror, base, out, static_cast<std::size_t>(limit - out));
    std::uint64_t made = 0;
    if (first == end) {
      made = 0;
    } else if (pass == ChunkPass::vertices) {
      if (mirror != nullptr) {
        mirror->startAt(first, end - first);
      }
      made = generateVertexLines(m_settings, m_angles, first, end, buffer);
    } else {
      made = generatePolygonLines(m_settings, first, end, buffer);
    }
    return {made, buffer.end()};
  }

 private:
  const SphereSettings m_settings;
  const MeridianAngles m_angles;
  WorldFileLines m_lines;
  std::optional<MirrorLines> m_mirror;
};

class WorldFileChunks final : public ChunkedFile {
 public:
  WorldFileChunks(const SphereSettings& settings, WorldFileWriter& writer)
      : m_settings(settings),
        m_writer(writer),
        m_angles(settings),
        m_places(RingPlaces::of(settings, writer, RingPlaces::Order::chunks)) {
    assert(linesCanBeRanged(settings));
  }

  std::unique_ptr<ChunkLineMaker> maker() const override {
    return std::make_unique<WorldFileMaker>(m_settings, m_places.get());
  }
  std::uint64_t vertexLines() const override { return vertexLineCount(m_settings); }
  std::uint64_t polygonPassLines() const override { return polygonLineCount(m_settings); }
  std::size_t longestLine() const override { return WorldFileLines::maxLineLength; }
  LinesPerChunk linesPerChunk(std::size_t chunkBytes, std::uint64_t lines) const override {
    return worldLinesPerChunk(m_settings, chunkBytes, lines);
  }
  bool writesInPlace() const override { return m_writer.writesInPlace(); }
  void write(std::span<const char> bytes) override {
    m_chunkStart = m_writer.written();
    m_writer.writeLines(bytes);
  }
  void writeLines(ChunkPass pass, std::uint64_t first, std::uint64_t end) override {
    WriterLines lines(m_writer);
    if (pass == ChunkPass::vertices) {
      generateVertexLines(m_settings, m_angles, first, end, lines);
    } else {
      generatePolygonLines(m_settings, first, end, lines);
    }
    // What the writer buffered goes before the next chunk.
    m_writer.writeLines({});
  }
  void chunkWritten(ChunkPass pass, std::uint64_t first, std::uint64_t made,
                    std::uint64_t end) override {
    if (m_places && pass == ChunkPass::vertices) {
      m_places->chunkWritten(first, made, end, m_chunkStart);
    }
  }

 private:
  SphereSettings m_settings;
  WorldFileWriter& m_writer;
  MeridianAngles m_angles;
  // Where the southern rings stand, for the makers of their mirrors; none where no text is
  // taken from them.
  std::unique_ptr<RingPlaces> m_places;
  std::uint64_t m_chunkStart = 0;  // the file's offset of the chunk being written
};

}  // namespace

std::size_t LineChunks::vertexLineBound(const SphereSettings& settings) {
  return worldVertexLineBound(settings, false);
}

std::uint64_t LineChunks::chunkLines(std::size_t chunkBytes, std::size_t longest, std::size_t bound,
                                     std::uint64_t lines) {
  // The last line may start where exactly `longest` bytes remain, hence the + 1: with 1000 bytes,
  // longest 200 and bound 80, ten lines fill 800 and an eleventh still fits. chunkBytes must be at
  // least `longest`.
  return lines != 0 ? lines : (chunkBytes - longest) / bound + 1;
}

unsigned LineChunks::workersFor(unsigned usableCpus) {
  // One CPU gives 0 workers, three give 3 and eight give 4.
  return usableCpus <= 1 ? 0 : std::min(usableCpus, maxWorkers);
}

LineChunks::LinesPerChunk LineChunks::linesPerChunk(const SphereSettings& settings,
                                                    LineChunkShape shape) {
  return worldLinesPerChunk(settings, chunkBytesOf(shape, WorldFileLines::maxLineLength),
                            shape.lines);
}

LineChunks::LineChunks(const SphereSettings& settings, WorldFileWriter& writer, unsigned workers,
                       LineChunkShape shape, Writes writes)
    : LineChunks(std::make_unique<WorldFileChunks>(settings, writer), nullptr, workers, shape,
                 writes) {}

LineChunks::LineChunks(ChunkedFile& file, unsigned workers, LineChunkShape shape, Writes writes)
    : LineChunks(nullptr, &file, workers, shape, writes) {}

// Both public constructors end here, with exactly one of ownFile and file set. The initialisers
// build on one another in the order of the members' declarations, so moving a member in the class
// can break them. Threads start only in the body, once everything they use exists.
LineChunks::LineChunks(std::unique_ptr<ChunkedFile> ownFile, ChunkedFile* file, unsigned workers,
                       LineChunkShape shape, Writes writes)
    : m_ownFile(std::move(ownFile)),
      m_file(file != nullptr ? *file : *m_ownFile),
      m_chunkBytes(chunkBytesOf(shape, m_file.longestLine())),
      m_vertexLines(m_file.vertexLines()),
      m_polygonLines(m_file.polygonPassLines()),
      m_perChunk(m_file.linesPerChunk(m_chunkBytes, shape.lines)),
      m_vertexChunks(chunksOf(m_vertexLines, m_perChunk.vertices)),
      // The polygon pass has at least its opening.
      m_chunkCount(m_vertexChunks +
                   std::max<std::uint64_t>(1, chunksOf(m_polygonLines, m_perChunk.polygons))),
      m_writes(writes),
      m_slots(workers + 2) {
  for (Slot& slot : m_slots) {
    // The bytes are left uninitialised; only the first `used` of them are read.
    slot.bytes = std::make_unique_for_overwrite<char[]>(m_chunkBytes);
  }
  if (writes == Writes::onOwnThread) {
    m_writing = WorkerThread::start([this] { writeInOrder(); }, workerStackSize);
    if (!m_writing) {
      // Without its writing thread the object starts no workers, and started() is false.
      return;
    }
  }
  for (unsigned worker = 0; worker < workers; ++worker) {
    std::unique_ptr<WorkerThread> thread = WorkerThread::start([this] { work(); }, workerStackSize);
    if (!thread) {
      // Fewer workers than asked are enough: the ring keeps its size and those that run share all
      // the chunks.
      break;
    }
    m_workers.push_back(std::move(thread));
  }
}

LineChunks::~LineChunks() {
  stop();
}

void LineChunks::stop() {
  {
    // The flag is set under the mutex so that a thread between testing its condition and going to
    // sleep cannot miss the wake-up. The lock must be gone before the threads are waited for, as
    // they need it to see the flag.
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_made.notify_all();
  m_freed.notify_all();
  m_workers.clear();
  m_writing.reset();
}

LineChunks::Range LineChunks::rangeOf(std::uint64_t chunk) const {
  if (chunk < m_vertexChunks) {
    const std::uint64_t first = chunk * m_perChunk.vertices;
    return {Pass::vertices, first, std::min(first + m_perChunk.vertices, m_vertexLines)};
  }
  const std::uint64_t first = (chunk - m_vertexChunks) * m_perChunk.polygons;
  return {Pass::polygons, std::min(first, m_polygonLines),
          std::min(first + m_perChunk.polygons, m_polygonLines)};
}

void LineChunks::make(std::uint64_t chunk, Slot& slot, ChunkLineMaker& lines) const {
  const Range range = rangeOf(chunk);
  char* const start = slot.bytes.get();
  // Chunk numbers run on through both passes, so the polygon pass opens at m_vertexChunks.
  const bool opening = chunk == 0 || chunk == m_vertexChunks;
  const ChunkLineMaker::Made made =
      lines.make(range.pass, range.first, range.end, opening, start, start + m_chunkBytes);
  slot.linesMade = made.lines;
  slot.used = static_cast<std::size_t>(made.end - start);
}

void LineChunks::work() {
  const std::unique_ptr<ChunkLineMaker> lines = m_file.maker();
  const std::uint64_t slotCount = m_slots.size();
  std::unique_lock lock(m_mutex);
  for (;;) {
    // A chunk may be made once the one that last used its buffer is in the file.
    m_freed.wait(lock, [&] {
      // With 4 buffers and chunk 3 next to write, chunk 6 may be made, but chunk 7 must wait: it
      // would overwrite the buffer of chunk 3.
      return m_stopping || m_nextToMake == m_chunkCount || m_nextToMake < m_nextToWrite + slotCount;
    });
    if (m_stopping || m_nextToMake == m_chunkCount) {
      return;
    }
    // Claimed under the lock, so that no two workers get the same chunk; the buffer then belongs
    // to this worker until it is marked made.
    const std::uint64_t chunk = m_nextToMake++;
    Slot& slot = m_slots[chunk % slotCount];
    lock.unlock();
    make(chunk, slot, *lines);
    lock.lock();
    slot.madeUpTo = chunk + 1;
    // The writing thread and the run's thread may both wait for it.
    m_made.notify_all();
  }
}

void LineChunks::writeInOrder() {
  for (std::uint64_t chunk = 0; chunk < m_chunkCount; ++chunk) {
    Slot& slot = m_slots[chunk % m_slots.size()];
    {
      std::unique_lock lock(m_mutex);
      // The mark is one past the chunk's number, so 0 means that nothing has been made in the slot
      // yet.
      m_made.wait(lock, [&] { return m_stopping || slot.madeUpTo > chunk; });
      if (m_stopping) {
        return;
      }
    }
    // After an interrupt nothing more goes out: the run's thread ends the run at its next
    // check, or at once where it waits for this thread.
    if (interruptPending()) {
      const std::lock_guard lock(m_mutex);
      m_interrupted = true;
      m_made.notify_all();
      m_written.notify_all();
      return;
    }
    try {
      // Done without the lock, so that slow output does not hold up the workers. The slot stays
      // untouched meanwhile, because m_nextToWrite has not moved past it.
      write(chunk, slot);
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is kept for the
      // run's thread to raise. Stopping also releases workers that wait for a buffer.
      const std::lock_guard lock(m_mutex);
      m_failure = std::current_exception();
      m_stopping = true;
      m_made.notify_all();
      m_freed.notify_all();
      m_written.notify_all();
      return;
    }
    {
      const std::lock_guard lock(m_mutex);
      m_nextToWrite = chunk + 1;
    }
    // One chunk written frees one buffer, which is work for one worker.
    m_freed.notify_one();
    if (chunk + 1 == m_chunkCount) {
      m_written.notify_all();
    }
  }
}

void LineChunks::write(std::uint64_t chunk, const Slot& slot) {
  m_file.write({slot.bytes.get(), slot.used});
  const Range range = rangeOf(chunk);
  const std::uint64_t rest = range.first + slot.linesMade;
  if (rest < range.end) {
    m_file.writeLines(range.pass, rest, range.end);
  }
  m_file.chunkWritten(range.pass, range.first, slot.linesMade, range.end);
}

void LineChunks::rethrowFailure() const {
  // A stored error is raised in preference to an interrupt.
  if (m_failure) {
    std::rethrow_exception(m_failure);
  }
  if (m_interrupted) {
    throw Interrupted(pendingInterrupt());
  }
}

LineChunks::Chunk LineChunks::showNext() {
  const std::uint64_t chunk = m_nextToShow;
  assert(chunk < m_chunkCount);
  const Slot& slot = m_slots[chunk % m_slots.size()];
  {
    std::unique_lock lock(m_mutex);
    m_made.wait(lock, [&] { return m_failure || m_interrupted || slot.madeUpTo > chunk; });
    rethrowFailure();
  }
  if (m_writes == Writes::onRunThread) {
    // A failure leaves the writer to be destroyed; the workers stop with this object.
    write(chunk, slot);
    {
      const std::lock_guard lock(m_mutex);
      m_nextToWrite = chunk + 1;
    }
    m_freed.notify_one();
  }
  ++m_nextToShow;
  const Range range = rangeOf(chunk);
  if (range.pass == Pass::polygons) {
    // The lines before the polygons are none.
    const std::uint64_t lead = m_file.leadLines();
    return {range.pass, std::max(range.end, lead) - std::max(range.first, lead),
            std::min(range.end, lead) - std::min(range.first, lead)};
  }
  return {range.pass, m_file.pointsWithin(range.end) - m_file.pointsWithin(range.first)};
}

// Where the run's thread writes, only showNext moves m_nextToWrite, so every chunk must have been
// shown before this call or the wait has nothing to end it.
void LineChunks::finish() {
  std::unique_lock lock(m_mutex);
  m_written.wait(lock, [&] { return m_failure || m_interrupted || m_nextToWrite == m_chunkCount; });
  rethrowFailure();
}

}  // namespace orbiform

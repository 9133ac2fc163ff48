/*
 * Formats world file lines into a memory buffer and passes it to a ByteSink whenever the next line
 * might not fit. Each write method reserves room for the longest possible line, lets m_lines write
 * at the end of the used part, and advances m_used by what was written. The file becomes final
 * only through close(), which flushes and commits. When a write or commit throws, the sink is
 * dropped, and later writes fail their assertions.
 */
#include "worldfile/world_file_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

namespace orbiform {
namespace {

constexpr std::size_t maxLineLength = WorldFileLines::maxLineLength;

}  // namespace

WorldFileWriter::WorldFileWriter(std::unique_ptr<ByteSink> sink, std::size_t bufferSize)
    : WorldFileWriter([&sink] { return std::move(sink); }, bufferSize) {}

WorldFileWriter::WorldFileWriter(const SinkOpener& openSink, std::size_t bufferSize)
    : m_buffer(std::make_unique_for_overwrite<char[]>(std::max(bufferSize, maxLineLength))),
      m_capacity(std::max(bufferSize, maxLineLength)) {
  // Opened after the buffer is allocated, so a failed allocation leaves no sink opened.
  m_sink = openSink();
  assert(m_sink);
}

WorldFileWriter::WorldFileWriter(WorldFileWriter&&) noexcept = default;
WorldFileWriter& WorldFileWriter::operator=(WorldFileWriter&&) noexcept = default;

// Never commits: a writer that was not closed discards its file with its sink.
WorldFileWriter::~WorldFileWriter() = default;

void WorldFileWriter::expectAtLeast(std::uint64_t bytes) {
  assert(m_sink && m_used == 0);
  m_sink->expectAtLeast(bytes);
}

void WorldFileWriter::writeCountLine(const WholeCount& count) {
  reserve(WorldFileLines::maxCountLineLength);
  // Taken after reserve(), which may flush and set m_used back to 0.
  char* const out = m_buffer.get() + m_used;
  m_used += static_cast<std::size_t>(m_lines.countLine(out, count) - out);
}

void WorldFileWriter::writeVertexLine(const Vertex& vertex) {
  reserve(WorldFileLines::maxVertexLineLength);
  char* const out = m_buffer.get() + m_used;
  m_used += static_cast<std::size_t>(m_lines.vertexLine(out, vertex) - out);
}

void WorldFileWriter::writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
  reserve(WorldFileLines::maxPolygonLineLength);
  char* const out = m_buffer.get() + m_used;
  m_used += static_cast<std::size_t>(m_lines.polygonLine(out, kind, corners) - out);
}

void WorldFileWriter::writeBandPolygonLines(std::span<const Index, 4> first, Index count) {
  // The corners of the next polygon to write. Each polygon's corners are one higher than the last
  // one's, so after 3 lines {0, 1, 5, 4} becomes {3, 4, 8, 7}.
  std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
  while (count != 0) {
    reserve(WorldFileLines::maxPolygonLineLength);
    char* const out = m_buffer.get() + m_used;
    // However many the buffer takes: no count of lines is beyond 64 bits in one buffer.
    const std::uint64_t asked =
        static_cast<std::uint64_t>(std::min<Index>(count, m_capacity / 8 + 1));
    const WorldFileLines::Made made =
        m_lines.bandLines(out, m_buffer.get() + m_capacity, corners, asked);
    m_used += static_cast<std::size_t>(made.end - out);
    count -= made.lines;
    for (Index& corner : corners) {
      corner += made.lines;
    }
  }
}

void WorldFileWriter::writeBandTriangleLines(std::span<const Index, 4> firstQuad, Index cells) {
  std::array<Index, 4> quad{firstQuad[0], firstQuad[1], firstQuad[2], firstQuad[3]};
  while (cells != 0) {
    // Room for two lines, as each cell becomes two triangles. The count that comes back is in
    // cells, and it moves the quad on by as many.
    reserve(2 * WorldFileLines::maxPolygonLineLength);
    char* const out = m_buffer.get() + m_used;
    const std::uint64_t asked =
        static_cast<std::uint64_t>(std::min<Index>(cells, m_capacity / 8 + 1));
    const WorldFileLines::Made made =
        m_lines.bandTriangleLines(out, m_buffer.get() + m_capacity, quad, asked);
    m_used += static_cast<std::size_t>(made.end - out);
    cells -= made.lines;
    for (Index& corner : quad) {
      corner += made.lines;
    }
  }
}

void WorldFileWriter::writeShortPolygonLine(std::span<const Index> corners) {
  reserve(WorldFileLines::maxPolygonLineLength);
  char* const out = m_buffer.get() + m_used;
  m_used += static_cast<std::size_t>(m_lines.shortPolygonLine(out, corners) - out);
}

void WorldFileWriter::writeLines(std::span<const char> lines) {
  assert(m_sink);
  // Buffered lines must reach the sink first to keep the file in order. The given lines then go
  // straight to the sink without passing through the buffer.
  flush();
  if (lines.empty()) {
    return;
  }
  try {
    m_sink->write(lines);
  } catch (...) {
    m_sink.reset();
    throw;
  }
  m_flushed += lines.size();
}

std::size_t WorldFileWriter::copyBuffered(std::uint64_t offset, std::span<char> out) const {
  if (offset < m_flushed || offset >= written()) {
    return 0;
  }
  // The offset counts from the start of the file. With 1000 bytes flushed and 50 buffered, offset
  // 1020 is buffer position 20, and at most 30 bytes are copied.
  const auto at = static_cast<std::size_t>(offset - m_flushed);
  const std::size_t count = std::min(out.size(), m_used - at);
  std::memcpy(out.data(), m_buffer.get() + at, count);
  return count;
}

void WorldFileWriter::close() {
  assert(m_sink);
  // The last lines must be in the sink before the commit. If the flush throws, nothing is
  // committed.
  flush();
  try {
    m_sink->commit();
  } catch (...) {
    m_sink.reset();
    throw;
  }
  m_sink.reset();
  m_buffer.reset();
}

void WorldFileWriter::reserve(std::size_t length) {
  assert(m_sink && length <= m_capacity);
  // A flush empties the whole buffer, so a length within the capacity then fits. A single line
  // can't exceed it, as the constructor makes the buffer at least maxLineLength.
  if (m_capacity - m_used < length) {
    flush();
  }
}

void WorldFileWriter::flush() {
  if (m_used == 0) {
    return;
  }
  // Set to 0 before the write, so a throw leaves no bytes counted as buffered. m_flushed grows
  // only once the write has succeeded.
  const std::size_t used = std::exchange(m_used, 0);
  try {
    m_sink->write({m_buffer.get(), used});
  } catch (...) {
    // The file is lost: let it go now, and let any further use fail the checks.
    m_sink.reset();
    throw;
  }
  m_flushed += used;
}

}  // namespace orbiform

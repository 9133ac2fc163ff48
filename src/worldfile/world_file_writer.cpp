#include "worldfile/world_file_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>

#include "worldfile/number_text.h"

namespace orbiform {
namespace {

// Longest list forms of the whole values the writer takes: sign position, digits, space.
constexpr std::size_t maxIndexListLength = 1 + 39 + 1;       // 2^128 - 1 has 39 digits
constexpr std::size_t maxWholeCountListLength = 1 + 78 + 1;  // 2^256 - 1 has 78 digits

// Longest line of each layout, with its CR LF.
constexpr std::size_t maxCountLineLength = maxWholeCountListLength + 3;
constexpr std::size_t maxVertexLineLength = 3 * (maxListNumberLength + 1) + 2;
constexpr std::size_t maxPolygonLineLength = 2 + 4 * (maxIndexListLength + 1) + 4;

constexpr std::size_t maxLineLength =
    std::max({maxCountLineLength, maxVertexLineLength, maxPolygonLineLength});

template <std::size_t length>
char* appendText(char* out, const char (&text)[length]) {
  std::memcpy(out, text, length - 1);
  return out + (length - 1);
}

}  // namespace

WorldFileWriter::WorldFileWriter(std::unique_ptr<ByteSink> sink, std::size_t bufferSize)
    : WorldFileWriter([&sink] { return std::move(sink); }, bufferSize) {}

WorldFileWriter::WorldFileWriter(const SinkOpener& openSink, std::size_t bufferSize)
    : m_buffer(std::make_unique_for_overwrite<char[]>(std::max(bufferSize, maxLineLength))),
      m_capacity(std::max(bufferSize, maxLineLength)) {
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
  reserve(maxCountLineLength);
  char* out = m_buffer.get() + m_used;
  out = appendListNumber(out, count);
  out = appendText(out, ",\r\n");
  m_used = static_cast<std::size_t>(out - m_buffer.get());
}

void WorldFileWriter::writeVertexLine(const Vertex& vertex) {
  reserve(maxVertexLineLength);
  char* out = m_buffer.get() + m_used;
  out = appendListNumber(out, vertex.x);
  *out++ = ',';
  out = appendListNumber(out, vertex.y);
  *out++ = ',';
  if (vertex.z != m_lastZ) {
    m_lastZ = vertex.z;
    m_lastZLength = static_cast<std::size_t>(appendListNumber(m_lastZText.data(), vertex.z) -
                                             m_lastZText.data());
  }
  // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond.
  constexpr std::size_t usualZLength = 32;
  if (m_lastZLength <= usualZLength) {
    std::memcpy(out, m_lastZText.data(), usualZLength);
  } else {
    std::memcpy(out, m_lastZText.data(), m_lastZLength);
  }
  out += m_lastZLength;
  out = appendText(out, ",\r\n");
  m_used = static_cast<std::size_t>(out - m_buffer.get());
}

void WorldFileWriter::writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
  static_assert(maxPolygonLineLength <= std::tuple_size_v<decltype(PolygonLine::text)>);
  // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond.
  constexpr std::size_t usualLength = 64;
  reserve(maxPolygonLineLength);
  if (!countUpPolygonLine(kind, corners)) {
    buildPolygonLine(kind, corners);
  }
  char* const out = m_buffer.get() + m_used;
  const PolygonLine& line = m_polygonLine;
  // Two calls, each of a size known here: one the compiler makes a few plain stores.
  if (line.length <= usualLength) {
    std::memcpy(out, line.text.data(), usualLength);
  } else {
    std::memcpy(out, line.text.data(), line.length);
  }
  m_used += line.length;
}

void WorldFileWriter::writeShortPolygonLine(std::span<const Index> corners) {
  assert(corners.size() < 3);
  reserve(maxPolygonLineLength);
  char* out = m_buffer.get() + m_used;
  *out++ = static_cast<char>('0' + corners.size());
  *out++ = ',';
  for (const Index corner : corners) {
    out = appendListNumber(out, corner);
    *out++ = ',';
  }
  out = appendText(out, "0,\r\n");
  m_used = static_cast<std::size_t>(out - m_buffer.get());
}

bool WorldFileWriter::countUpPolygonLine(PolygonKind kind, std::span<const Index> corners) {
  PolygonLine& line = m_polygonLine;
  if (kind == PolygonKind::southCap) {
    assert(corners.size() == 3 && corners[0] == 0);
    corners = corners.subspan(1);
  }
  if (kind != line.kind || corners.size() != line.cornerCount) {
    return false;
  }
  for (std::size_t position = 0; position < corners.size(); ++position) {
    const Index step = corners[position] - line.corners[position];
    if (step == 0) {
      continue;
    }
    if (step != 1) {
      return false;
    }
    line.corners[position] = corners[position];
    char* at = line.text.data() + line.lastDigits[position];
    // A run of nines at the end carries further; one digit more is a line anew.
    while (*at == '9') {
      *at-- = '0';
    }
    if (*at == ' ') {
      return false;
    }
    ++*at;
  }
  return true;
}

void WorldFileWriter::buildPolygonLine(PolygonKind kind, std::span<const Index> corners) {
  PolygonLine& line = m_polygonLine;
  char* const start = line.text.data();
  char* out = start;
  switch (kind) {
    case PolygonKind::southCap:
      // The south pole is the fixed "0" of "3,0,", without sign position or space, and never
      // changes: only the other two corners are kept.
      assert(corners.size() == 3 && corners[0] == 0);
      out = appendText(out, "3,0,");
      corners = corners.subspan(1);
      break;
    case PolygonKind::band:
      assert(corners.size() == 4);
      out = appendText(out, "4,");
      break;
    case PolygonKind::northCap:
      assert(corners.size() == 3);
      out = appendText(out, "3,");
      break;
  }
  line.kind = kind;
  line.cornerCount = corners.size();
  for (std::size_t position = 0; position < corners.size(); ++position) {
    out = appendListNumber(out, corners[position]);
    line.corners[position] = corners[position];
    line.lastDigits[position] = static_cast<std::size_t>(out - start) - 2;
    *out++ = ',';
  }
  out = appendText(out, "0,\r\n");
  line.length = static_cast<std::size_t>(out - start);
}

void WorldFileWriter::close() {
  assert(m_sink);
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
  if (m_capacity - m_used < length) {
    flush();
  }
}

void WorldFileWriter::flush() {
  if (m_used == 0) {
    return;
  }
  const std::size_t used = std::exchange(m_used, 0);
  try {
    m_sink->write({m_buffer.get(), used});
  } catch (...) {
    // The file is lost: let it go now, and let any further use fail the checks.
    m_sink.reset();
    throw;
  }
}

}  // namespace orbiform

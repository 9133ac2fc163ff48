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
    : m_sink(std::move(sink)), m_capacity(std::max(bufferSize, maxLineLength)) {
  assert(m_sink);
  m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
}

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
  std::memcpy(out, m_lastZText.data(), m_lastZLength);
  out += m_lastZLength;
  out = appendText(out, ",\r\n");
  m_used = static_cast<std::size_t>(out - m_buffer.get());
}

void WorldFileWriter::writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
  reserve(maxPolygonLineLength);
  char* out = m_buffer.get() + m_used;
  switch (kind) {
    case PolygonKind::southCap:
      // The south pole is the fixed "0" of "3,0,", without sign position or space.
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
  for (std::size_t position = 0; position < corners.size(); ++position) {
    out = appendCorner(out, position, corners[position]);
  }
  out = appendText(out, "0,\r\n");
  m_used = static_cast<std::size_t>(out - m_buffer.get());
}

char* WorldFileWriter::appendCorner(char* out, std::size_t position, Index corner) {
  // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond.
  constexpr std::size_t usualLength = 24;
  CornerText& kept = m_corners[position];
  const std::size_t lastDigit = kept.length - 3;
  const char digit = kept.text[lastDigit];
  if (corner == kept.value + 1 && digit != '9' && kept.length <= usualLength) {
    // The usual step. The copy is taken before the change and both get the new digit by a
    // plain store: reading either back at once would wait for the store before it.
    std::memcpy(out, kept.text.data(), usualLength);
    const char next = static_cast<char>(digit + 1);
    kept.text[lastDigit] = next;
    out[lastDigit] = next;
    kept.value = corner;
    return out + kept.length;
  }
  if (corner == kept.value + 1) {
    // Count up from the last digit; a run of nines at the end carries further.
    char* const first = kept.text.data() + 1;
    char* at = kept.text.data() + lastDigit;
    while (*at == '9' && at != first) {
      *at-- = '0';
    }
    if (*at != '9') {
      ++*at;
    } else {
      // All nines: one digit more, "1" then zeros.
      *at = '0';
      std::memmove(first + 1, first, kept.length - 1);
      *first = '1';
      ++kept.length;
    }
  } else if (corner != kept.value) {
    char text[maxListNumberLength + 1];
    char* end = appendListNumber(text, corner);
    *end++ = ',';
    kept.length = static_cast<std::size_t>(end - text);
    std::memcpy(kept.text.data(), text, kept.length);
  }
  kept.value = corner;
  if (kept.length <= usualLength) {
    std::memcpy(out, kept.text.data(), usualLength);
  } else {
    std::memcpy(out, kept.text.data(), kept.length);
  }
  return out + kept.length;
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

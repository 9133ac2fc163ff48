#include "worldfile/world_file_lines.h"

#include <cassert>
#include <cstring>
#include <tuple>

namespace orbiform {
namespace {

template <std::size_t length>
char* appendText(char* out, const char (&text)[length]) {
  std::memcpy(out, text, length - 1);
  return out + (length - 1);
}

}  // namespace

char* WorldFileLines::countLine(char* out, const WholeCount& count) {
  out = appendListNumber(out, count);
  return appendText(out, ",\r\n");
}

char* WorldFileLines::vertexLine(char* out, const Vertex& vertex) {
  out = appendListNumber(out, vertex.x);
  *out++ = ',';
  out = appendListNumber(out, vertex.y);
  *out++ = ',';
  return appendZ(out, vertex.z);
}

void WorldFileLines::keepZ(double z) {
  m_lastZ = z;
  m_lastZLength =
      static_cast<std::size_t>(appendListNumber(m_lastZText.data(), z) - m_lastZText.data());
}

void WorldFileLines::keepMirrorZ(double z) {
  m_mirrorZ = z;
  m_mirrorZLength =
      static_cast<std::size_t>(appendListNumber(m_mirrorZText.data(), z) - m_mirrorZText.data());
}

template <std::size_t count>
WorldFileLines::CountUp WorldFileLines::countUpCorners(PolygonLine& line,
                                                       std::span<const Index> corners, char* out) {
  for (std::size_t position = 0; position < count; ++position) {
    const Index step = corners[position] - line.corners[position];
    if (step == 0) {
      continue;
    }
    // The corners before are counted up, digits and all: still a whole line.
    if (step != 1) {
      return CountUp::other;
    }
    // One more than before, rather than a copy of the corner: the caller's corners were just
    // stored in halves, and a copy in one wide piece would wait for them.
    ++line.corners[position];
    std::size_t at = line.lastDigits[position];
    // A run of nines at the end carries further; one digit more is a line anew.
    while (line.text[at] == '9') {
      line.text[at] = '0';
      out[at--] = '0';
    }
    if (line.text[at] == ' ') {
      return CountUp::anew;
    }
    out[at] = ++line.text[at];
  }
  return CountUp::counted;
}

// Inlined into polygonLine, where most lines take it once.
[[gnu::always_inline]] inline WorldFileLines::CountUp WorldFileLines::countUpPolygonLine(
    PolygonLine& line, PolygonKind kind, std::span<const Index> corners, char* out) {
  if (kind == PolygonKind::southCap) {
    assert(corners.size() == 3 && corners[0] == 0);
    corners = corners.subspan(1);
  }
  if (kind != line.kind || corners.size() != line.cornerCount) {
    return CountUp::other;
  }
  // Copied before its digits change, which then change in both: read in wide pieces straight
  // after stores of single bytes into it, the kept line would wait for those stores.
  copyPolygonLine(line, out);
  // Unrolled for each count of corners a kept line has.
  switch (corners.size()) {
    case 2:
      return countUpCorners<2>(line, corners, out);
    case 3:
      return countUpCorners<3>(line, corners, out);
    case 4:
      return countUpCorners<4>(line, corners, out);
    default:
      return CountUp::other;
  }
}

char* WorldFileLines::polygonLine(char* out, PolygonKind kind, std::span<const Index> corners) {
  PolygonLine* line = &m_polygonLines[m_recentLine];
  CountUp countUp = countUpPolygonLine(*line, kind, corners, out);
  if (countUp == CountUp::other) {
    // The other line, or where neither counts up to these corners, the one used less recently
    // made anew.
    m_recentLine ^= 1;
    line = &m_polygonLines[m_recentLine];
    countUp = countUpPolygonLine(*line, kind, corners, out);
  }
  if (countUp != CountUp::counted) {
    buildPolygonLine(*line, kind, corners);
    copyPolygonLine(*line, out);
  }
  return out + line->length;
}

void WorldFileLines::copyPolygonLine(const PolygonLine& line, char* out) {
  static_assert(maxPolygonLineLength <= std::tuple_size_v<decltype(PolygonLine::text)>);
  // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond.
  constexpr std::size_t usualLength = 64;
  // Two calls, each of a size known here: one the compiler makes a few plain stores.
  if (line.length <= usualLength) {
    std::memcpy(out, line.text.data(), usualLength);
  } else {
    std::memcpy(out, line.text.data(), line.length);
  }
}

char* WorldFileLines::shortPolygonLine(char* out, std::span<const Index> corners) {
  assert(corners.size() < 3);
  *out++ = static_cast<char>('0' + corners.size());
  *out++ = ',';
  for (const Index corner : corners) {
    out = appendListNumber(out, corner);
    *out++ = ',';
  }
  return appendText(out, "0,\r\n");
}

void WorldFileLines::buildPolygonLine(PolygonLine& line, PolygonKind kind,
                                      std::span<const Index> corners) {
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

}  // namespace orbiform

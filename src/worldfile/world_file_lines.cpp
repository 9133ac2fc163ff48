#include "worldfile/world_file_lines.h"

#include <algorithm>
#include <bit>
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

std::uint64_t loadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

void storeWord(char* at, std::uint64_t word) {
  std::memcpy(at, &word, 8);
}

constexpr std::uint64_t nines = 0x3939'3939'3939'3939;
constexpr std::uint64_t byteNines = 0x0909'0909'0909'0909;

// A corner's text counted up by one in the eight bytes that end its digits, read as one
// little-endian word whose last digit moves to the top byte shifted left by `shift` (8 times
// the bytes after it): false where the count-up carries beyond the word or reaches the blank
// before the digits (the text gains a digit), the word then unchanged.
[[gnu::always_inline]] inline bool countUpWord(std::uint64_t& word, unsigned shift) {
  constexpr std::uint64_t topByte = std::uint64_t{1} << 56;
  // The last digit in the top byte: zero bytes there are the nines a carry crosses.
  const std::uint64_t notNines = (word ^ nines) << shift;
  if (notNines >= topByte) {
    word += topByte >> shift;
    return true;
  }
  if (notNines == 0) {
    return false;
  }
  const auto carried = static_cast<unsigned>(std::countl_zero(notNines)) & ~7u;
  // The byte before the nines, which the carry reaches.
  const unsigned reached = 56 - carried - shift;
  if (((word >> reached) & 0xFF) < '0') {
    return false;
  }
  word -= ((~std::uint64_t{0} << (64 - carried)) >> shift) & byteNines;
  word += std::uint64_t{1} << reached;
  return true;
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
    // Kept corners are below 2^63: a wider one is another line.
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
    // Byte by byte here: a word's shifts cost more than the one or two bytes a line touches.
    // A run of nines at the end carries further; one digit more is a line anew.
    std::size_t at = line.lastDigits[position];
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
  std::size_t afterDigits = 0;
  for (std::size_t position = 0; position < corners.size(); ++position) {
    out = appendListNumber(out, corners[position]);
    // Counted up from, each stays within 64 bits.
    if ((corners[position] >> 63) != 0) {
      line.cornerCount = 0;
    }
    line.corners[position] = static_cast<std::uint64_t>(corners[position]);
    const std::size_t last = static_cast<std::size_t>(out - start) - 2;
    line.lastDigits[position] = last;
    line.windows[position] = std::max(last, afterDigits + 7) - 7;
    line.shifts[position] = static_cast<unsigned>(8 * (7 - (last - line.windows[position])));
    afterDigits = last + 1;
    *out++ = ',';
  }
  out = appendText(out, "0,\r\n");
  line.length = static_cast<std::size_t>(out - start);
}

WorldFileLines::Made WorldFileLines::bandLines(char* out, const char* limit,
                                               std::span<const Index, 4> first,
                                               std::uint64_t count) {
  const auto roomLeft = [&] {
    return static_cast<std::size_t>(limit - out) >= maxPolygonLineLength;
  };
  std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
  out = polygonLine(out, PolygonKind::band, corners);
  std::uint64_t made = 1;
  while (made < count && roomLeft()) {
    PolygonLine& line = m_polygonLines[m_recentLine];
    if (line.kind == PolygonKind::band && line.cornerCount == 4) {
      made += countUpLines<1, 4>({&line}, out, limit, count - made);
    }
    if (made == count || !roomLeft()) {
      break;
    }
    // A corner gains a digit or carries far, or is too wide for the words: this line as
    // polygonLine makes it.
    for (std::size_t i = 0; i < 4; ++i) {
      corners[i] = first[i] + made;
    }
    out = polygonLine(out, PolygonKind::band, corners);
    ++made;
  }
  return {made, out};
}

WorldFileLines::Made WorldFileLines::bandTriangleLines(char* out, const char* limit,
                                                       std::span<const Index, 4> firstQuad,
                                                       std::uint64_t cells) {
  const auto roomLeft = [&] {
    return static_cast<std::size_t>(limit - out) >= 2 * maxPolygonLineLength;
  };
  std::array<Index, 4> quad{firstQuad[0], firstQuad[1], firstQuad[2], firstQuad[3]};
  // A cell's two triangles as polygonLine makes them, each counted up from its own kept line.
  const auto cellLines = [&] {
    const std::array<Index, 3> lower{quad[1], quad[2], quad[3]};
    const std::array<Index, 3> upper{quad[0], quad[1], quad[3]};
    out = polygonLine(out, PolygonKind::northCap, lower);
    out = polygonLine(out, PolygonKind::northCap, upper);
  };
  cellLines();
  std::uint64_t made = 1;
  while (made < cells && roomLeft()) {
    // The cell's second triangle is the recent line, its first the other.
    PolygonLine& upper = m_polygonLines[m_recentLine];
    PolygonLine& lower = m_polygonLines[m_recentLine ^ 1];
    if (lower.kind == PolygonKind::northCap && lower.cornerCount == 3 &&
        upper.kind == PolygonKind::northCap && upper.cornerCount == 3 &&
        lower.corners[0] == static_cast<std::uint64_t>(firstQuad[1] + made - 1) &&
        upper.corners[0] == static_cast<std::uint64_t>(firstQuad[0] + made - 1)) {
      made += countUpLines<2, 3>({&lower, &upper}, out, limit, cells - made);
    }
    if (made == cells || !roomLeft()) {
      break;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      quad[i] = firstQuad[i] + made;
    }
    cellLines();
    ++made;
  }
  return {made, out};
}

template <std::size_t lineCount, std::size_t cornerCount>
std::uint64_t WorldFileLines::countUpLines(std::array<PolygonLine*, lineCount> lines, char*& out,
                                           const char* limit, std::uint64_t count) {
  // Every corner's last digit at the top of its word wherever each corner has five digits or
  // more: no shifts to count them up.
  bool topDigits = true;
  std::size_t longest = 0;
  for (const PolygonLine* line : lines) {
    for (std::size_t i = 0; i < cornerCount; ++i) {
      topDigits = topDigits && line->shifts[i] == 0;
    }
    longest = std::max(longest, line->length);
  }
  if (longest <= 64) {
    return topDigits ? countUpRun<lineCount, cornerCount, 64, true>(lines, out, limit, count)
                     : countUpRun<lineCount, cornerCount, 64, false>(lines, out, limit, count);
  }
  return topDigits ? countUpRun<lineCount, cornerCount, 128, true>(lines, out, limit, count)
                   : countUpRun<lineCount, cornerCount, 128, false>(lines, out, limit, count);
}

template <std::size_t lineCount, std::size_t cornerCount, std::size_t patternBytes, bool topDigits>
std::uint64_t WorldFileLines::countUpRun(std::array<PolygonLine*, lineCount> lines, char*& out,
                                         const char* limit, std::uint64_t count) {
  static_assert(patternBytes <= std::tuple_size_v<decltype(PolygonLine::text)>);
  static_assert(maxPolygonLineLength >= 128);
  // Each line is its kept line's text, the same for the whole stretch, then each corner's word
  // over it, in order: a word's bytes beyond its digits are those of the text or of the next
  // word. The pattern runs past the line into the room left for the next.
  std::array<std::array<char, patternBytes>, lineCount> patterns;
  std::array<std::array<std::size_t, cornerCount>, lineCount> windows{};
  std::array<std::array<unsigned, cornerCount>, lineCount> shifts{};
  std::array<std::uint64_t, lineCount * cornerCount> words{};
  std::array<std::size_t, lineCount> lengths{};
  std::size_t groupLength = 0;
  for (std::size_t l = 0; l < lineCount; ++l) {
    const PolygonLine& line = *lines[l];
    std::memcpy(patterns[l].data(), line.text.data(), patternBytes);
    for (std::size_t i = 0; i < cornerCount; ++i) {
      windows[l][i] = line.windows[i];
      shifts[l][i] = line.shifts[i];
      words[l * cornerCount + i] = loadWord(line.text.data() + line.windows[i]);
    }
    lengths[l] = line.length;
    groupLength += line.length;
  }
  // Kept here, not through the caller's reference, which every store could otherwise change.
  char* at = out;
  constexpr std::uint64_t topByte = std::uint64_t{1} << 56;
  std::uint64_t made = 0;
  while (made < count && static_cast<std::size_t>(limit - at) >= lineCount * maxPolygonLineLength) {
    std::array<std::uint64_t, lineCount* cornerCount> next = words;
    bool counted = true;
    if constexpr (topDigits) {
      // Mostly no corner ends in 9: one test for them all.
      std::uint64_t least = ~std::uint64_t{0};
      for (const std::uint64_t word : next) {
        least = std::min(least, word ^ nines);
      }
      if (least >= topByte) {
        for (std::uint64_t& word : next) {
          word += topByte;
        }
      } else {
        for (std::uint64_t& word : next) {
          counted = counted && countUpWord(word, 0);
        }
      }
    } else {
      for (std::size_t w = 0; w < next.size(); ++w) {
        counted = counted && countUpWord(next[w], shifts[w / cornerCount][w % cornerCount]);
      }
    }
    if (!counted) {
      break;
    }
    words = next;
    for (std::size_t l = 0; l < lineCount; ++l) {
      std::memcpy(at, patterns[l].data(), patternBytes);
      for (std::size_t i = 0; i < cornerCount; ++i) {
        storeWord(at + windows[l][i], words[l * cornerCount + i]);
      }
      at += lengths[l];
    }
    ++made;
  }
  out = at;
  if (made > 0) {
    // The last lines made are the kept ones.
    const char* last = out - groupLength;
    for (std::size_t l = 0; l < lineCount; ++l) {
      std::memcpy(lines[l]->text.data(), last, lengths[l]);
      last += lengths[l];
      for (std::size_t i = 0; i < cornerCount; ++i) {
        lines[l]->corners[i] += made;
      }
    }
  }
  return made;
}

}  // namespace orbiform

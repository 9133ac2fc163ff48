#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"
#include "worldfile/number_text.h"

namespace orbiform {

// Makes the world file's lines into memory the caller provides, each ending with CR LF.
// What it keeps from one line to the next only saves work: any two of them make the same
// text for the same line, however many lines each has made before.
class WorldFileLines {
 public:
  // Longest list forms of the whole values it takes: sign position, digits, space.
  static constexpr std::size_t maxIndexListLength = 1 + 39 + 1;       // 2^128 - 1: 39 digits
  static constexpr std::size_t maxWholeCountListLength = 1 + 78 + 1;  // 2^256 - 1: 78 digits

  // Longest line of each layout, with its CR LF: the room each call needs at `out`.
  static constexpr std::size_t maxCountLineLength = maxWholeCountListLength + 3;
  static constexpr std::size_t maxVertexLineLength = 3 * (maxListNumberLength + 1) + 2;
  static constexpr std::size_t maxPolygonLineLength = 2 + 4 * (maxIndexListLength + 1) + 4;
  static constexpr std::size_t maxLineLength =
      std::max({maxCountLineLength, maxVertexLineLength, maxPolygonLineLength});

  // Each returns the end of the line it wrote at out.
  // " 422 ,"
  char* countLine(char* out, const WholeCount& count);
  // " 26 , 123 ,-13 ,"
  char* vertexLine(char* out, const Vertex& vertex);
  // The same line, its x and y texts taken from `mirror`: the whole line (CR LF included) of
  // a vertex whose x and y have the same bits as vertex's and whose z is mirrorZ. Where
  // `mirror` does not end as that z's does, it was no such line: nothing is written, and the
  // answer is null.
  char* mirroredVertexLine(char* out, const Vertex& vertex, std::span<const char> mirror,
                           double mirrorZ) {
    if (mirrorZ != m_mirrorZ) [[unlikely]] {
      keepMirrorZ(mirrorZ);
    }
    // "X,Y," then the mirror's z and ",\r\n"; X and Y no longer than list forms, so that the
    // line fits the room of the longest.
    const std::size_t tail = m_mirrorZLength + 3;
    if (mirror.size() <= tail || mirror.size() - tail > 2 * (maxListNumberLength + 1) ||
        !sameText(mirror.data() + (mirror.size() - tail), m_mirrorZText.data(), m_mirrorZLength) ||
        mirror[mirror.size() - 3] != ',' || mirror[mirror.size() - 2] != '\r') {
      return nullptr;
    }
    const std::size_t texts = mirror.size() - tail;
    // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond, and
    // the mirror's own line is at least that long.
    constexpr std::size_t usualTexts = 48;
    if (texts <= usualTexts && mirror.size() >= usualTexts) {
      std::memcpy(out, mirror.data(), usualTexts);
    } else {
      std::memcpy(out, mirror.data(), texts);
    }
    return appendZ(out + texts, vertex.z);
  }
  // "3,0, 2 , 1 ,0," / "4, 1 , 2 , 32 , 31 ,0," / "3, 391 , 392 , 421 ,0,"
  // corners: three for the caps (the first being 0 for southCap), four for a band.
  char* polygonLine(char* out, PolygonKind kind, std::span<const Index> corners);
  // "2, 5 , 6 ,0,": a polygon of fewer than three corners, which other formats may hold.
  char* shortPolygonLine(char* out, std::span<const Index> corners);

  struct Made {
    std::uint64_t lines;
    char* end;
  };
  // The band lines of `count` polygons (at least one), the first of corners `first`, each next
  // one more at every corner, as polygonLine makes each: for as long as room for the longest
  // polygon line is left before `limit` after a line, the first line at least.
  Made bandLines(char* out, const char* limit, std::span<const Index, 4> first,
                 std::uint64_t count);
  // The triangles of `cells` band cells (at least one), the first cell's quadrilateral
  // `firstQuad`, each next cell one more at every corner: each cell's two triangles, (b, c, d)
  // then (a, b, d), as polygonLine makes them, for as long as room for two of the longest
  // polygon lines is left before `limit` after a cell, the first cell at least. Made counts
  // the cells.
  Made bandTriangleLines(char* out, const char* limit, std::span<const Index, 4> firstQuad,
                         std::uint64_t cells);

 private:
  struct PolygonLine;
  // What counting a kept line up to other corners came to: they are not its own or one more
  // (the line is still a whole one, of other corners); a corner gained a digit (the line is
  // to be made anew, and what is at out replaced); or the line and its copy at out hold them.
  enum class CountUp { other, anew, counted };

  // Makes a kept polygon line anew from its kind and corners.
  static void buildPolygonLine(PolygonLine& line, PolygonKind kind, std::span<const Index> corners);
  // Turns a kept polygon line, and its copy at out, into the one with these corners, where
  // each is the same as before or one more and keeps its length.
  static CountUp countUpPolygonLine(PolygonLine& line, PolygonKind kind,
                                    std::span<const Index> corners, char* out);
  // A kept polygon line to out.
  static void copyPolygonLine(const PolygonLine& line, char* out);
  // Groups of lines, each line counted up from its kept line (the group's lineCount lines in
  // turn), word by word; how many groups, up to `count`. Stops early where a corner gains a
  // digit or carries beyond its last eight.
  template <std::size_t lineCount, std::size_t cornerCount>
  static std::uint64_t countUpLines(std::array<PolygonLine*, lineCount> lines, char*& out,
                                    const char* limit, std::uint64_t count);
  // countUpLines for lines of at most patternBytes, topDigits where no word is shifted.
  template <std::size_t lineCount, std::size_t cornerCount, std::size_t patternBytes,
            bool topDigits>
  static std::uint64_t countUpRun(std::array<PolygonLine*, lineCount> lines, char*& out,
                                  const char* limit, std::uint64_t count);
  // countUpPolygonLine's counting, for a line of `count` corners already copied to out.
  template <std::size_t count>
  static CountUp countUpCorners(PolygonLine& line, std::span<const Index> corners, char* out);

  // The polygon line last written, CR LF included, with its corners and where each corner's
  // last digit stands: from one polygon to the next the corners mostly stay or grow by one,
  // which is cheaper to count up in the text than to convert anew. Corners below 2^63, so
  // that counting up keeps them in 64 bits: a line of wider ones is made anew each time.
  static constexpr std::size_t maxPolygonCorners = 4;
  struct PolygonLine {
    PolygonKind kind = PolygonKind::band;
    std::size_t cornerCount = 0;  // none kept yet
    std::array<std::uint64_t, maxPolygonCorners> corners{};
    std::array<std::size_t, maxPolygonCorners> lastDigits{};
    // Each corner's word: the eight bytes from windows[i] hold its last digit at byte
    // lastDigits[i] - windows[i] and nothing of another corner's digits.
    std::array<std::size_t, maxPolygonCorners> windows{};
    std::array<unsigned, maxPolygonCorners> shifts{};  // 8 x the word's bytes after the digit
    std::size_t length = 0;
    std::array<char, 256> text{};
  };

  // The kept z text of the line's z, after its x and y, and its CR LF.
  char* appendZ(char* out, double z) {
    if (z != m_lastZ) [[unlikely]] {
      keepZ(z);
    }
    // A fixed-size copy for the usual lengths; the line's room covers the bytes beyond.
    constexpr std::size_t usualZLength = 32;
    if (m_lastZLength <= usualZLength) {
      std::memcpy(out, m_lastZText.data(), usualZLength);
    } else {
      std::memcpy(out, m_lastZText.data(), m_lastZLength);
    }
    out += m_lastZLength;
    std::memcpy(out, ",\r\n", 3);
    return out + 3;
  }
  void keepZ(double z);
  void keepMirrorZ(double z);
  // Whether the texts are the same, by words for the usual lengths.
  static bool sameText(const char* a, const char* b, std::size_t length) {
    if (length < sizeof(std::uint64_t)) {
      return std::memcmp(a, b, length) == 0;
    }
    const auto wordAt = [](const char* at) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      return word;
    };
    for (std::size_t at = 0; at + sizeof(std::uint64_t) < length; at += sizeof(std::uint64_t)) {
      if (wordAt(a + at) != wordAt(b + at)) {
        return false;
      }
    }
    const std::size_t last = length - sizeof(std::uint64_t);
    return wordAt(a + last) == wordAt(b + last);
  }

  // Two lines kept: a band's two triangles take turns, each counting up from its own kind.
  std::array<PolygonLine, 2> m_polygonLines;
  std::size_t m_recentLine = 0;
  // z is the same for every vertex of a ring: its list form is kept from the line before.
  // Equal values have the same text (0 and -0 included), so the key is the value.
  double m_lastZ = 0.0;
  std::size_t m_lastZLength = 3;
  std::array<char, maxListNumberLength> m_lastZText{' ', '0', ' '};
  // The same for the z of the lines whose x and y texts are taken.
  double m_mirrorZ = 0.0;
  std::size_t m_mirrorZLength = 3;
  std::array<char, maxListNumberLength> m_mirrorZText{' ', '0', ' '};
};

}  // namespace orbiform

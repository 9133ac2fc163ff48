#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "formats/counted_face_lines.h"
#include "formats/mesh_writer.h"
#include "formats/output_buffer.h"
#include "formats/text_numbers.h"
#include "formats/up_axis.h"
#include "worldfile/number_text.h"

namespace orbiform::formats {

// The text formats' lines, each made at `out` into room the caller has made for it: the
// writers and the run's chunk workers make them alike, so the bytes are the same whoever
// makes them. Any two makers of the same options make the same text for the same line.

// Room each line takes beyond its coordinates' own texts.
inline constexpr std::size_t maxIndexText = 20;

inline std::size_t textsLength(const std::array<std::string_view, 3>& texts) {
  return texts[0].size() + texts[1].size() + texts[2].size();
}

// A stretch of polygons, each the one before with every corner one more, through a maker's
// polygonLine: its kept line counted up at once for as long as no corner gains a digit.
template <typename Lines>
std::uint64_t countedBandLines(const Lines& lines, CountedFaceLines& counted, char*& at,
                               const char* limit, std::size_t room,
                               std::span<const std::uint64_t, 4> first, std::uint64_t count) {
  std::array<std::uint64_t, 4> corners{first[0], first[1], first[2], first[3]};
  at = lines.polygonLine(at, corners);
  std::uint64_t made = 1;
  while (made < count && static_cast<std::size_t>(limit - at) >= room) {
    made += counted.countedRun(at, limit, room, count - made);
    if (made == count || static_cast<std::size_t>(limit - at) < room) {
      break;
    }
    // A corner gains a digit: this line made anew.
    for (std::size_t i = 0; i < 4; ++i) {
      corners[i] = first[i] + made;
    }
    at = lines.polygonLine(at, corners);
    ++made;
  }
  return made;
}

class ObjLines {
 public:
  // Beyond the texts: their growth into exponent form, "v", three blanks, the line's end and a
  // "vn" line.
  static constexpr std::size_t vertexExtra =
      3 * exponentGrowth + 1 + 3 + 1 + 2 + 3 * (maxFloatText + 1) + 1;
  static constexpr std::size_t texturePointLength = 2 + 2 * (maxFloatText + 1) + 1;
  // " a/t/a", each number counted from 1.
  static constexpr std::size_t cornerRoom = 1 + 3 * (maxIndexText + 1);

  ObjLines(const WriterOptions& options, const VertexLookup& lookup)
      : m_options(options), m_lookup(lookup) {}

  // "v x y z", and with normals "vn x y z" after it.
  char* vertexLine(char* at, const MeshVertex& vertex) {
    m_texts.take(vertex.texts, m_options.up);
    at = appendJoinedTexts(at, "v", m_texts.texts);
    *at++ = '\n';
    return m_options.normals ? normalLine(at, vertex.index) : at;
  }
  // "vn x y z"
  char* normalLine(char* at, std::uint64_t vertex) const {
    std::array<float, 3> normal = m_lookup.normal(vertex);
    orient(normal.data(), m_options.up);
    at = appendText(at, "vn");
    at = m_normalTexts.append(at, normal.data());
    *at++ = '\n';
    return at;
  }
  // "vt u v"
  char* texturePointLine(char* at, std::uint64_t point) const {
    const std::array<float, 2> texture = m_lookup.texture(point);
    at = appendText(at, "vt");
    at = m_textureTexts.append(at, texture.data());
    *at++ = '\n';
    return at;
  }
  // "f 1 2 3", with the normals "f 1//1 2//2 3//3".
  char* polygonLine(char* at, std::span<const std::uint64_t> corners) const {
    if (corners.size() > maxCountedCorners) {
      return polygonLineAnew(at, corners);
    }
    std::array<std::uint64_t, CountedFaceLines::maxNumbers> numbers;
    std::size_t count = 0;
    for (const std::uint64_t corner : corners) {
      numbers[count++] = corner + 1;
      if (m_options.normals) {
        numbers[count++] = corner + 1;
      }
    }
    if (char* end = m_counted.countedUp(at, plainForm, {numbers.data(), count})) {
      return end;
    }
    m_counted.open(at, plainForm);
    *at++ = 'f';
    for (std::size_t i = 0; i < count; ++i) {
      *at++ = i % (m_options.normals ? 2 : 1) == 0 ? ' ' : '/';
      if (i % 2 == 1 && m_options.normals) {
        *at++ = '/';
      }
      at = countedIndex(at, numbers[i]);
    }
    *at++ = '\n';
    m_counted.close(at);
    return at;
  }
  // polygonLine's lines for `count` polygons, the first `first`, each next one more at every
  // corner: the first, then more while `room` bytes are left before `limit`; how many.
  std::uint64_t bandLines(char*& at, const char* limit, std::size_t room,
                          std::span<const std::uint64_t, 4> first, std::uint64_t count) const {
    return countedBandLines(*this, m_counted, at, limit, room, first, count);
  }
  // "f 1/1 2/2 3/3", with the normals "f 1/1/1 2/2/2 3/3/3".
  char* texturedPolygonLine(char* at, std::span<const std::uint64_t> corners,
                            std::span<const std::uint64_t> textureCorners) const {
    const std::size_t each = m_options.normals ? 3 : 2;
    if (corners.size() > maxCountedCorners) {
      *at++ = 'f';
      for (std::size_t i = 0; i < corners.size(); ++i) {
        *at++ = ' ';
        at = appendIndex(at, corners[i] + 1);
        *at++ = '/';
        at = appendIndex(at, textureCorners[i] + 1);
        if (m_options.normals) {
          *at++ = '/';
          at = appendIndex(at, corners[i] + 1);
        }
      }
      *at++ = '\n';
      return at;
    }
    std::array<std::uint64_t, CountedFaceLines::maxNumbers> numbers;
    std::size_t count = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      numbers[count++] = corners[i] + 1;
      numbers[count++] = textureCorners[i] + 1;
      if (m_options.normals) {
        numbers[count++] = corners[i] + 1;
      }
    }
    if (char* end = m_counted.countedUp(at, texturedForm, {numbers.data(), count})) {
      return end;
    }
    m_counted.open(at, texturedForm);
    *at++ = 'f';
    for (std::size_t i = 0; i < count; ++i) {
      *at++ = i % each == 0 ? ' ' : '/';
      at = countedIndex(at, numbers[i]);
    }
    *at++ = '\n';
    m_counted.close(at);
    return at;
  }
  // "f 1//7 2//7 3//7": each corner with a normal of its own.
  char* polygonWithNormalsLine(char* at, std::span<const std::uint64_t> corners,
                               std::span<const std::uint64_t> normalCorners) const {
    *at++ = 'f';
    for (std::size_t i = 0; i < corners.size(); ++i) {
      *at++ = ' ';
      at = appendIndex(at, corners[i] + 1);
      *at++ = '/';
      *at++ = '/';
      at = appendIndex(at, normalCorners[i] + 1);
    }
    *at++ = '\n';
    return at;
  }
  // " 5", with the normals " 5//5": a face's corner counted from 1.
  char* appendCorner(char* at, std::uint64_t corner) const {
    *at++ = ' ';
    at = appendIndex(at, corner + 1);
    if (m_options.normals) {
      *at++ = '/';
      *at++ = '/';
      at = appendIndex(at, corner + 1);
    }
    return at;
  }

 private:
  // Each index's room (maxIndexText) covers the eight bytes the digits store.
  static char* appendIndex(char* at, std::uint64_t value) { return appendWholeDigits(at, value); }
  char* countedIndex(char* at, std::uint64_t value) const {
    char* const end = appendIndex(at, value);
    m_counted.number(at, end, value);
    return end;
  }
  char* polygonLineAnew(char* at, std::span<const std::uint64_t> corners) const {
    *at++ = 'f';
    for (const std::uint64_t corner : corners) {
      at = appendCorner(at, corner);
    }
    *at++ = '\n';
    return at;
  }

  // Faces of up to four corners count up from the last ones.
  static constexpr std::size_t maxCountedCorners = 4;
  static_assert(3 * maxCountedCorners <= CountedFaceLines::maxNumbers);
  static constexpr unsigned plainForm = 1;
  static constexpr unsigned texturedForm = 2;

  WriterOptions m_options;
  const VertexLookup& m_lookup;
  OrientedTexts m_texts;
  // Only caches of the text the lines are made of.
  mutable CountedFaceLines m_counted;
  mutable KeptFloatTexts<3> m_normalTexts;
  mutable KeptFloatTexts<2> m_textureTexts;
};

// ASCII PLY's element lines.
class PlyLines {
 public:
  // Beyond the texts: their growth into exponent form, two blanks, a normal and a texture
  // point twice, the line's end.
  static constexpr std::size_t vertexExtra = 3 * exponentGrowth + 2 + 7 * (maxFloatText + 1) + 1;
  static constexpr std::size_t cornerRoom = 1 + maxIndexText + 1;

  PlyLines(const WriterOptions& options, const VertexLookup& lookup)
      : m_options(options), m_lookup(lookup) {}

  // "x y z", then the normal and the texture point where the options have them.
  char* vertexLine(char* at, const MeshVertex& vertex) {
    m_texts.take(vertex.texts, m_options.up);
    at = appendJoinedTexts(at, "", m_texts.texts);
    return vertexLineEnd(at, vertex.index);
  }
  // What follows a vertex line's coordinates.
  char* vertexLineEnd(char* at, std::uint64_t vertex) const {
    if (m_options.normals) {
      std::array<float, 3> normal = m_lookup.normal(vertex);
      orient(normal.data(), m_options.up);
      at = m_normalTexts.append(at, normal.data());
    }
    if (m_options.uv) {
      // Under s t, then under texture_u texture_v.
      const std::array<float, 2> texture = m_lookup.texture(vertex);
      char* const first = at;
      at = m_textureTexts.append(at, texture.data());
      const auto length = static_cast<std::size_t>(at - first);
      std::memcpy(at, first, length);
      at += length;
    }
    *at++ = '\n';
    return at;
  }
  // "3 0 1 2": the count of corners, then each counted from 0.
  char* polygonLine(char* at, std::span<const std::uint64_t> corners) const {
    // Each number's room (maxIndexText) covers the eight bytes the digits store.
    if (corners.size() > CountedFaceLines::maxNumbers) {
      at = appendWholeDigits(at, corners.size());
      for (const std::uint64_t corner : corners) {
        *at++ = ' ';
        at = appendWholeDigits(at, corner);
      }
      *at++ = '\n';
      return at;
    }
    // The corners' count is the form: lines of one count have the same separators.
    const auto form = static_cast<unsigned>(corners.size()) + 1;
    if (char* end = m_counted.countedUp(at, form, corners)) {
      return end;
    }
    m_counted.open(at, form);
    at = appendWholeDigits(at, corners.size());
    for (const std::uint64_t corner : corners) {
      *at++ = ' ';
      char* const end = appendWholeDigits(at, corner);
      m_counted.number(at, end, corner);
      at = end;
    }
    *at++ = '\n';
    m_counted.close(at);
    return at;
  }
  // polygonLine's lines for a stretch, as ObjLines::bandLines.
  std::uint64_t bandLines(char*& at, const char* limit, std::size_t room,
                          std::span<const std::uint64_t, 4> first, std::uint64_t count) const {
    return countedBandLines(*this, m_counted, at, limit, room, first, count);
  }

 private:
  WriterOptions m_options;
  const VertexLookup& m_lookup;
  OrientedTexts m_texts;
  // Only caches of the text the lines are made of.
  mutable CountedFaceLines m_counted;
  mutable KeptFloatTexts<3> m_normalTexts;
  mutable KeptFloatTexts<2> m_textureTexts;
};

// A band's `count` polygon lines from `first` (a Lines' bandLines) into `buffer`, a stretch at a
// time, each given at least `room` bytes.
template <class Lines>
void writeBandLines(OutputBuffer& buffer, const Lines& lines, std::size_t room,
                    std::span<const std::uint64_t, 4> first, std::uint64_t count) {
  std::array<std::uint64_t, 4> corners{first[0], first[1], first[2], first[3]};
  while (count != 0) {
    char* at = buffer.reserve(room);
    const std::uint64_t made = lines.bandLines(at, buffer.limit(), room, corners, count);
    buffer.commit(at);
    count -= made;
    for (std::uint64_t& corner : corners) {
      corner += made;
    }
  }
}

}  // namespace orbiform::formats

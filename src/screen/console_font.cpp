/*
 * Turns the bytes of a PSF 1 font into a table of glyphs indexed directly by character code.
 * fromPsf checks the header and the sizes before it slices the data, uses TableReader to learn
 * which glyph serves which character, then copies the rows into place. The embedded faces go
 * through the same parsing on first use. Malformed data ends in an exception from fail, so no
 * half-filled font is returned.
 */
#include "screen/console_font.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orbiform {

namespace fontdata {
// Generated at build time from the packaged console font faces.
extern const std::span<const std::uint8_t> smallFace;
extern const std::span<const std::uint8_t> tallFace;
}  // namespace fontdata

namespace {

// Each character's slot in m_glyphs has this many rows whatever the face's height, so the array's
// 256 * 16 in the header must agree with it.
constexpr std::size_t maxHeight = 16;
constexpr std::uint8_t psfMagic0 = 0x36;
constexpr std::uint8_t psfMagic1 = 0x04;
constexpr std::uint8_t mode512 = 0x01;
constexpr std::uint8_t modeHasTable = 0x02;
constexpr std::uint16_t startSequence = 0xFFFE;
constexpr std::uint16_t endOfGlyph = 0xFFFF;
// Glyph 0 is a real glyph, so "none" needs a value that no index can reach.
constexpr std::size_t noGlyph = SIZE_MAX;

[[noreturn]] void fail(const char* reason) {
  throw std::invalid_argument(std::string{"Not a PSF 1 console font with a Unicode table: "} +
                              reason);
}

// Reads the little-endian code points of the Unicode table one by one.
class TableReader {
 public:
  explicit TableReader(std::span<const std::uint8_t> table) : m_table(table) {}

  std::uint16_t next() {
    // The offset never passes the table's size, so the subtraction cannot wrap. A single leftover
    // byte also counts as cut short.
    if (m_table.size() - m_offset < 2) {
      fail("the Unicode table is cut short");
    }
    const auto value = static_cast<std::uint16_t>(m_table[m_offset] | (m_table[m_offset + 1] << 8));
    m_offset += 2;
    return value;
  }

 private:
  std::span<const std::uint8_t> m_table;
  std::size_t m_offset = 0;
};

}  // namespace

ConsoleFont ConsoleFont::fromPsf(std::span<const std::uint8_t> psf) {
  if (psf.size() < 4 || psf[0] != psfMagic0 || psf[1] != psfMagic1) {
    fail("bad magic number");
  }
  const std::uint8_t mode = psf[2];
  const std::size_t height = psf[3];
  if (height == 0 || height > maxHeight) {
    fail("glyph height not between 1 and 16");
  }
  if ((mode & modeHasTable) == 0) {
    fail("no Unicode table");
  }
  const std::size_t glyphCount = (mode & mode512) != 0 ? 512 : 256;
  const std::size_t glyphBytes = glyphCount * height;
  // The first check guarantees 4 bytes, so this cannot wrap. 256 glyphs of 16 rows need 4096 bytes
  // after the header.
  if (psf.size() - 4 < glyphBytes) {
    fail("the glyphs are cut short");
  }
  const auto glyphs = psf.subspan(4, glyphBytes);

  // Character code c is taken as the code point c (Latin-1); the first glyph listing it wins.
  std::array<std::size_t, 256> glyphOf{};
  glyphOf.fill(noGlyph);
  TableReader table{psf.subspan(4 + glyphBytes)};
  for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
    bool inSequence = false;
    // Every glyph needs its own end mark, even one with no characters; if one is missing, next()
    // runs off the table and throws.
    for (std::uint16_t codePoint = table.next(); codePoint != endOfGlyph;
         codePoint = table.next()) {
      if (codePoint == startSequence) {
        // Combining sequences follow the single code points; no character here is one.
        inSequence = true;
      } else if (!inSequence && codePoint < glyphOf.size() && glyphOf[codePoint] == noGlyph) {
        glyphOf[codePoint] = glyph;
      }
    }
  }
  const std::size_t fallback = glyphOf['?'];
  if (fallback == noGlyph) {
    fail("no glyph for '?'");
  }

  ConsoleFont font;
  font.m_height = static_cast<int>(height);
  for (std::size_t character = 0; character < glyphOf.size(); ++character) {
    const std::size_t glyph = glyphOf[character] != noGlyph ? glyphOf[character] : fallback;
    const auto rows = glyphs.subspan(glyph * height, height);
    // Slots are maxHeight apart: 'A' (65) starts at 1040. An 8-row face fills the first half of
    // each slot and leaves the rest zero.
    std::copy(rows.begin(), rows.end(), font.m_glyphs.begin() + character * maxHeight);
  }
  return font;
}

const ConsoleFont& ConsoleFont::small() {
  // Parsed once, at the first call; the reference stays good for the rest of the program.
  static const ConsoleFont font = fromPsf(fontdata::smallFace);
  assert(font.height() == 8);
  return font;
}

const ConsoleFont& ConsoleFont::tall() {
  static const ConsoleFont font = fromPsf(fontdata::tallFace);
  assert(font.height() == 16);
  return font;
}

// The span points into this font and must not outlive it. Any character value fits, as the table
// has all 256 slots.
std::span<const std::uint8_t> ConsoleFont::glyph(unsigned char character) const {
  return std::span<const std::uint8_t>{m_glyphs}.subspan(
      static_cast<std::size_t>(character) * maxHeight, static_cast<std::size_t>(m_height));
}

}  // namespace orbiform

#include "screen/console_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace orbiform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t sequence = 0xFFFE;
constexpr std::uint16_t endOfGlyph = 0xFFFF;

// A PSF 1 font of two-row glyphs; glyph g has the rows g and 0xA5. Each listed glyph gets its
// code points in the Unicode table, every other glyph an empty entry.
Bytes makeFont(const std::map<int, std::vector<std::uint16_t>>& table, bool wide = false) {
  const int glyphCount = wide ? 512 : 256;
  Bytes font{0x36, 0x04, static_cast<std::uint8_t>(wide ? 0x03 : 0x02), 2};
  for (int glyph = 0; glyph < glyphCount; ++glyph) {
    font.push_back(static_cast<std::uint8_t>(glyph));
    font.push_back(0xA5);
  }
  const auto put = [&font](std::uint16_t value) {
    font.push_back(static_cast<std::uint8_t>(value & 0xFF));
    font.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  for (int glyph = 0; glyph < glyphCount; ++glyph) {
    if (const auto entry = table.find(glyph); entry != table.end()) {
      std::for_each(entry->second.begin(), entry->second.end(), put);
    }
    put(endOfGlyph);
  }
  return font;
}

// '?' is glyph 1, 'A' and 'Ä' (Latin-1 0xC4) share glyph 7; 'B' only begins a combining
// sequence of glyph 9, and U+263A is no Latin-1 character.
const std::map<int, std::vector<std::uint16_t>> tinyTable{
    {1, {'?'}},
    {7, {'A', 0xC4}},
    {8, {'A'}},  // a second glyph for 'A': the first one listed keeps it
    {9, {'b', sequence, 'B', 0x0301}},
    {10, {0x263A}},
};

Bytes glyphRows(const ConsoleFont& font, unsigned char character) {
  const auto glyph = font.glyph(character);
  return {glyph.begin(), glyph.end()};
}

TEST(ConsoleFontParse, MapsCharactersThroughTheUnicodeTable) {
  const Bytes psf = makeFont(tinyTable);
  const ConsoleFont font = ConsoleFont::fromPsf(psf);
  EXPECT_EQ(font.height(), 2);

  struct Case {
    unsigned char character;
    int glyph;
  };
  const Case cases[] = {
      {'?', 1},  {'A', 7}, {0xC4, 7}, {'b', 9}, {'B', 1},  // listed only inside a sequence
      {'Z', 1},                                            // not listed at all
      {0x3A, 1},  // the low byte of U+263A, which is not this character
      {0, 1},    {255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.character});
    EXPECT_EQ(glyphRows(font, c.character), (Bytes{static_cast<std::uint8_t>(c.glyph), 0xA5}));
  }
}

TEST(ConsoleFontParse, ReadsTheGlyphsOfA512GlyphFont) {
  // Glyph 300 has the rows 44 (300 mod 256) and 0xA5.
  const Bytes psf = makeFont({{1, {'?'}}, {300, {'C'}}}, true);
  const ConsoleFont font = ConsoleFont::fromPsf(psf);
  EXPECT_EQ(glyphRows(font, 'C'), (Bytes{44, 0xA5}));
  EXPECT_EQ(glyphRows(font, 'D'), (Bytes{1, 0xA5}));
}

TEST(ConsoleFontParse, RejectsDataThatIsNotSuchAFont) {
  const Bytes good = makeFont(tinyTable);
  const auto with = [&good](std::size_t index, std::uint8_t value) {
    Bytes bytes = good;
    bytes[index] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes psf;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header only", {0x36, 0x04, 0x02}},
      {"bad magic", with(0, 0x37)},
      {"PSF 2 magic", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}},
      {"height 0", with(3, 0)},
      {"height 17", with(3, 17)},
      {"no Unicode table", with(2, 0x00)},
      {"512 glyphs announced, 256 there", with(2, 0x03)},
      {"no glyph for '?'", makeFont({{7, {'A'}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ConsoleFont::fromPsf(c.psf), std::invalid_argument);
  }
}

TEST(ConsoleFontParse, RejectsEveryTruncation) {
  // Every prefix ends before the last glyph's end mark; none may be read past its end.
  const Bytes good = makeFont(tinyTable);
  ASSERT_NO_THROW(ConsoleFont::fromPsf(good));
  for (std::size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(ConsoleFont::fromPsf(prefix), std::invalid_argument);
  }
}

bool isBlank(const ConsoleFont& font, unsigned char character) {
  const auto glyph = font.glyph(character);
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(ConsoleFontFaces, EmbeddedFacesDrawTheirCharacters) {
  struct Case {
    const char* name;
    const ConsoleFont& font;
    int height;
  };
  const Case cases[] = {{"small", ConsoleFont::small(), 8}, {"tall", ConsoleFont::tall(), 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.font.height(), c.height);
    EXPECT_EQ(c.font.glyph('A').size(), static_cast<std::size_t>(c.height));
    EXPECT_FALSE(isBlank(c.font, 'A'));
    EXPECT_NE(glyphRows(c.font, 'A'), glyphRows(c.font, 'B'));
    EXPECT_TRUE(isBlank(c.font, ' '));
    // Latin-1 0xE9 is e with an acute accent: its own glyph, not 'e' and not the fallback.
    EXPECT_NE(glyphRows(c.font, 0xE9), glyphRows(c.font, 'e'));
    EXPECT_NE(glyphRows(c.font, 0xE9), glyphRows(c.font, '?'));
    // A control character has no glyph of its own in these faces.
    EXPECT_EQ(glyphRows(c.font, 0x01), glyphRows(c.font, '?'));
  }
}

}  // namespace
}  // namespace orbiform

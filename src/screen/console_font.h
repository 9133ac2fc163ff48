#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orbiform {

// One face of a console font: a glyph for each character code 0-255, read as Latin-1.
// Rows are one byte each, most significant bit on the left.
class ConsoleFont {
 public:
  // Parses a PSF version 1 font with a Unicode table. Characters that the table does not
  // map get the glyph of '?'. Throws std::invalid_argument for data that is not such a font.
  static ConsoleFont fromPsf(std::span<const std::uint8_t> psf);

  // The 8x8 and 8x16 faces embedded at build time.
  static const ConsoleFont& small();
  static const ConsoleFont& tall();

  int height() const { return m_height; }
  std::span<const std::uint8_t> glyph(unsigned char character) const;

 private:
  int m_height = 0;
  std::array<std::uint8_t, 256 * 16> m_glyphs{};
};

}  // namespace orbiform

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontends/terminal/terminal_cells.h"

namespace orbiform {

// The terminal's colour for a palette colour: the PC's order is blue, green, red from the low
// bit up, ANSI's red, green, blue, both with a bright half above. PC 1 blue is ANSI 4, PC 6
// brown is ANSI 3, PC 14 yellow is bright 3 (11).
constexpr int ansiColour(std::uint8_t pcColour) {
  const int low = pcColour & 0x07;
  return (pcColour & 0x08) | (low & 0x02) | ((low & 0x01) << 2) | ((low & 0x04) >> 2);
}

// The foreground sequence for a palette colour: 30-37, or 90-97 for the bright half.
std::string foregroundSequence(std::uint8_t pcColour);

enum class ColourUse { colours, none };

// The screen's black behind every cell drawn, so that a run looks the same on a light terminal
// as on a dark one: colour 16 of 256 (a true black, where a light palette remaps ANSI's 0) on
// terminals that announce 256 colours, ANSI 40 on the others; none without colours.
enum class Background { none, ansiBlack, black256 };

// The sequence that sets the background; empty for none.
std::string_view backgroundSequence(Background background);

// Appends to `out` what turns the terminal's cells `front` into `back`: only the cells that
// differ, each reached by a cursor move unless it follows the one just written, with a colour
// sequence only where the colour changes (none at all without colours). `front` then equals
// `back`. Both grids have the same size.
void appendChanges(const CellGrid& back, CellGrid& front, ColourUse colours, std::string& out);

// Appends one row of cells as written on from wherever the cursor stands: a colour sequence
// where the colour changes, the attributes reset after it. With a background the whole row
// is written on it; without, the trailing blanks are left out.
void appendLine(const CellGrid& cells, int row, ColourUse colours, std::string& out,
                Background background = Background::none);

}  // namespace orbiform

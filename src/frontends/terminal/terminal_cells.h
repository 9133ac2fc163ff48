#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal_size.h"
#include "screen/canvas.h"

namespace orbiform {

class Screen;

// What one character cell of a terminal shows: a character and its colour (a palette index,
// or noColour for a blank whose colour does not matter).
struct Cell {
  static constexpr std::uint8_t noColour = 0xFF;
  // Never a character: a cell whose contents on the terminal are not known.
  static constexpr char32_t unknown = 0;

  char32_t glyph = U' ';
  std::uint8_t colour = noColour;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of a whole terminal, row by row from the top left; columns and rows count from 0.
class CellGrid {
 public:
  explicit CellGrid(TerminalSize size = {0, 0}, Cell fill = {});

  TerminalSize size() const { return m_size; }
  // Cells outside the grid are not there: reading one gives a blank, writing one does nothing.
  Cell at(int column, int row) const;
  void set(int column, int row, Cell cell);
  void fill(Cell cell);

  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  TerminalSize m_size;
  std::vector<Cell> m_cells;
};

// How a view's dots are made: braille gives 2x4 dots a cell; half blocks (for consoles whose
// fonts have no braille) 1x2.
enum class DotStyle { braille, halfBlocks };

// The two framed views on the canvas, and the text rows of the screen shown under them.
struct TerminalViews {
  std::array<CanvasRect, 2> frames;
  int firstRowUnder;  // rows of the screen's text grid, from 1
  int lastRowUnder;
};

// A rectangle of cells, the frame's lines included.
struct CellRect {
  int column;
  int row;
  int columns;
  int rows;
};

// Where the views go on a terminal: two boxes side by side, each centred in its half, as large
// as the rows left above the text rows allow, with square insides of `dots` by `dots`.
struct ViewLayout {
  std::array<CellRect, 2> boxes;
  int dots;
  int firstTextRow;  // the terminal row of the first text row under the views
};

ViewLayout layoutViews(TerminalSize size, DotStyle style, const TerminalViews& views);

// The inside of `frame` on the canvas, scaled to `dots` by `dots`, into `box`'s inside; the box
// itself in box-drawing lines in the frame's colour. A dot is lit when any pixel it covers is
// not colour 0; a cell takes the colour of its first lit pixel.
void drawView(const Canvas& canvas, const CanvasRect& frame, const CellRect& box, int dots,
              DotStyle style, CellGrid& cells);

// A row of the screen's text grid (from 1) on a terminal row (from 0): its characters, each in
// the colour of its glyph on the canvas. Bytes are Latin-1; control characters show as '?'.
void drawTextRow(const Screen& screen, int screenRow, int terminalRow, CellGrid& cells);

// The braille character with these dots: bit 0 is dot 1 (top left), as Unicode numbers them.
char32_t brailleCharacter(std::uint8_t dots);
// Bit k of the dot pattern for the dot at (x, y) of a braille cell, x 0..1, y 0..3.
std::uint8_t brailleDot(int x, int y);

void appendUtf8(char32_t character, std::string& out);

}  // namespace orbiform

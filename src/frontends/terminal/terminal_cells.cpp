/*
 * Turns the canvas and the screen's text into terminal cells. layoutViews() finds the largest
 * square of dots that fits in half the terminal and places two boxes; drawView() shrinks the
 * pixels inside a frame to those dots, and drawTextRow() sets characters in the colours found on
 * the canvas. Both draw through CellGrid::set(), which drops what falls outside the grid, so a
 * small terminal cuts the picture without further checks.
 */
#include "frontends/terminal/terminal_cells.h"

#include <algorithm>

#include "screen/screen.h"

namespace orbiform {

namespace {

// In canvas pixels: drawTextRow() finds a character's pixels by it.
constexpr int glyphWidth = 8;

// One blank column on each side of a box, so the two never touch.
constexpr int boxMargin = 1;

struct DotsPerCell {
  int across;
  int down;
};

DotsPerCell dotsPerCell(DotStyle style) {
  return style == DotStyle::braille ? DotsPerCell{2, 4} : DotsPerCell{1, 2};
}

// Rounded up, so that a partly filled last cell has its place: 5 dots at 2 a cell take 3 cells.
int cellsFor(int dots, int perCell) {
  return (dots + perCell - 1) / perCell;
}

// The pixels [first, last) of an inside `extent` pixels long that dot `dot` of `dots` covers;
// every dot covers at least one pixel.
struct PixelSpan {
  int first;
  int last;
};

// Each dot ends where the next begins, so no pixel is missed: 10 pixels on 4 dots give [0,2),
// [2,5), [5,7) and [7,10). With more dots than pixels some spans would be empty; max() widens them
// to one pixel, which neighbours then share: of 8 dots on 4 pixels, dots 0 and 1 both take pixel
// 0.
PixelSpan pixelsOfDot(int dot, int dots, int extent) {
  const int first = dot * extent / dots;
  return {first, std::max(first + 1, (dot + 1) * extent / dots)};
}

// The colour of the first pixel that is not colour 0 in the span, or 0.
std::uint8_t firstInk(const Canvas& canvas, PixelSpan across, PixelSpan down) {
  // One inked pixel is enough, so a lone point survives the shrinking. Where colours meet, the
  // topmost row wins, then the leftmost pixel.
  for (int y = down.first; y < down.last; ++y) {
    for (int x = across.first; x < across.last; ++x) {
      if (const std::uint8_t colour = canvas.at(x, y); colour != 0) {
        return colour;
      }
    }
  }
  return 0;
}

// The smallest box from layoutViews() is 2 by 2 cells: both loops are then empty and only the
// corners are drawn.
void drawBox(const CellRect& box, std::uint8_t colour, CellGrid& cells) {
  const int right = box.column + box.columns - 1;
  const int bottom = box.row + box.rows - 1;
  const auto line = [&](char32_t glyph) { return Cell{glyph, colour}; };
  for (int column = box.column + 1; column < right; ++column) {
    cells.set(column, box.row, line(U'─'));
    cells.set(column, bottom, line(U'─'));
  }
  for (int row = box.row + 1; row < bottom; ++row) {
    cells.set(box.column, row, line(U'│'));
    cells.set(right, row, line(U'│'));
  }
  cells.set(box.column, box.row, line(U'┌'));
  cells.set(right, box.row, line(U'┐'));
  cells.set(box.column, bottom, line(U'└'));
  cells.set(right, bottom, line(U'┘'));
}

// Bit 0 is the upper half of the cell and bit 1 the lower, as drawView() sets them.
char32_t halfBlockCharacter(std::uint8_t dots) {
  switch (dots) {
    case 1:
      return U'▀';
    case 2:
      return U'▄';
    case 3:
      return U'█';
    default:
      return U' ';
  }
}

}  // namespace

// A negative size becomes 0 first, since converted to size_t it would ask for a huge vector. The
// cells are counted from m_size, which must therefore be declared before m_cells.
CellGrid::CellGrid(TerminalSize size, Cell fill)
    : m_size{std::max(size.columns, 0), std::max(size.rows, 0)},
      m_cells(static_cast<std::size_t>(m_size.columns) * static_cast<std::size_t>(m_size.rows),
              fill) {}

Cell CellGrid::at(int column, int row) const {
  if (column < 0 || row < 0 || column >= m_size.columns || row >= m_size.rows) {
    return {};
  }
  return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_size.columns) +
                 static_cast<std::size_t>(column)];
}

void CellGrid::set(int column, int row, Cell cell) {
  if (column < 0 || row < 0 || column >= m_size.columns || row >= m_size.rows) {
    return;
  }
  m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_size.columns) +
          static_cast<std::size_t>(column)] = cell;
}

void CellGrid::fill(Cell cell) {
  std::fill(m_cells.begin(), m_cells.end(), cell);
}

ViewLayout layoutViews(TerminalSize size, DotStyle style, const TerminalViews& views) {
  const int textRows = views.lastRowUnder - views.firstRowUnder + 1;
  // The boxes, then an empty row, then the text rows.
  const int boxRowsRoom = std::max(0, size.rows - textRows - 1);
  // With an odd width the last column stays empty.
  const int half = size.columns / 2;
  const int insideColumnsRoom = std::max(0, half - 2 - 2 * boxMargin);
  const int insideRowsRoom = std::max(0, boxRowsRoom - 2);

  const DotsPerCell per = dotsPerCell(style);
  // One count serves both directions. For braille on 80 by 25 with 3 text rows, the boxes have 21
  // rows and the insides room for 36 by 19 cells: min(72, 76) = 72 dots, so each box is 38 by 20
  // cells.
  const int dots = std::min(insideColumnsRoom * per.across, insideRowsRoom * per.down);
  const int boxColumns = cellsFor(dots, per.across) + 2;
  const int boxRows = cellsFor(dots, per.down) + 2;

  ViewLayout layout{};
  layout.dots = dots;
  // Without any room for boxes this is -1, and set() drops the row above the grid.
  const int top = (boxRowsRoom - boxRows) / 2;
  for (int view = 0; view < 2; ++view) {
    layout.boxes[static_cast<std::size_t>(view)] = {view * half + (half - boxColumns) / 2, top,
                                                    boxColumns, boxRows};
  }
  layout.firstTextRow = boxRowsRoom + 1;
  return layout;
}

void drawView(const Canvas& canvas, const CanvasRect& frame, const CellRect& box, int dots,
              DotStyle style, CellGrid& cells) {
  drawBox(box, canvas.at(frame.left, frame.top), cells);
  if (dots <= 0) {
    return;
  }
  const DotsPerCell per = dotsPerCell(style);
  // The frame's own line, one pixel wide, is left out: the box stands for it, and its pixels would
  // ink the dots along the edges.
  const int insideLeft = frame.left + 1;
  const int insideTop = frame.top + 1;
  const int width = frame.right - frame.left - 1;
  const int height = frame.bottom - frame.top - 1;
  for (int cellRow = 0; cellRow < cellsFor(dots, per.down); ++cellRow) {
    for (int cellColumn = 0; cellColumn < cellsFor(dots, per.across); ++cellColumn) {
      std::uint8_t pattern = 0;
      std::uint8_t colour = Cell::noColour;
      for (int y = 0; y < per.down; ++y) {
        const int dotY = cellRow * per.down + y;
        // The last cell may be only partly used; its dots past the square stay off.
        if (dotY >= dots) {
          break;
        }
        PixelSpan down = pixelsOfDot(dotY, dots, height);
        down = {down.first + insideTop, down.last + insideTop};
        for (int x = 0; x < per.across; ++x) {
          const int dotX = cellColumn * per.across + x;
          if (dotX >= dots) {
            break;
          }
          PixelSpan across = pixelsOfDot(dotX, dots, width);
          across = {across.first + insideLeft, across.last + insideLeft};
          if (const std::uint8_t ink = firstInk(canvas, across, down); ink != 0) {
            pattern |= style == DotStyle::braille ? brailleDot(x, y) : std::uint8_t(1U << y);
            // A cell has one colour for all its dots: that of the first inked dot, going row by
            // row.
            if (colour == Cell::noColour) {
              colour = ink;
            }
          }
        }
      }
      const char32_t glyph =
          style == DotStyle::braille ? brailleCharacter(pattern) : halfBlockCharacter(pattern);
      // An empty braille cell is shown as a blank: it looks the same and costs one byte.
      cells.set(box.column + 1 + cellColumn, box.row + 1 + cellRow,
                pattern == 0 ? Cell{} : Cell{glyph, colour});
    }
  }
}

void drawTextRow(const Screen& screen, int screenRow, int terminalRow, CellGrid& cells) {
  const std::string text = screen.rowText(screenRow);
  const int height = screen.cellHeight();
  // Screen rows count from 1 and pixels from 0, so row 1 covers [0, height).
  const PixelSpan down{(screenRow - 1) * height, screenRow * height};
  const int shown = std::min(static_cast<int>(text.size()), Screen::columns);
  for (int column = 0; column < shown; ++column) {
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(column)]);
    if (byte == ' ') {
      cells.set(column, terminalRow, Cell{});
      continue;
    }
    // The terminal would obey a control character instead of showing it, so it becomes a question
    // mark. Any other byte is taken as the code point of the same value, as in Latin-1.
    const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
    const std::uint8_t ink =
        firstInk(screen.canvas(), {column * glyphWidth, (column + 1) * glyphWidth}, down);
    cells.set(column, terminalRow,
              Cell{control ? U'?' : char32_t{byte}, ink != 0 ? ink : Cell::noColour});
  }
}

char32_t brailleCharacter(std::uint8_t dots) {
  // Unicode orders the braille patterns by their dot bits, so the pattern is simply added: 0x09,
  // the two top dots, gives U+2809.
  return U'\u2800' + dots;
}

std::uint8_t brailleDot(int x, int y) {
  // Dots 1-3 and 4-6 run down the two columns; 7 and 8 were added below them.
  static constexpr std::uint8_t bits[4][2] = {
      {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  return bits[y][x];
}

// The first byte tells the length and each further one carries six bits: U+2500 becomes E2 94 80.
void appendUtf8(char32_t character, std::string& out) {
  const auto code = static_cast<std::uint32_t>(character);
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace orbiform

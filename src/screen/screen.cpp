/*
 * Keeps the picture and the text of one screen in step in memory. A character written goes through
 * drawCell, which paints its glyph on the canvas and stores the byte in the row's text, so
 * scrolling and clearing change both. The cursor, the text grid and the pending wrap decide which
 * cell comes next, and the grid also sets the cell height and the font face. Rectangles and single
 * pixels touch the canvas alone. The overlay is held apart and drawn only on a canvas the caller
 * passes in.
 */
#include "screen/screen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "maths/rounding.h"

namespace orbiform {

namespace {

// Used only in asserts, which a build with NDEBUG drops.
[[maybe_unused]] constexpr std::uint8_t maxColour = 15;
constexpr int cellWidth = 8;

// A rounded position that lies on a canvas of size pixels along its axis.
bool onCanvas(double rounded, int size) {
  // False for NaN too, as both comparisons fail.
  return rounded >= 0.0 && rounded <= size - 1;
}

// Clamped while still a double, since converting a value outside int's range is undefined: 700 on
// an axis of 640 gives 639.
int clampToCanvas(double rounded, int size) {
  return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(size - 1)));
}

// The pixels from..to (from <= to) along one line at a fixed position across it, clipped to
// the canvas; set(along, across) draws one pixel.
template <typename SetPixel>
void drawLine(double across, int acrossSize, double from, double to, int alongSize, SetPixel set) {
  // Without this test the clamping below would pull a line that lies wholly outside onto the
  // canvas edge. A rectangle from x -5 to 700 keeps its horizontal edges, cut to 0..639, and loses
  // both sides.
  if (!onCanvas(across, acrossSize) || to < 0.0 || from > alongSize - 1) {
    return;
  }
  const int fixed = static_cast<int>(across);
  const int last = clampToCanvas(to, alongSize);
  for (int along = clampToCanvas(from, alongSize); along <= last; ++along) {
    set(along, fixed);
  }
}

}  // namespace

Screen::Screen() {
  clear();
}

void Screen::setGraphicsMode() {
  clear();
}

void Screen::setTextGrid(TextGrid grid) {
  // Set before clear(), which sizes the row texts by the new grid's rows().
  m_grid = grid;
  if (grid == TextGrid::rows25) {
    clear();
    return;
  }
  m_rowTexts.resize(static_cast<std::size_t>(rows()));
  m_cursor.row = std::min(m_cursor.row, rows());
}

// The grid, the text colour, the cursor's visibility and the observer survive a clear.
void Screen::clear() {
  m_canvas.fill(0);
  m_rowTexts.assign(static_cast<std::size_t>(rows()), std::string{});
  m_cursor = {1, 1};
  m_wrapPending = false;
  m_flowing = true;
  m_overlay.reset();
}

void Screen::setTextColour(std::uint8_t colour) {
  assert(colour <= maxColour);
  m_textColour = colour;
}

void Screen::placeCursor(int row, int column) {
  m_cursor = {std::clamp(row, 1, rows()), std::clamp(column, 1, columns)};
  m_wrapPending = false;
  m_flowing = false;
}

void Screen::write(std::string_view text, LineEnd end) {
  for (const char character : text) {
    if (m_wrapPending) {
      // The feed waits for a next character, so filling the last cell of the bottom row does not
      // scroll the grid by itself.
      lineFeed();
    }
    drawCell(m_cursor.row, m_cursor.column, static_cast<unsigned char>(character));
    if (m_cursor.column < columns) {
      ++m_cursor.column;
    } else {
      m_wrapPending = true;
    }
  }
  if (end == LineEnd::end) {
    lineFeed();
  }
  // Told once for the whole text, after it is drawn, so an observer that looks at the screen finds
  // it up to date.
  if (m_flowing && m_observer != nullptr) {
    m_observer->flowingText(text, end);
  }
}

void Screen::eraseBack() {
  if (m_wrapPending) {
    // The last character filled column 80 and the cursor waits on it.
    m_wrapPending = false;
  } else if (m_cursor.column > 1) {
    --m_cursor.column;
  } else {
    return;
  }
  // The row's text keeps its length, with a blank in the erased place.
  drawCell(m_cursor.row, m_cursor.column, ' ');
}

void Screen::drawRectangle(float x0, float y0, float x1, float y1, std::uint8_t colour) {
  assert(colour <= maxColour);
  const double ax = roundedPosition(x0);
  const double ay = roundedPosition(y0);
  const double bx = roundedPosition(x1);
  const double by = roundedPosition(y1);
  // NaN would slip past the range tests in drawLine and reach the conversion to int.
  if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by)) {
    return;
  }
  const double left = std::min(ax, bx);
  const double right = std::max(ax, bx);
  const double top = std::min(ay, by);
  const double bottom = std::max(ay, by);

  const auto setAt = [&](int x, int y) { m_canvas.set(x, y, colour); };
  // drawLine passes the position along the line first, which is y for the two sides.
  const auto setTransposed = [&](int y, int x) { m_canvas.set(x, y, colour); };
  drawLine(top, Canvas::height, left, right, Canvas::width, setAt);
  drawLine(bottom, Canvas::height, left, right, Canvas::width, setAt);
  drawLine(left, Canvas::width, top, bottom, Canvas::height, setTransposed);
  drawLine(right, Canvas::width, top, bottom, Canvas::height, setTransposed);
}

void Screen::setPixel(float x, float y, std::uint8_t colour) {
  assert(colour <= maxColour);
  const int column = pixelAlong(x, Canvas::width);
  const int row = pixelAlong(y, Canvas::height);
  if (column >= 0 && row >= 0) {
    m_canvas.set(column, row, colour);
  }
}

void Screen::publishRow(int row) {
  if (m_observer != nullptr) {
    m_observer->rowPublished(rowText(row));
  }
}

CursorMark Screen::cursorMark() const {
  constexpr int markHeight = 2;
  const int height = cellHeight();
  // At row 1, column 1 of the 80x60 grid the mark starts at y = 1 * 8 - 2 = 6 and covers pixel
  // rows 6 and 7.
  return {(m_cursor.column - 1) * cellWidth, m_cursor.row * height - markHeight, cellWidth,
          markHeight, m_textColour};
}

int Screen::rows() const {
  return m_grid == TextGrid::rows60 ? 60 : 25;
}

int Screen::cellHeight() const {
  return m_grid == TextGrid::rows60 ? 8 : 16;
}

std::string Screen::rowText(int row) const {
  assert(row >= 1 && row <= rows());
  return m_rowTexts[static_cast<std::size_t>(row - 1)];
}

void Screen::showOverlay(std::string_view text) {
  // Row and colour are taken now, so later cursor moves or colour changes leave the overlay where
  // and as it is.
  m_overlay = TextOverlay{m_cursor.row, std::string(text), m_textColour};
}

std::vector<std::string> Screen::overlayLines() const {
  std::vector<std::string> lines;
  if (!m_overlay) {
    return lines;
  }
  std::string_view rest = m_overlay->text;
  // Lines that would pass the bottom of the grid are dropped: from row 58 of 60 there is room for
  // 3.
  const int room = rows() - m_overlay->row + 1;
  while (!rest.empty() && static_cast<int>(lines.size()) < room) {
    std::size_t length = std::min<std::size_t>(rest.size(), columns);
    // A line breaks at its last blank where a word would be cut; a word longer than the
    // row is cut all the same.
    if (length < rest.size() && rest[length] != ' ') {
      const std::size_t blank = rest.substr(0, length).rfind(' ');
      // A blank at position 0 is no break, as it would give an empty line.
      if (blank != std::string_view::npos && blank > 0) {
        length = blank;
      }
    }
    lines.emplace_back(rest.substr(0, length));
    rest.remove_prefix(length);
    // Blanks at a break are swallowed, so the next line starts with a word.
    while (!rest.empty() && rest.front() == ' ') {
      rest.remove_prefix(1);
    }
  }
  return lines;
}

void Screen::drawOverlay(Canvas& canvas) const {
  const std::vector<std::string> lines = overlayLines();
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const int row = m_overlay->row + static_cast<int>(line);
    for (std::size_t cell = 0; cell < lines[line].size(); ++cell) {
      drawGlyph(canvas, row, static_cast<int>(cell) + 1,
                static_cast<unsigned char>(lines[line][cell]), m_overlay->colour);
    }
  }
}

void Screen::drawGlyph(Canvas& canvas, int row, int column, unsigned char character,
                       std::uint8_t colour) const {
  const ConsoleFont& font = m_grid == TextGrid::rows60 ? ConsoleFont::small() : ConsoleFont::tall();
  const auto glyph = font.glyph(character);
  const int height = cellHeight();
  const int top = (row - 1) * height;
  const int left = (column - 1) * cellWidth;
  for (int y = 0; y < height; ++y) {
    const auto line = static_cast<std::size_t>(y);
    // Pixel rows beyond the glyph's data are drawn blank.
    const unsigned bits = line < glyph.size() ? glyph[line] : 0U;
    for (int x = 0; x < cellWidth; ++x) {
      const bool ink = (bits & (0x80U >> x)) != 0;
      canvas.set(left + x, top + y, ink ? colour : std::uint8_t{0});
    }
  }
}

void Screen::drawCell(int row, int column, unsigned char character) {
  drawGlyph(m_canvas, row, column, character, m_textColour);

  std::string& text = m_rowTexts[static_cast<std::size_t>(row - 1)];
  const auto cell = static_cast<std::size_t>(column - 1);
  // Cells skipped by a placed cursor become blanks: a character at column 10 of an empty row is
  // stored after nine of them.
  if (text.size() <= cell) {
    text.resize(cell + 1, ' ');
  }
  text[cell] = static_cast<char>(character);
}

void Screen::lineFeed() {
  m_wrapPending = false;
  m_cursor.column = 1;
  if (m_cursor.row < rows()) {
    ++m_cursor.row;
  } else {
    scrollUp();
  }
}

// The grid moves up one row; the freed bottom row is colour 0. Pixels below the grid (the
// 80x25 grid covers only 400 rows) stay as they are.
void Screen::scrollUp() {
  const auto pixels = m_canvas.pixels();
  const std::ptrdiff_t rowPixels = static_cast<std::ptrdiff_t>(cellHeight()) * Canvas::width;
  const auto gridEnd = pixels.begin() + rows() * rowPixels;
  // The ranges overlap, which a forward copy allows because the destination starts first. With
  // 16-pixel cells a row is 10240 pixels and the grid ends at 256000 of the canvas's 307200.
  std::copy(pixels.begin() + rowPixels, gridEnd, pixels.begin());
  std::fill(gridEnd - rowPixels, gridEnd, std::uint8_t{0});

  // Dropping the first text and adding an empty last one keeps the count at rows(), which drawCell
  // and rowText index by.
  m_rowTexts.erase(m_rowTexts.begin());
  m_rowTexts.emplace_back();
}

}  // namespace orbiform

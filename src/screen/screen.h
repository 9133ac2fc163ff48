#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/canvas.h"
#include "screen/console_font.h"

namespace orbiform {

enum class LineEnd { stay, end };

// 80x60 of 8x8 cells while the program works; 80x25 of 8x16 cells for the end screen.
enum class TextGrid { rows60, rows25 };

struct CursorPosition {
  int row;     // from 1
  int column;  // from 1

  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The underscore a front end lays over the cursor's cell while an answer is typed: never
// part of the canvas, so that pictures of the screen stay the same whatever its blink.
struct CursorMark {
  int x;
  int y;
  int width;
  int height;
  std::uint8_t colour;
};

// A text a front end lays over the rows from `row` on, as it does the cursor: never part of
// the canvas, so that pictures of the screen stay as they are. Wrapped at word breaks to the
// row's 80 columns.
struct TextOverlay {
  int row;  // from 1
  std::string text;
  std::uint8_t colour;
};

// Told what a front end that shows text rather than pixels needs to know.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // A text written at the flowing cursor, that is while no cursor has been placed since the
  // last clear; rows rewritten in place are told through rowPublished instead.
  virtual void flowingText(std::string_view text, LineEnd) = 0;
  // The current text of a row that was written at a placed cursor.
  virtual void rowPublished(std::string_view text) = 0;
};

// The one in-memory screen: a 640x480 canvas of colour indices, a text grid over it, a cursor
// and a text colour. Everything the program shows goes into it; front ends only present it.
// Drawing never fails: what lies outside the canvas is not drawn.
class Screen {
 public:
  static constexpr int columns = 80;

  Screen();

  // Selects the 640x480 16-colour mode and clears the screen.
  void setGraphicsMode();
  // rows60 keeps the pixels; rows25 clears the screen and homes the cursor.
  void setTextGrid(TextGrid grid);
  // Every pixel to colour 0, the cursor to row 1, column 1, every row's text emptied, the
  // overlay gone.
  void clear();

  void setTextColour(std::uint8_t colour);
  std::uint8_t textColour() const { return m_textColour; }

  // Row and column count from 1 and are kept inside the grid.
  void placeCursor(int row, int column);
  // Each character (a byte, read as Latin-1) replaces its whole cell: glyph in the text colour,
  // the rest in colour 0. After column 80 the cursor waits there, and the next character goes
  // on at column 1 of the next row, so 80 characters and a line end make one line, not two.
  // Going below the last row scrolls the grid up by one row.
  void write(std::string_view text, LineEnd end = LineEnd::stay);
  // Takes back the character before the cursor on its row: the cursor moves back onto that
  // cell, which becomes blank. At column 1 nothing changes.
  void eraseBack();

  // Outline one pixel wide, corners included; corners are rounded to the nearest pixel.
  void drawRectangle(float x0, float y0, float x1, float y1, std::uint8_t colour);
  // Rounded to the nearest pixel; a position outside the canvas (or not a number) is ignored.
  void setPixel(float x, float y, std::uint8_t colour);

  // Tells the observer the current text of a row (1-based) written at a placed cursor.
  void publishRow(int row);

  CursorPosition cursor() const { return m_cursor; }
  // Whether the cursor shows at this moment; off unless a front end blinks it on.
  void showCursor(bool shown) { m_cursorShown = shown; }
  bool cursorShown() const { return m_cursorShown; }
  // The underscore over the cursor's cell in the text colour: its last two pixel rows.
  CursorMark cursorMark() const;
  // A text over the rows from the cursor's on, in the text colour, until the next clear.
  void showOverlay(std::string_view text);
  const std::optional<TextOverlay>& overlay() const { return m_overlay; }
  // The rows the overlay covers, from its first (empty when there is none): each line is
  // drawn as write() draws it, a cell at a time, the rest of the row untouched.
  std::vector<std::string> overlayLines() const;
  // The canvas with the overlay over it, for a front end to show.
  void drawOverlay(Canvas& canvas) const;
  int rows() const;
  int cellHeight() const;
  // The characters written on a row, up to its last written cell.
  std::string rowText(int row) const;
  const Canvas& canvas() const { return m_canvas; }
  // A pixel the caller has already rounded and found on the canvas, for the preview's points,
  // which are too many for a call each.
  void setCanvasPixel(int x, int y, std::uint8_t colour) { m_canvas.set(x, y, colour); }

  // The observer must outlive the screen or be reset to nullptr first.
  void setObserver(ScreenObserver* observer) { m_observer = observer; }

 private:
  void drawCell(int row, int column, unsigned char character);
  void drawGlyph(Canvas& canvas, int row, int column, unsigned char character,
                 std::uint8_t colour) const;
  void lineFeed();
  void scrollUp();

  Canvas m_canvas;
  std::vector<std::string> m_rowTexts;
  CursorPosition m_cursor{1, 1};
  TextGrid m_grid = TextGrid::rows60;
  std::uint8_t m_textColour = 7;
  bool m_wrapPending = false;  // the last character filled column 80
  bool m_flowing = true;       // no cursor placed since the last clear
  bool m_cursorShown = false;
  std::optional<TextOverlay> m_overlay;
  ScreenObserver* m_observer = nullptr;
};

// While alive, `observer` is told what is written on `screen`.
class ScopedObserver {
 public:
  ScopedObserver(Screen& screen, ScreenObserver& observer) : m_screen(screen) {
    m_screen.setObserver(&observer);
  }
  ~ScopedObserver() { m_screen.setObserver(nullptr); }
  ScopedObserver(const ScopedObserver&) = delete;
  ScopedObserver& operator=(const ScopedObserver&) = delete;

 private:
  Screen& m_screen;
};

}  // namespace orbiform

/*
 * Drives a Screen through its text, cursor, overlay, grid, observer and drawing calls and compares
 * what comes out with what should. Most tests paint the expected picture into a Canvas of their
 * own, with paintText for characters and fillBlock or single pixels for the rest, and then require
 * both canvases to be equal, so a stray pixel fails a test just as a missing one does. Row text
 * and the cursor are checked beside the pixels, since the screen keeps characters as well as ink.
 * The scrolling tests run once under each text grid, with the grid's measures taken from a
 * GridGeometry.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/canvas_assertions.h"

namespace orbiform {
namespace {

// Converting either value to int is undefined in C++, so the drawing tests pass them in to see
// that nothing is drawn.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// How a grid must look: the font its cells use and their size.
struct GridGeometry {
  const char* name;
  TextGrid grid;
  int rows;
  int cellHeight;
  // The address of a static member function is a constant, so the grids below can be constexpr
  // while the font is fetched only when text is painted.
  const ConsoleFont& (*font)();
};

// GoogleTest finds this by argument-dependent lookup and prints the short name where it would
// otherwise dump the object's bytes.
void PrintTo(const GridGeometry& geometry, std::ostream* out) {
  *out << geometry.name;
}

// 60 rows of 8 pixels fill all 480 pixel rows of the canvas; 25 rows of 16 reach only 400, which
// leaves 80 pixel rows that belong to no cell.
constexpr GridGeometry smallGrid{"80x60", TextGrid::rows60, 60, 8, &ConsoleFont::small};
constexpr GridGeometry tallGrid{"80x25", TextGrid::rows25, 25, 16, &ConsoleFont::tall};

// Paints text into an expected canvas as the screen must draw it on one row: each cell 8
// pixels wide, the glyph's most significant bit on the left, ink in the colour, the rest 0.
void paintText(Canvas& canvas, const GridGeometry& geometry, int row, int column,
               std::string_view text, std::uint8_t colour) {
  const ConsoleFont& font = geometry.font();
  for (const char character : text) {
    const auto glyph = font.glyph(static_cast<unsigned char>(character));
    // Rows and columns count from 1: row 3, column 5 of the small grid has its top left pixel at x
    // = 8 * 4 = 32, y = 8 * 2 = 16.
    const int left = 8 * (column - 1);
    const int top = geometry.cellHeight * (row - 1);
    for (int y = 0; y < geometry.cellHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Shifting by x brings the bit of pixel x to the top. A row byte of 0x41 with x = 1 gives
        // 0x82, whose top bit is set, so the second pixel is ink.
        const bool ink = ((glyph[static_cast<std::size_t>(y)] << x) & 0x80) != 0;
        // Writing the 0 pixels as well, instead of skipping them, wipes whatever the expected
        // canvas already held under the cell.
        canvas.set(left + x, top + y, ink ? colour : std::uint8_t{0});
      }
    }
    // The column just advances, without wrapping, so a test that expects a wrap paints each row's
    // part with a call of its own.
    ++column;
  }
}

// Both corners are included. They must come in ascending order, because a reversed pair paints
// nothing.
void fillBlock(Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      canvas.set(x, y, colour);
    }
  }
}

TEST(ScreenText, CharacterReplacesItsWholeCell) {
  // Row 3, column 5 covers x 32..39, y 16..23. Colour 4 fills it and a one-pixel ring
  // around it: the cell must lose all of it, the ring none.
  Screen screen;
  for (int y = 15; y <= 24; ++y) {
    for (int x = 31; x <= 40; ++x) {
      screen.setPixel(static_cast<float>(x), static_cast<float>(y), 4);
    }
  }
  // B goes in first, in another colour, so that ink it has and A lacks would stay behind in 12 if
  // writing only added pixels.
  screen.setTextColour(12);
  screen.placeCursor(3, 5);
  screen.write("B");
  screen.setTextColour(14);
  screen.placeCursor(3, 5);
  screen.write("A");

  Canvas expected;
  // The block has to come before the glyph, which then cuts its own cell out of it and leaves the
  // ring.
  fillBlock(expected, 31, 15, 40, 24, 4);
  paintText(expected, smallGrid, 3, 5, "A", 14);
  expectCanvasesEqual(screen.canvas(), expected);
  EXPECT_EQ(screen.rowText(3), "    A");
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 6}));
  EXPECT_EQ(screen.textColour(), 14);
}

TEST(ScreenText, LineEndMovesToColumnOneOfTheNextRow) {
  Screen screen;
  screen.write("ab");
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 3}));
  screen.write("c", LineEnd::end);
  EXPECT_EQ(screen.cursor(), (CursorPosition{2, 1}));
  // Empty text with a line end still uses up a row: the cursor goes from (2, 1) to (3, 1).
  screen.write("", LineEnd::end);
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 1}));
  EXPECT_EQ(screen.rowText(1), "abc");
  EXPECT_EQ(screen.rowText(2), "");
}

TEST(ScreenText, TextAfterColumn80GoesOnAtTheNextRow) {
  Screen screen;
  screen.setTextColour(11);
  // Columns 78 to 80 take W, X and Y, so Z is the first character without a place on row 2.
  screen.placeCursor(2, 78);
  screen.write("WXYZ");

  Canvas expected;
  paintText(expected, smallGrid, 2, 78, "WXY", 11);
  paintText(expected, smallGrid, 3, 1, "Z", 11);
  expectCanvasesEqual(screen.canvas(), expected);
  EXPECT_EQ(screen.rowText(2), std::string(77, ' ') + "WXY");
  EXPECT_EQ(screen.rowText(3), "Z");
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 2}));
}

// The wrap waits until there is another character to place. After 80 characters the cursor reports
// column 80 and its row stays current, so a line end moves down one row, not two. Only the z that
// follows the second full row goes on to row 3, which leaves the cursor at (3, 2).
TEST(ScreenText, FullRowAndLineEndMakeOneLine) {
  Screen screen;
  screen.write(std::string(80, 'x'), LineEnd::end);
  EXPECT_EQ(screen.cursor(), (CursorPosition{2, 1}));
  screen.write(std::string(80, 'y'));
  EXPECT_EQ(screen.cursor(), (CursorPosition{2, 80}));
  screen.write("z");
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 2}));
  EXPECT_EQ(screen.rowText(2), std::string(80, 'y'));
  EXPECT_EQ(screen.rowText(3), "z");
}

// Cells skipped in front of written text read as blanks, while the end of a row is not padded out
// to 80 columns.
TEST(ScreenText, RowTextKeepsBlanksForCellsNeverWritten) {
  Screen screen;
  screen.placeCursor(51, 3);
  screen.write("ab");
  EXPECT_EQ(screen.rowText(51), "  ab");
  screen.placeCursor(51, 1);
  screen.write("x");
  EXPECT_EQ(screen.rowText(51), "x ab");
  EXPECT_EQ(screen.rowText(50), "");
}

TEST(ScreenCursor, PlacedCursorIsKeptInsideTheGrid) {
  struct Case {
    int row;
    int column;
    CursorPosition expected;
  };
  // Each coordinate is clamped by itself: (-5, 40) keeps its column and becomes (1, 40), while
  // (61, 81) is pulled in on both.
  const Case cases[] = {
      {49, 1, {49, 1}}, {0, 0, {1, 1}}, {-5, 40, {1, 40}}, {61, 81, {60, 80}}, {30, 1000, {30, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
    Screen screen;
    screen.placeCursor(c.row, c.column);
    EXPECT_EQ(screen.cursor(), c.expected);
  }

  // The lower limit follows the grid in use, so row 60, valid in the small grid, becomes 25 here.
  Screen tall;
  tall.setTextGrid(TextGrid::rows25);
  tall.placeCursor(60, 1);
  EXPECT_EQ(tall.cursor(), (CursorPosition{25, 1}));
}

// The mark lies on the last two pixel rows of the cell the next character goes to, in the
// colour it would be typed in, and stays off the canvas.
TEST(ScreenCursor, TheMarkUnderlinesTheCellTheAnswerGoesTo) {
  Screen screen;
  EXPECT_FALSE(screen.cursorShown());
  screen.write("Enter: ", LineEnd::stay);
  screen.setTextColour(11);
  const Canvas before = screen.canvas();
  screen.showCursor(true);
  EXPECT_TRUE(screen.cursorShown());
  const CursorMark small = screen.cursorMark();
  // The prompt has 7 characters, so the next cell is column 8, with its left edge at pixel 56. The
  // cell is 8 pixels high, and its last two rows are 6 and 7.
  EXPECT_EQ(small.x, 7 * 8);
  EXPECT_EQ(small.y, 6);
  EXPECT_EQ(small.width, 8);
  EXPECT_EQ(small.height, 2);
  EXPECT_EQ(small.colour, 11);
  expectCanvasesEqual(screen.canvas(), before);

  screen.setTextGrid(TextGrid::rows25);
  screen.placeCursor(3, 80);
  const CursorMark tall = screen.cursorMark();
  // Column 80 starts at pixel 632. Row 3 of the tall grid covers y 32..47, so the mark takes rows
  // 46 and 47.
  EXPECT_EQ(tall.x, 79 * 8);
  EXPECT_EQ(tall.y, 3 * 16 - 2);
}

// An overlay starts on the cursor's row, in the text colour; its text breaks at the last
// blank that keeps a line within the row, and stops at the grid's last row.
TEST(ScreenOverlay, LinesBreakAtBlanksWithinTheRow) {
  // Two such words and a blank make 61 characters; a third would make 92, more than the 80 of a
  // row, so it starts a new line.
  const std::string word(30, 'w');
  // With no blank to break at, the first 80 characters fill one line and the other 10 go to the
  // next.
  const std::string longWord(90, 'x');
  const struct {
    const char* name;
    // The row the cursor is put on. Row 60 is the grid's last, so only the first of the two broken
    // lines has a place there.
    int row;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one line", 5, "5 was given", {"5 was given"}},
      {"a whole row", 5, std::string(80, 'a'), {std::string(80, 'a')}},
      {"broken at a blank", 5, word + " " + word + " " + word, {word + " " + word, word}},
      {"a blank just after the row", 5, std::string(80, 'a') + " b", {std::string(80, 'a'), "b"}},
      {"a word longer than the row is cut", 5, longWord, {longWord.substr(0, 80), "xxxxxxxxxx"}},
      {"what falls below the grid is left out",
       60,
       word + " " + word + " " + word,
       {word + " " + word}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.placeCursor(c.row, 1);
    screen.setTextColour(12);
    const Canvas before = screen.canvas();
    screen.showOverlay(c.text);
    // The overlay is dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(screen.overlay());
    EXPECT_EQ(screen.overlay()->row, c.row);
    EXPECT_EQ(screen.overlay()->colour, 12);
    EXPECT_EQ(screen.overlayLines(), c.lines);
    expectCanvasesEqual(screen.canvas(), before);

    // Drawn over a copy as the same lines written would be.
    Canvas overlaid = screen.canvas();
    screen.drawOverlay(overlaid);
    Canvas expected = before;
    for (std::size_t line = 0; line < c.lines.size(); ++line) {
      paintText(expected, smallGrid, c.row + static_cast<int>(line), 1, c.lines[line], 12);
    }
    expectCanvasesEqual(overlaid, expected);
  }
  // The overlay was never part of the canvas, yet clearing has to drop it together with its broken
  // lines.
  Screen screen;
  screen.showOverlay("gone at the next clear");
  screen.clear();
  EXPECT_FALSE(screen.overlay());
  EXPECT_TRUE(screen.overlayLines().empty());
}

class ScreenScroll : public testing::TestWithParam<GridGeometry> {};

TEST_P(ScreenScroll, LineEndOnTheLastRowScrollsUpOneRow) {
  const GridGeometry& geometry = GetParam();
  Screen screen;
  screen.setTextGrid(geometry.grid);
  // Choosing the tall grid clears the screen and choosing the small one does not; this gives both
  // the same blank start.
  screen.clear();
  ASSERT_EQ(screen.rows(), geometry.rows);
  ASSERT_EQ(screen.cellHeight(), geometry.cellHeight);
  // 60 * 8 - 1 = 479, the canvas's own last row, or 25 * 16 - 1 = 399.
  const int gridBottom = geometry.rows * geometry.cellHeight - 1;

  screen.setTextColour(11);
  screen.write("gone", LineEnd::end);
  screen.write("up");
  // The lowest pixel of the grid moves up with its row; one below the grid stays.
  screen.setPixel(300, static_cast<float>(gridBottom), 5);
  // Only the tall grid has pixel rows below it, from 400 on. For the small grid the next row would
  // be 480, which is off the canvas.
  if (gridBottom + 1 < Canvas::height) {
    screen.setPixel(300, static_cast<float>(gridBottom + 1), 6);
  }
  screen.placeCursor(geometry.rows, 1);
  // There is no row below, so everything rises by one: "gone" leaves at the top, "up" arrives in
  // row 1, "last" in the row above the bottom, and the cursor stays on the last row.
  screen.write("last", LineEnd::end);
  EXPECT_EQ(screen.cursor(), (CursorPosition{geometry.rows, 1}));
  screen.write("more");

  Canvas expected;
  paintText(expected, geometry, 1, 1, "up", 11);
  paintText(expected, geometry, geometry.rows - 1, 1, "last", 11);
  // The pixel rises by one cell, from 479 to 471 or from 399 to 383. At x = 300 it is clear of the
  // texts, which end at x = 31.
  expected.set(300, gridBottom - geometry.cellHeight, 5);
  if (gridBottom + 1 < Canvas::height) {
    expected.set(300, gridBottom + 1, 6);
  }
  paintText(expected, geometry, geometry.rows, 1, "more", 11);
  expectCanvasesEqual(screen.canvas(), expected);

  EXPECT_EQ(screen.rowText(1), "up");
  EXPECT_EQ(screen.rowText(geometry.rows - 1), "last");
  EXPECT_EQ(screen.rowText(geometry.rows), "more");
}

TEST_P(ScreenScroll, WrapOnTheLastRowScrollsUpOneRow) {
  const GridGeometry& geometry = GetParam();
  Screen screen;
  screen.setTextGrid(geometry.grid);
  screen.clear();
  // Two cells are left for three characters: a and b fill them, and c forces the wrap that scrolls
  // them up.
  screen.placeCursor(geometry.rows, 79);
  screen.write("abc");

  Canvas expected;
  // No colour was set, so the text appears in 7, the one a new screen starts with.
  paintText(expected, geometry, geometry.rows - 1, 79, "ab", 7);
  paintText(expected, geometry, geometry.rows, 1, "c", 7);
  expectCanvasesEqual(screen.canvas(), expected);
  EXPECT_EQ(screen.rowText(geometry.rows - 1), std::string(78, ' ') + "ab");
  EXPECT_EQ(screen.rowText(geometry.rows), "c");
  EXPECT_EQ(screen.cursor(), (CursorPosition{geometry.rows, 2}));
}

// The lambda's result becomes the suffix of each test's name, which GoogleTest requires to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(BothGrids, ScreenScroll, testing::Values(smallGrid, tallGrid),
                         [](const testing::TestParamInfo<GridGeometry>& test) {
                           return test.param.grid == TextGrid::rows60 ? "Rows60" : "Rows25";
                         });

TEST(ScreenGrid, TallGridClearsHomesAndUsesCellsSixteenHigh) {
  Screen screen;
  screen.setPixel(5, 5, 3);
  screen.write("old", LineEnd::end);
  // Row 40 does not exist in the tall grid, so the cursor cannot simply be carried over the
  // change.
  screen.placeCursor(40, 10);

  screen.setTextGrid(TextGrid::rows25);
  EXPECT_EQ(screen.rows(), 25);
  EXPECT_EQ(screen.cellHeight(), 16);
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(screen.rowText(1), "");
  expectCanvasesEqual(screen.canvas(), Canvas{});

  screen.setTextColour(7);
  screen.write("A", LineEnd::end);
  screen.write("xB");
  Canvas expected;
  paintText(expected, tallGrid, 1, 1, "A", 7);
  paintText(expected, tallGrid, 2, 1, "xB", 7);  // 'B' at x 8..15, y 16..31
  expectCanvasesEqual(screen.canvas(), expected);
}

TEST(ScreenGrid, SmallGridKeepsThePixels) {
  Screen screen;
  screen.setTextGrid(TextGrid::rows25);
  screen.write("end");
  // Pixel row 470 lies below the tall grid's last row, 399, so the check covers more than the area
  // under the text.
  screen.setPixel(600, 470, 9);
  const Canvas before = screen.canvas();

  screen.setTextGrid(TextGrid::rows60);
  EXPECT_EQ(screen.rows(), 60);
  EXPECT_EQ(screen.cellHeight(), 8);
  expectCanvasesEqual(screen.canvas(), before);
}

TEST(ScreenGrid, ClearEmptiesEverything) {
  Screen screen;
  // A colour other than the starting 7, so that a clear which reset it would show.
  screen.setTextColour(13);
  screen.write("text", LineEnd::end);
  screen.drawRectangle(1, 1, 100, 100, 9);
  screen.clear();
  expectCanvasesEqual(screen.canvas(), Canvas{});
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(screen.rowText(1), "");
  EXPECT_EQ(screen.textColour(), 13);  // the colour is not part of what is cleared
}

// One list holds both kinds of report, so the order between flowing text and published rows is
// compared too. The mark "|end" tells a text reported with a line end from one without.
class RecordingObserver : public ScreenObserver {
 public:
  void flowingText(std::string_view text, LineEnd end) override {
    events.push_back("flow:" + std::string{text} + (end == LineEnd::end ? "|end" : ""));
  }
  void rowPublished(std::string_view text) override {
    events.push_back("row:" + std::string{text});
  }

  std::vector<std::string> events;
};

// Text flows from the start until a cursor is placed; after that writes are silent, and a row is
// reported only through publishRow. Clearing makes text flow again, and so does the change to the
// tall grid.
TEST(ScreenObserver, ToldFlowingTextUntilACursorIsPlacedAndRowsWhenPublished) {
  RecordingObserver observer;
  Screen screen;
  screen.setObserver(&observer);

  screen.write("Hello");
  screen.write("", LineEnd::end);
  screen.write(" world", LineEnd::end);
  screen.placeCursor(49, 1);
  screen.write("status", LineEnd::end);
  // The line end before it moved the cursor to row 50, so publishing row 49 reports "status"
  // alone.
  screen.write("not told either");
  screen.publishRow(49);
  screen.clear();
  screen.write("again", LineEnd::end);
  screen.placeCursor(51, 1);
  // Row 51 is never published, so this text must be absent from the events.
  screen.write("totals");
  screen.setTextGrid(TextGrid::rows25);
  screen.write("end screen", LineEnd::end);
  screen.setObserver(nullptr);
  screen.write("after");

  const std::vector<std::string> expected{
      "flow:Hello", "flow:|end",      "flow: world|end",
      "row:status", "flow:again|end", "flow:end screen|end",
  };
  EXPECT_EQ(observer.events, expected);
}

TEST(ScreenPixel, RoundsToTheNearestPixelAndIgnoresPositionsOffTheCanvas) {
  struct Case {
    float x;
    float y;
    bool drawn;
    // Read only when drawn is true; the other cases hold zeros as fillers.
    int pixelX;
    int pixelY;
  };
  // What counts is where the rounded pixel lies. Halves go up, so -0.5 becomes 0 and is drawn,
  // while 639.5 becomes 640 and 479.5 becomes 480, both one past the edge.
  const Case cases[] = {
      {10.0f, 20.0f, true, 10, 20},
      {10.49f, 20.5f, true, 10, 21},
      {2.5f, 3.5f, true, 3, 4},  // halves go up, not to even
      {-0.5f, -0.5f, true, 0, 0},
      {639.49f, 479.49f, true, 639, 479},
      {-0.51f, 0.0f, false, 0, 0},
      {0.0f, -0.51f, false, 0, 0},
      {639.5f, 0.0f, false, 0, 0},
      {0.0f, 479.5f, false, 0, 0},
      {notANumber, 10.0f, false, 0, 0},
      {10.0f, notANumber, false, 0, 0},
      {infinity, 10.0f, false, 0, 0},
      {-infinity, 10.0f, false, 0, 0},
      {10.0f, infinity, false, 0, 0},
      {1e30f, 10.0f, false, 0, 0},
      {-1e30f, 10.0f, false, 0, 0},
      {10.0f, 1e30f, false, 0, 0},
      {10.0f, -1e30f, false, 0, 0},
      {3e9f, 3e9f, false, 0, 0},  // beyond int, close enough to wrap around if converted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    Screen screen;
    screen.setPixel(c.x, c.y, 10);
    Canvas expected;
    if (c.drawn) {
      expected.set(c.pixelX, c.pixelY, 10);
    }
    expectCanvasesEqual(screen.canvas(), expected);
  }
}

TEST(ScreenPixel, ReplacesTheColourAlreadyThere) {
  Screen screen;
  screen.setPixel(7, 7, 9);
  // Colour 0 is stored like any other, so drawing with it leaves the canvas as if it had never
  // been touched.
  screen.setPixel(7, 7, 0);
  expectCanvasesEqual(screen.canvas(), Canvas{});
}

TEST(ScreenRectangle, ViewFramesAreExactOutlines) {
  Screen screen;
  screen.drawRectangle(32, 112, 288, 368, 9);
  screen.drawRectangle(352, 112, 608, 368, 9);

  // Rows y = 112 and 368, columns at each frame's left and right x, corners included.
  Canvas expected;
  for (const int left : {32, 352}) {
    // Both edges are drawn, so a frame is 257 pixels wide: 32..288 and 352..608.
    const int right = left + 256;
    for (int x = left; x <= right; ++x) {
      expected.set(x, 112, 9);
      expected.set(x, 368, 9);
    }
    for (int y = 112; y <= 368; ++y) {
      expected.set(left, y, 9);
      expected.set(right, y, 9);
    }
  }
  expectCanvasesEqual(screen.canvas(), expected);
}

TEST(ScreenRectangle, CornersAreRoundedAndMayComeInAnyOrder) {
  // Corners (6.4, 4.5) and (1.5, 1.2) round to (6, 5) and (2, 1).
  const char* const picture[] = {
      ".........",  //
      "..#####..",  //
      "..#...#..",  //
      "..#...#..",  //
      "..#...#..",  //
      "..#####..",  //
      ".........",  //
  };
  Screen screen;
  // The lower right corner comes first, so the sides must be sorted as well as rounded. The 4.5
  // becomes 5, where rounding halves to even would give 4.
  screen.drawRectangle(6.4f, 4.5f, 1.5f, 1.2f, 13);
  Canvas expected;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      // The picture's first character is pixel (0, 0), so the outline spans x 2..6 and y 1..5.
      if (picture[y][x] == '#') {
        expected.set(x, y, 13);
      }
    }
  }
  expectCanvasesEqual(screen.canvas(), expected);
}

TEST(ScreenRectangle, OnlyThePartOnTheCanvasIsDrawn) {
  struct Run {  // pixels from (x0, y0) to (x1, y1) inclusive, along a row or a column
    int x0;
    int y0;
    int x1;
    int y1;
  };
  struct Case {
    const char* name;
    float x0;
    float y0;
    float x1;
    float y1;
    std::vector<Run> expected;
  };
  // A side off the canvas is left out, not pulled to the border: from (-10, -10) to (5, 5) only
  // the right side at x = 5 and the bottom at y = 5 remain. The huge sides keep just their 640
  // visible pixels, and all four corners of the one-pixel case round to 10.
  const Case cases[] = {
      {"past the top left", -10, -10, 5, 5, {{0, 5, 5, 5}, {5, 0, 5, 5}}},
      {"past the bottom right", 630, 470, 700, 500, {{630, 470, 639, 470}, {630, 470, 630, 479}}},
      {"edges on the border",
       0,
       0,
       639,
       479,
       {{0, 0, 639, 0}, {0, 479, 639, 479}, {0, 0, 0, 479}, {639, 0, 639, 479}}},
      {"huge sides", -1e30f, 100, 1e30f, 200, {{0, 100, 639, 100}, {0, 200, 639, 200}}},
      {"infinite corners", -infinity, -infinity, infinity, infinity, {}},
      {"a corner not a number", notANumber, 0, 10, 10, {}},
      {"wholly off the canvas", 700, 10, 800, 20, {}},
      {"one pixel", 10.2f, 10.4f, 9.6f, 9.8f, {{10, 10, 10, 10}}},
      {"one column", 3, 7, 3, 9, {{3, 7, 3, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.drawRectangle(c.x0, c.y0, c.x1, c.y1, 2);
    Canvas expected;
    // Runs may share corner pixels, which does no harm in a single colour. An empty list requires
    // a canvas left untouched.
    for (const Run& run : c.expected) {
      fillBlock(expected, run.x0, run.y0, run.x1, run.y1, 2);
    }
    expectCanvasesEqual(screen.canvas(), expected);
  }
}

}  // namespace
}  // namespace orbiform

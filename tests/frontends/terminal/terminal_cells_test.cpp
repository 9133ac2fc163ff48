// The terminal's cells drawn from the screen model: colours, braille and half-block dots,
// frames, text rows, the layout, and the bytes that bring a terminal from one frame to the next.
#include "frontends/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontends/terminal/terminal_output.h"
#include "screen/canvas.h"
#include "screen/screen.h"
#include "support/terminal_bytes.h"

namespace orbiform {
namespace {

const TerminalViews screenViews{
    {CanvasRect{32, 112, 288, 368}, CanvasRect{352, 112, 608, 368}}, 49, 52};

TEST(TerminalColour, PaletteToAnsiOrder) {
  // PC: black blue green cyan red magenta brown grey, then their bright halves.
  // ANSI: black red green yellow blue magenta cyan white.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(ansiColour(static_cast<std::uint8_t>(colour)), expected[colour]);
  }
}

TEST(TerminalColour, ForegroundSequences) {
  const struct {
    std::uint8_t pc;
    const char* sequence;
  } cases[] = {{1, "\x1b[34m"}, {6, "\x1b[33m"},  {7, "\x1b[37m"},
               {9, "\x1b[94m"}, {13, "\x1b[95m"}, {14, "\x1b[93m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.pc});
    EXPECT_EQ(foregroundSequence(c.pc), c.sequence);
  }
}

TEST(TerminalCells, BrailleDotsAsUnicodeNumbersThem) {
  EXPECT_EQ(brailleCharacter(0), U'\u2800');
  EXPECT_EQ(brailleCharacter(0xFF), U'\u28FF');
  // Dot 1 top left, 4 top right, 7 and 8 the bottom row.
  EXPECT_EQ(brailleDot(0, 0), 0x01);
  EXPECT_EQ(brailleDot(0, 2), 0x04);
  EXPECT_EQ(brailleDot(1, 0), 0x08);
  EXPECT_EQ(brailleDot(0, 3), 0x40);
  EXPECT_EQ(brailleDot(1, 3), 0x80);
}

// A frame 10 pixels inside (11..20 wide), drawn at one dot a pixel pair: 8 dots show 10
// pixels, so some dots cover two pixels; a point in either lights the dot.
class SmallView : public ::testing::Test {
 protected:
  static constexpr CanvasRect frame{10, 20, 21, 31};  // 10x10 pixels inside
  static constexpr CellRect box{0, 0, 6, 4};          // 4x2 braille cells inside: 8x8 dots

  void draw(DotStyle style = DotStyle::braille, int dots = 8) {
    screen.drawRectangle(10, 20, 21, 31, 9);
    cells = CellGrid({8, 6});
    drawView(screen.canvas(), frame, box, dots, style, cells);
  }

  Screen screen;
  CellGrid cells;
};

TEST_F(SmallView, FrameInBoxDrawingLinesInTheFramesColour) {
  draw();
  EXPECT_EQ(cells.at(0, 0), (Cell{U'┌', 9}));
  EXPECT_EQ(cells.at(3, 0), (Cell{U'─', 9}));
  EXPECT_EQ(cells.at(5, 0), (Cell{U'┐', 9}));
  EXPECT_EQ(cells.at(0, 2), (Cell{U'│', 9}));
  EXPECT_EQ(cells.at(5, 3), (Cell{U'┘', 9}));
  EXPECT_EQ(cells.at(1, 1), Cell{});  // nothing inside yet
  EXPECT_EQ(cells.at(6, 0), Cell{});  // nothing outside
}

TEST_F(SmallView, EachPointLightsItsDotInItsColour) {
  // Inside pixel (0, 0) is dot (0, 0); pixel (9, 9) is dot (7, 7), bottom right of the
  // last cell; pixel (1, 5) is dot (1, 4): the first cell column, second cell row.
  screen.setPixel(11, 21, 13);
  screen.setPixel(20, 30, 13);
  screen.setPixel(12, 26, 12);
  draw();
  EXPECT_EQ(cells.at(1, 1), (Cell{brailleCharacter(0x01), 13}));
  EXPECT_EQ(cells.at(4, 2), (Cell{brailleCharacter(0x80), 13}));
  EXPECT_EQ(cells.at(1, 2), (Cell{brailleCharacter(0x08), 12}));
  EXPECT_EQ(cells.at(2, 1), Cell{});
}

TEST_F(SmallView, ADotStaysLitHoweverManyPointsItCovers) {
  // Inside pixels 3 and 4 across both fall in dot 3 of 8 (the dots share 10 pixels).
  screen.setPixel(14, 21, 13);
  screen.setPixel(15, 21, 13);
  draw();
  EXPECT_EQ(cells.at(2, 1), (Cell{brailleCharacter(0x08), 13}));
}

TEST_F(SmallView, HalfBlocksOnAConsoleWithoutBraille) {
  // One dot across and two down a cell: 4x4 dots in a box of 4 columns and 2 rows inside.
  screen.setPixel(11, 21, 13);  // dot (0, 0): top half of the first cell
  screen.setPixel(11, 24, 13);  // dot (0, 1): its bottom half too
  screen.setPixel(20, 30, 13);  // dot (3, 3): bottom half of the last cell
  draw(DotStyle::halfBlocks, 4);
  EXPECT_EQ(cells.at(1, 1), (Cell{U'█', 13}));
  EXPECT_EQ(cells.at(4, 2), (Cell{U'▄', 13}));
  EXPECT_EQ(cells.at(2, 1), Cell{});
}

TEST(TerminalCells, TextRowsInTheColoursOfTheirGlyphs) {
  Screen screen;
  screen.setTextColour(14);
  screen.write("Hi ");
  screen.setTextColour(11);
  screen.write("\x01\xE9");
  CellGrid cells({80, 2});
  drawTextRow(screen, 1, 1, cells);
  EXPECT_EQ(cells.at(0, 1), (Cell{U'H', 14}));
  EXPECT_EQ(cells.at(1, 1), (Cell{U'i', 14}));
  EXPECT_EQ(cells.at(2, 1), Cell{});
  // A control character never reaches the terminal; other bytes are Latin-1.
  EXPECT_EQ(cells.at(3, 1).glyph, U'?');
  EXPECT_EQ(cells.at(4, 1), (Cell{U'é', 11}));
  EXPECT_EQ(cells.at(0, 0), Cell{});
}

TEST(TerminalLayout, ViewsAsLargeAsTheTerminalAllows) {
  const struct {
    TerminalSize size;
    DotStyle style;
    int dots;
    CellRect left;
    CellRect right;
    int firstTextRow;
  } cases[] = {
      // 19 rows above the four text rows and the empty one: 17 inside, 68 dots.
      {{80, 24}, DotStyle::braille, 68, {2, 0, 36, 19}, {42, 0, 36, 19}, 20},
      {{80, 24}, DotStyle::halfBlocks, 34, {2, 0, 36, 19}, {42, 0, 36, 19}, 20},
      // Wide: the rows decide; narrow and tall: the columns do, and the boxes are centred.
      {{200, 24}, DotStyle::braille, 68, {32, 0, 36, 19}, {132, 0, 36, 19}, 20},
      {{80, 60}, DotStyle::braille, 72, {1, 17, 38, 20}, {41, 17, 38, 20}, 56},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    const ViewLayout layout = layoutViews(c.size, c.style, screenViews);
    EXPECT_EQ(layout.dots, c.dots);
    for (const auto& [got, want] :
         {std::pair{layout.boxes[0], c.left}, std::pair{layout.boxes[1], c.right}}) {
      EXPECT_EQ(got.column, want.column);
      EXPECT_EQ(got.row, want.row);
      EXPECT_EQ(got.columns, want.columns);
      EXPECT_EQ(got.rows, want.rows);
    }
    EXPECT_EQ(layout.firstTextRow, c.firstTextRow);
  }
}

TEST(TerminalOutput, OnlyChangedCellsAreSent) {
  CellGrid front({10, 3});
  CellGrid back({10, 3});
  back.set(2, 1, Cell{U'A', 14});
  back.set(3, 1, Cell{U'B', 14});
  back.set(9, 2, Cell{U'⣿', 9});
  std::string out;
  appendChanges(back, front, ColourUse::colours, out);
  // One move for the run of two, one colour for both.
  EXPECT_EQ(out, "\x1b[2;3H\x1b[93mAB\x1b[3;10H\x1b[94m⣿");
  EXPECT_EQ(front, back);

  out.clear();
  appendChanges(back, front, ColourUse::colours, out);
  EXPECT_EQ(out, "");

  back.set(3, 1, Cell{U'C', 14});
  appendChanges(back, front, ColourUse::colours, out);
  EXPECT_EQ(out, "\x1b[2;4H\x1b[93mC");
}

TEST(TerminalOutput, WithoutColoursNoColourSequences) {
  CellGrid front({10, 2}, Cell{Cell::unknown, Cell::noColour});
  CellGrid back({10, 2});
  back.set(0, 0, Cell{U'A', 14});
  back.set(5, 1, Cell{U'⠁', 13});
  std::string out;
  appendChanges(back, front, ColourUse::none, out);
  EXPECT_FALSE(testing::hasColourSequence(out));
  EXPECT_NE(out.find("⠁"), std::string::npos);
  // Every unknown cell was written: 20 cells, 18 of them blanks.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 18);
}

TEST(TerminalOutput, ALineWrittenOnWithItsColoursAndNoTrailingBlanks) {
  CellGrid row({8, 1});
  row.set(0, 0, Cell{U'O', 14});
  row.set(1, 0, Cell{U'k', 14});
  row.set(3, 0, Cell{U'!', 13});
  std::string out;
  appendLine(row, 0, ColourUse::colours, out);
  EXPECT_EQ(out, "\x1b[93mOk \x1b[95m!\x1b[0m");
  out.clear();
  appendLine(row, 0, ColourUse::none, out);
  EXPECT_EQ(out, "Ok !");
}

// On a background the row is written to its last column, so that every cell has it.
TEST(TerminalOutput, ALineOnABackgroundIsWrittenWhole) {
  CellGrid row({6, 1});
  row.set(0, 0, Cell{U'O', 7});
  std::string out;
  appendLine(row, 0, ColourUse::colours, out, Background::black256);
  EXPECT_EQ(out, "\x1b[48;5;16m\x1b[37mO     \x1b[0m");
  out.clear();
  appendLine(CellGrid({3, 1}), 0, ColourUse::colours, out, Background::ansiBlack);
  EXPECT_EQ(out, "\x1b[40m   \x1b[0m");
}

}  // namespace
}  // namespace orbiform

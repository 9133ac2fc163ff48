/*
 * Turns grids of cells into the escape sequences and UTF-8 text that show them, appended to a
 * string the caller sends. One path writes only the differences between two grids and records them
 * in the front one; the other writes a row as a plain line. Both remember the last colour set, so
 * a run of cells in one colour costs one sequence.
 */
#include "frontends/terminal/terminal_output.h"

namespace orbiform {

namespace {

void appendCursorMove(int column, int row, std::string& out) {
  out += "\x1b[";
  // The sequence takes the row first and counts from 1: column 0, row 2 becomes "3;1".
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace

std::string foregroundSequence(std::uint8_t pcColour) {
  const int ansi = ansiColour(pcColour);
  // PC 1 is ANSI 4 and gives 34; PC 14 is ANSI 11 and gives 90 + 11 - 8 = 93.
  return "\x1b[" + std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8) + "m";
}

void appendChanges(const CellGrid& back, CellGrid& front, ColourUse colours, std::string& out) {
  const TerminalSize size = back.size();
  // Where the terminal's cursor is known to be, and the colour it writes in; none at first.
  int cursorColumn = -1;
  int cursorRow = -1;
  // An int, so that -1 differs from every palette index. Cursor moves leave the colour as it is,
  // so it holds across skipped cells.
  int colour = -1;
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      const Cell wanted = back.at(column, row);
      if (front.at(column, row) == wanted) {
        continue;
      }
      if (column != cursorColumn || row != cursorRow) {
        appendCursorMove(column, row, out);
      }
      // A blank looks the same in every colour.
      if (colours == ColourUse::colours && wanted.colour != Cell::noColour &&
          wanted.colour != colour) {
        colour = wanted.colour;
        out += foregroundSequence(wanted.colour);
      }
      appendUtf8(wanted.glyph, out);
      front.set(column, row, wanted);
      // The last column leaves the cursor where no move can be assumed.
      cursorColumn = column + 1 < size.columns ? column + 1 : -1;
      cursorRow = row;
    }
  }
}

std::string_view backgroundSequence(Background background) {
  switch (background) {
    case Background::none:
      return {};
    case Background::ansiBlack:
      return "\x1b[40m";
    case Background::black256:
      return "\x1b[48;5;16m";
  }
  return {};
}

void appendLine(const CellGrid& cells, int row, ColourUse colours, std::string& out,
                Background background) {
  int end = cells.size().columns;
  // Only blanks without a colour equal Cell{}; a coloured blank ends the trimming.
  while (background == Background::none && end > 0 && cells.at(end - 1, row) == Cell{}) {
    --end;
  }
  out += backgroundSequence(background);
  bool attributesSet = background != Background::none;
  int colour = -1;
  for (int column = 0; column < end; ++column) {
    const Cell cell = cells.at(column, row);
    if (colours == ColourUse::colours && cell.colour != Cell::noColour && cell.colour != colour) {
      colour = cell.colour;
      out += foregroundSequence(cell.colour);
      attributesSet = true;
    }
    appendUtf8(cell.glyph, out);
  }
  // A row that set neither background nor colour gets no reset, so it stays free of escape
  // sequences.
  if (attributesSet) {
    out += "\x1b[0m";
  }
}

}  // namespace orbiform

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/vertex.h"
#include "system/byte_source.h"
#include "worldfile/plain_lines.h"

namespace orbiform {

// Text that is not a world file, at a line and column counted from 1 (columns in bytes).
// what() is the message alone, "expected a number before ','".
class WorldFileSyntaxError : public std::runtime_error {
 public:
  WorldFileSyntaxError(std::uint64_t line, std::uint64_t column, const std::string& message)
      : std::runtime_error(message), m_line(line), m_column(column) {}
  std::uint64_t line() const { return m_line; }
  std::uint64_t column() const { return m_column; }

 private:
  std::uint64_t m_line;
  std::uint64_t m_column;
};

// One line of a world file, as the reader hands it on.
struct WorldFileRecord {
  enum class Kind { vertexCount, vertex, polygonCount, polygon, end };

  Kind kind = Kind::end;
  std::uint64_t line = 0;   // counted from 1
  std::uint64_t count = 0;  // the value of a count line
  std::uint64_t index = 0;  // a vertex's or polygon's position in its section, from 0
  Vertex vertex{};
  bool vertexRead = true;  // false for a vertex line skipped by readVerticesOnly
  // The coordinates' text as written, without the blanks around it ("-26", "0.5"); valid until
  // the next call of next().
  std::array<std::string_view, 3> texts{};
  // Where each coordinate's text starts on its line (column from 1), for messages.
  std::array<std::uint32_t, 3> textColumns{};
  // A polygon's corners; an index beyond 64 bits comes out as the largest value. Valid until
  // the next call of next().
  std::span<const std::uint64_t> corners;
  // Where each corner's number starts on its line (column from 1), for messages.
  std::span<const std::uint32_t> cornerColumns;
};

// Reads a world file line by line from its source, checking only that the text has the
// format's layout; what the numbers mean (indices in range, a closed mesh) is for its users.
// Memory is fixed: one buffer of at most maxLineLength, whatever the file.
class WorldFileReader {
 public:
  static constexpr std::size_t maxLineLength = std::size_t{4} << 20;
  static constexpr std::uint64_t maxCorners = 65536;

  explicit WorldFileReader(ByteSource& source);

  // The next line, in file order; Kind::end once, after the last polygon line and the end of
  // the file. Throws WorldFileSyntaxError, or FileError from the source.
  const WorldFileRecord& next();

  // Lines that end with LF alone where CR LF belongs: a warning, not an error.
  std::uint64_t lineFeedOnlyLines() const { return m_lineFeedOnlyLines; }
  std::uint64_t firstLineFeedOnlyLine() const { return m_firstLineFeedOnlyLine; }
  // Vertex lines outside [first, last) are handed on without being read (no values, no
  // texts): for a later pass over a file whose text an earlier pass found sound.
  void readVerticesOnly(std::uint64_t first, std::uint64_t last) {
    m_readFrom = first;
    m_readTo = last;
  }
  // No vertex line is read: each is handed on without values or texts.
  void readNoVertices() { readVerticesOnly(0, 0); }
  // Vertex lines are checked and their texts handed on, but the values may be left
  // unconverted where the text alone shows them within range: for users that only copy the
  // texts.
  void readTextsOnly() { m_textsOnly = true; }
  std::uint64_t vertexCount() const { return m_vertexCount; }
  std::uint64_t polygonCount() const { return m_polygonCount; }

 private:
  enum class Section { vertexCount, vertices, polygonCount, polygons, done };
  enum class LineEnd { crlf, lineFeed, endOfFile };

  // The next line without its line end; false at the end of the file.
  bool readLine(std::string_view& line, LineEnd& end);
  void fill();
  [[noreturn]] void fail(std::size_t column, const std::string& message) const;
  // A line ended by LF alone (counted) or by the end of the file (a fault).
  void takeOtherLineEnd(LineEnd end, std::size_t length);
  // The file ended where the section wanted another line.
  [[noreturn]] void failShort();
  // After the last polygon line: the end of the file, or a fault.
  void requireEnd();

  void parseCountLine(std::string_view line, const char* what);
  // The count line just parsed as the record of `kind`, into `count`; then the section of its
  // `lines`, or the section `after` them where it counts none.
  void takeCount(WorldFileRecord::Kind kind, std::uint64_t& count, Section lines, Section after);
  // A line of a counted section as the record of `kind`; the section `after` follows the last.
  void takeItem(WorldFileRecord::Kind kind, std::uint64_t count, Section after);
  void parseVertexLine(std::string_view line);
  void parsePolygonLine(std::string_view line);
  // A polygon line's corner count, at `start`, once it is found within the bounds.
  std::uint64_t judgedCornerCount(std::uint64_t value, std::size_t start) const;

  ByteSource& m_source;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_sourceEnded = false;

  Section m_section = Section::vertexCount;
  std::uint64_t m_lineNumber = 0;
  std::uint64_t m_vertexCount = 0;
  std::uint64_t m_polygonCount = 0;
  std::uint64_t m_inSection = 0;
  std::uint64_t m_lineFeedOnlyLines = 0;
  std::uint64_t m_firstLineFeedOnlyLine = 0;
  std::uint64_t m_readFrom = 0;
  std::uint64_t m_readTo = ~std::uint64_t{0};
  bool m_textsOnly = false;
  std::vector<std::uint64_t> m_corners;
  std::vector<std::uint32_t> m_cornerColumns;
  KeptNumber m_keptZ;
  WorldFileRecord m_record;
};

// "FILE:LINE:COLUMN: message", the form compilers use, so editors can jump to it.
std::string describeSyntaxError(std::string_view file, const WorldFileSyntaxError& error);

}  // namespace orbiform

/*
 * Turns the bytes of a ByteSource into one checked record per line: vertex count, vertices,
 * polygon count, polygons, end of file. Each call of next() takes a line from the buffer, lets the
 * current section choose the parser, and moves the section on once its count is used up. Lines are
 * views into a buffer that is shifted and refilled in place, so a view lasts only until the next
 * read. Vertex and polygon lines go first to a plain-line reader; what it declines is walked with
 * FieldCursor, which supplies the exact column and message of a fault. Faults leave as exceptions.
 */
#include "worldfile/world_file_reader.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "worldfile/decimal_number.h"
#include "worldfile/plain_lines.h"

namespace orbiform {
namespace {

// 1 MiB to start with; fill() enlarges it only when a single unfinished line takes up the whole
// buffer.
constexpr std::size_t initialCapacity = std::size_t{1} << 20;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// What stands at a position of a line, for a message.
std::string found(std::string_view line, std::size_t at) {
  if (at >= line.size()) {
    return "the line end";
  }
  // Made unsigned so that bytes from 0x80 up compare and print as 128 to 255: 0xc3 gives "byte
  // 0xc3", where a negative char would widen to 0xffffffc3.
  const auto c = static_cast<unsigned char>(line[at]);
  if (c == '\r') {
    return "a CR";
  }
  if (c >= 0x20 && c < 0x7f) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned>(c));
  return text;
}

// Walks one line's fields, each a number with optional blanks around it and a comma after it.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : m_line(line) {}

  std::size_t position() const { return m_at; }
  bool atEnd() const { return m_at == m_line.size(); }

  void skipBlanks() {
    while (m_at < m_line.size() && isBlank(m_line[m_at])) {
      ++m_at;
    }
  }

  // Where a number must start: a message when there is none. Empty when there is one.
  std::string missingNumber() const {
    if (m_at == m_line.size()) {
      return "expected a number before the line end";
    }
    if (m_line[m_at] == ',') {
      return "expected a number before ','";
    }
    return "expected a number, found " + found(m_line, m_at);
  }

  // The length of the number that starts here, by the house grammar; 0 when none.
  std::size_t scanReal() const { return scanDecimal(m_line.substr(m_at)); }

  void advance(std::size_t length) { m_at += length; }

  // After a number: blanks, then the comma. A message when it is not there, else empty.
  std::string closeField() {
    skipBlanks();
    // The cursor passes the comma only when it is there. Otherwise it stays on the byte at fault,
    // past the blanks, so a caller can report position() + 1 as the column.
    if (m_at < m_line.size() && m_line[m_at] == ',') {
      ++m_at;
      return {};
    }
    return "expected ',' after the number, found " + found(m_line, m_at);
  }

 private:
  std::string_view m_line;
  std::size_t m_at = 0;
};

}  // namespace

WorldFileReader::WorldFileReader(ByteSource& source)
    : m_source(source), m_capacity(initialCapacity) {
  // Allocated here and not in the initialiser list because m_buffer is declared before m_capacity
  // and would be initialised first. The bytes start out indeterminate; only those in [m_begin,
  // m_end) may be read.
  m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
}

// m_lineNumber must already count the line at fault. Callers hold offsets from 0, so they pass
// offset + 1.
void WorldFileReader::fail(std::size_t column, const std::string& message) const {
  throw WorldFileSyntaxError(m_lineNumber, column, message);
}

// Makes room, then reads once from the source. The unread bytes [m_begin, m_end) move to the
// front, which invalidates every view and offset taken before the call.
void WorldFileReader::fill() {
  if (m_begin > 0) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  if (m_end == m_capacity) {
    // Capacities run 1, 2 and 4 MiB, then 4 MiB + 2, the longest line with its CR LF. If that too
    // is full without a line feed, the line is too long.
    const std::size_t larger = std::min(m_capacity * 2, maxLineLength + 2);
    if (larger == m_capacity) {
      throw WorldFileSyntaxError(
          m_lineNumber + 1, 1,
          "expected a line end within " + std::to_string(maxLineLength) + " characters");
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(larger);
    std::memcpy(buffer.get(), m_buffer.get(), m_end);
    m_buffer = std::move(buffer);
    m_capacity = larger;
  }
  // There is room for at least one byte here, so a read of 0 can only mean the end of the source.
  const std::size_t got = m_source.read({m_buffer.get() + m_end, m_capacity - m_end});
  if (got == 0) {
    m_sourceEnded = true;
  }
  m_end += got;
}

bool WorldFileReader::readLine(std::string_view& line, LineEnd& end) {
  std::size_t searched = m_begin;
  for (;;) {
    const char* start = m_buffer.get() + searched;
    const void* found = std::memchr(start, '\n', m_end - searched);
    if (found != nullptr) {
      const char* lineFeed = static_cast<const char*>(found);
      const char* first = m_buffer.get() + m_begin;
      std::size_t length = static_cast<std::size_t>(lineFeed - first);
      end = LineEnd::lineFeed;
      // Looking back from the line feed finds the CR even when the two bytes came from different
      // reads.
      if (length > 0 && first[length - 1] == '\r') {
        --length;
        end = LineEnd::crlf;
      }
      line = {first, length};
      m_begin = static_cast<std::size_t>(lineFeed - m_buffer.get()) + 1;
      return true;
    }
    if (m_sourceEnded) {
      if (m_begin == m_end) {
        return false;
      }
      // Text after the last line feed still comes out as a line, a trailing CR included, so that
      // next() can report its missing line end.
      line = {m_buffer.get() + m_begin, m_end - m_begin};
      end = LineEnd::endOfFile;
      m_begin = m_end;
      return true;
    }
    const std::size_t offset = searched - m_begin;
    const std::size_t kept = m_end - m_begin;
    fill();
    // Everything kept has been searched already, so the search resumes at the new bytes: with 10
    // bytes kept, at offset 10. This keeps a long line from being scanned again after every read.
    searched = m_begin + std::max(offset, kept);
  }
}

void WorldFileReader::takeCount(WorldFileRecord::Kind kind, std::uint64_t& count, Section lines,
                                Section after) {
  m_record.kind = kind;
  count = m_record.count;
  m_inSection = 0;
  // A count of 0 must skip the section of its lines: takeItem() compares after incrementing, so it
  // would never meet a count of 0.
  m_section = count == 0 ? after : lines;
}

void WorldFileReader::takeItem(WorldFileRecord::Kind kind, std::uint64_t count, Section after) {
  m_record.kind = kind;
  m_record.index = m_inSection;
  // The index is taken before the increment, so a count of 3 gives indices 0, 1 and 2, and the
  // section changes with the third line.
  if (++m_inSection == count) {
    m_section = after;
  }
}

// Returns the same record object each time, overwritten in place. Fields that the current kind
// does not set can still hold values from earlier lines, so read only those that belong to the
// kind.
const WorldFileRecord& WorldFileReader::next() {
  if (m_section == Section::done) {
    m_record = {};
    m_record.kind = WorldFileRecord::Kind::end;
    m_record.line = m_lineNumber + 1;
    return m_record;
  }
  std::string_view line;
  LineEnd end = LineEnd::crlf;
  if (!readLine(line, end)) {
    failShort();
  }
  // Counted before any check of the line, since fail() reports m_lineNumber.
  ++m_lineNumber;
  if (end != LineEnd::crlf) {
    takeOtherLineEnd(end, line.size());
  }
  m_record.line = m_lineNumber;
  switch (m_section) {
    case Section::vertexCount:
      parseCountLine(line, "vertex");
      takeCount(WorldFileRecord::Kind::vertexCount, m_vertexCount, Section::vertices,
                Section::polygonCount);
      break;
    case Section::vertices:
      // The range is half open and counts vertices from 0. A line outside it is still counted and
      // its line end checked, but its text is not parsed.
      m_record.vertexRead = m_inSection >= m_readFrom && m_inSection < m_readTo;
      if (m_record.vertexRead) {
        parseVertexLine(line);
      }
      takeItem(WorldFileRecord::Kind::vertex, m_vertexCount, Section::polygonCount);
      break;
    case Section::polygonCount:
      parseCountLine(line, "polygon");
      takeCount(WorldFileRecord::Kind::polygonCount, m_polygonCount, Section::polygons,
                Section::done);
      break;
    case Section::polygons:
      parsePolygonLine(line);
      takeItem(WorldFileRecord::Kind::polygon, m_polygonCount, Section::done);
      break;
    case Section::done:
      break;
  }
  // Checked in the same call that read the last line, so text after it throws before that last
  // record is handed out. The read may shift the buffer; the record survives because corners live
  // in their own vectors.
  if (m_section == Section::done) {
    requireEnd();
  }
  return m_record;
}

void WorldFileReader::takeOtherLineEnd(LineEnd end, std::size_t length) {
  if (end == LineEnd::endOfFile) {
    fail(length + 1, "expected CR LF at the end of the line, found the end of the file");
  }
  if (m_lineFeedOnlyLines++ == 0) {
    m_firstLineFeedOnlyLine = m_lineNumber;
  }
}

void WorldFileReader::failShort() {
  // The missing line would have been the next one, so the fault is placed there, at column 1.
  ++m_lineNumber;
  switch (m_section) {
    case Section::vertexCount:
      fail(1, "expected the vertex count, found the end of the file");
    case Section::vertices:
      fail(1, "expected vertex line " + std::to_string(m_inSection + 1) + " of " +
                  std::to_string(m_vertexCount) + ", found the end of the file");
    case Section::polygonCount:
      fail(1, "expected the polygon count, found the end of the file");
    case Section::polygons:
    case Section::done:
      break;
  }
  fail(1, "expected polygon line " + std::to_string(m_inSection + 1) + " of " +
              std::to_string(m_polygonCount) + ", found the end of the file");
}

void WorldFileReader::requireEnd() {
  // Nothing may follow the last polygon line.
  std::string_view extra;
  LineEnd extraEnd = LineEnd::crlf;
  // Even an empty line counts as more text: readLine() returns false only when no byte is left.
  if (readLine(extra, extraEnd)) {
    ++m_lineNumber;
    fail(1, "expected the end of the file after " + std::to_string(m_polygonCount) +
                " polygon lines, found more text");
  }
}

void WorldFileReader::parseCountLine(std::string_view line, const char* what) {
  FieldCursor cursor(line);
  cursor.skipBlanks();
  std::size_t digits = 0;
  const std::size_t start = cursor.position();
  while (start + digits < line.size() && isDigit(line[start + digits])) {
    ++digits;
  }
  const std::size_t real = cursor.scanReal();
  if (real == 0) {
    fail(start + 1, cursor.missingNumber());
  }
  // The leading digits must be the whole number. For "8.5" there is 1 digit but the number is 3
  // long, so it is refused as not whole.
  if (real != digits) {
    fail(start + 1, std::string("expected the ") + what + " count, a whole number, found '" +
                        std::string(line.substr(start, real)) + "'");
  }
  std::uint64_t value = 0;
  if (readWhole(line.substr(start, digits), value) != NumberVerdict::ok) {
    fail(start + 1, std::string("expected a ") + what + " count below 2^64");
  }
  cursor.advance(digits);
  if (const std::string fault = cursor.closeField(); !fault.empty()) {
    fail(cursor.position() + 1, fault);
  }
  cursor.skipBlanks();
  if (!cursor.atEnd()) {
    std::string message = "expected the line end after the " + std::string(what) + " count";
    // If the vertex count is one too small, a vertex line such as "1 , 2 , 3 ," lands here: "1"
    // passes as the count and "2" is found after its comma, hence the hint.
    if (std::string_view(what) == "polygon") {
      message += " (is the vertex count " + std::to_string(m_vertexCount) + " right?)";
    }
    fail(cursor.position() + 1, message);
  }
  m_record.count = value;
}

void WorldFileReader::parseVertexLine(std::string_view line) {
  // The common form in one pass; any other line, every fault among them, by the full rules.
  if (PlainVertexLine plain; readPlainVertexLine(line, plain, m_keptZ)) {
    m_record.vertex = plain.value;
    m_record.texts = plain.texts;
    m_record.textColumns = plain.columns;
    return;
  }
  FieldCursor cursor(line);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    cursor.skipBlanks();
    const std::size_t start = cursor.position();
    const std::size_t length = cursor.scanReal();
    if (length == 0) {
      std::string message = cursor.missingNumber();
      // A line that ends after one number looks like the polygon count, reached early because the
      // vertex count is too large.
      if (axis == 1 && cursor.atEnd()) {
        message += " (is the vertex count " + std::to_string(m_vertexCount) + " right?)";
      }
      fail(start + 1, message);
    }
    const char* first = line.data() + start;
    const std::string_view text(first, length);
    double value = 0;
    // In texts-only mode a number surely in range is not converted and its coordinate is stored as
    // 0; only doubtful ones are converted, to catch a range fault.
    if (!m_textsOnly || !surelyInDoubleRange(text)) {
      if (const NumberVerdict verdict = readScannedDecimal(text, value);
          verdict != NumberVerdict::ok) {
        fail(start + 1, numberFault(verdict, text, "a 64-bit float"));
      }
    }
    (axis == 0 ? m_record.vertex.x : axis == 1 ? m_record.vertex.y : m_record.vertex.z) = value;
    m_record.texts[axis] = {first, length};
    m_record.textColumns[axis] = static_cast<std::uint32_t>(
        std::min<std::size_t>(start + 1, std::numeric_limits<std::uint32_t>::max()));
    cursor.advance(length);
    if (const std::string fault = cursor.closeField(); !fault.empty()) {
      fail(cursor.position() + 1, fault);
    }
  }
  cursor.skipBlanks();
  if (!cursor.atEnd()) {
    fail(cursor.position() + 1, "expected the line end after the vertex's three numbers");
  }
}

std::uint64_t WorldFileReader::judgedCornerCount(std::uint64_t value, std::size_t start) const {
  // A count beyond 64 bits arrives as the largest value and is refused here. As this runs before
  // any corner is stored, a line can't grow the vectors past maxCorners.
  if (value > maxCorners) {
    fail(start + 1, "expected at most " + std::to_string(maxCorners) + " corners");
  }
  if (value == 0) {
    fail(start + 1, "expected a polygon of at least one corner, found a corner count of 0");
  }
  return value;
}

void WorldFileReader::parsePolygonLine(std::string_view line) {
  if (readPlainPolygonLine(line, maxCorners, m_corners, m_cornerColumns)) {
    m_record.corners = m_corners;
    m_record.cornerColumns = m_cornerColumns;
    return;
  }
  FieldCursor cursor(line);
  // The vectors are reused from line to line, so whatever they hold must go before corners are
  // appended.
  m_corners.clear();
  m_cornerColumns.clear();
  // Field 0 is the corner count, then the corners, then the closing 0.
  std::uint64_t cornerCount = 0;
  for (std::uint64_t field = 0;; ++field) {
    cursor.skipBlanks();
    const std::size_t start = cursor.position();
    std::size_t digits = 0;
    while (start + digits < line.size() && isDigit(line[start + digits])) {
      ++digits;
    }
    // Digits followed by what cannot continue a number are the whole field; anything else
    // is scanned as a number, for the message.
    const char after = start + digits < line.size() ? line[start + digits] : ',';
    const bool plain = digits > 0 && after != '.' && after != 'e' && after != 'E';
    const std::size_t real = plain ? digits : cursor.scanReal();
    if (real == 0) {
      fail(start + 1, cursor.missingNumber());
    }
    if (real != digits) {
      const char* what = field == 0 ? "a corner count" : "a vertex index";
      fail(start + 1, std::string("expected ") + what + ", a whole number, found '" +
                          std::string(line.substr(start, real)) + "'");
    }
    std::uint64_t value = 0;
    if (readWhole(line.substr(start, digits), value) != NumberVerdict::ok) {
      // The largest value suits each use: too many as a corner count, not 0 as the closing field,
      // and as a corner an index left for the user to judge.
      value = std::numeric_limits<std::uint64_t>::max();
    }
    if (field == 0) {
      cornerCount = judgedCornerCount(value, start);
    } else if (field <= cornerCount) {
      m_corners.push_back(value);
      m_cornerColumns.push_back(static_cast<std::uint32_t>(
          std::min<std::size_t>(start + 1, std::numeric_limits<std::uint32_t>::max())));
    } else if (value != 0) {
      fail(start + 1, "expected the closing 0 after " + std::to_string(cornerCount) +
                          " corners, found '" + std::string(line.substr(start, digits)) + "'");
    }
    cursor.advance(digits);
    if (const std::string fault = cursor.closeField(); !fault.empty()) {
      fail(cursor.position() + 1, fault);
    }
    // For "3,0,1,2,0," field 0 gives 3, fields 1 to 3 are the corners 0, 1 and 2, and field 4 is
    // the closing 0, where the loop stops.
    if (field == cornerCount + 1) {
      break;
    }
  }
  cursor.skipBlanks();
  if (!cursor.atEnd()) {
    fail(cursor.position() + 1, "expected the line end after the closing 0");
  }
  // The spans are set only now, because appending may move the vectors' storage.
  m_record.corners = m_corners;
  m_record.cornerColumns = m_cornerColumns;
}

std::string describeSyntaxError(std::string_view file, const WorldFileSyntaxError& error) {
  return std::string(file) + ":" + std::to_string(error.line()) + ":" +
         std::to_string(error.column()) + ": " + error.what();
}

}  // namespace orbiform

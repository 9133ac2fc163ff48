#include "worldfile/plain_lines.h"

#include <cstddef>
#include <cstring>

#include "worldfile/decimal_number.h"
#include "worldfile/digit_words.h"
#include "worldfile/leading_decimal.h"

namespace orbiform {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Walks a line by its fields: blanks, a number, blanks, a comma.
class PlainCursor {
 public:
  explicit PlainCursor(std::string_view line)
      : m_first(line.data()), m_at(line.data()), m_end(line.data() + line.size()) {}

  std::uint32_t column() const { return static_cast<std::uint32_t>(m_at - m_first) + 1; }
  std::string_view rest() const { return {m_at, static_cast<std::size_t>(m_end - m_at)}; }
  void advance(std::size_t length) { m_at += length; }

  void skipBlanks() {
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\t')) {
      ++m_at;
    }
  }
  // Blanks and the comma that closes a field.
  bool closeField() {
    if (m_end - m_at >= 2 && m_at[0] == ' ' && m_at[1] == ',') {
      m_at += 2;  // the written form
      return true;
    }
    skipBlanks();
    if (m_at < m_end && *m_at == ',') {
      ++m_at;
      return true;
    }
    return false;
  }
  // Blanks to the line end.
  bool atLineEnd() {
    skipBlanks();
    return m_at == m_end;
  }
  // At most 19 digits. What follows them is for closeField to judge: a point or an exponent
  // is no blank or comma.
  bool readIndex(std::uint64_t& value) {
    if (m_end - m_at >= 8) {
      // Most indices are fewer than eight digits, read at once.
      const std::uint64_t word = loadWord(m_at);
      const int count = leadingDigits(word);
      if (count > 0 && count < 8) {
        m_at += count;
        value = digitsValue(word, count);
        return true;
      }
    }
    const char* const start = m_at;
    std::uint64_t read = 0;
    while (m_at < m_end && isDigit(*m_at)) {
      read = read * 10 + static_cast<std::uint64_t>(*m_at++ - '0');
    }
    const std::ptrdiff_t digits = m_at - start;
    if (digits == 0 || digits > 19) {
      return false;
    }
    value = read;
    return true;
  }

  // A whole field of an index: blanks, the index, blanks, the comma; `column` where the index
  // starts.
  bool readIndexField(std::uint64_t& value, std::uint32_t& column) {
    // Most fields are " 123 ," or "4,": read at once where eight bytes follow the blank.
    const int blank = m_at < m_end && *m_at == ' ' ? 1 : 0;
    const char* const digits = m_at + blank;
    if (m_end - digits >= 8) {
      const std::uint64_t word = loadWord(digits);
      const int count = leadingDigits(word);
      const char* const after = digits + count;
      if (count > 0 && count < 8 && after < m_end) {
        const int closing = *after == ','                                           ? 1
                            : *after == ' ' && after + 1 < m_end && after[1] == ',' ? 2
                                                                                    : 0;
        if (closing > 0) {
          value = digitsValue(word, count);
          column = static_cast<std::uint32_t>(digits - m_first) + 1;
          m_at = after + closing;
          return true;
        }
      }
    }
    skipBlanks();
    column = this->column();
    return readIndex(value) && closeField();
  }

 private:
  const char* m_first;
  const char* m_at;
  const char* m_end;
};

// The number at the start of `rest`: the kept one where its text is repeated. What follows it
// is for closeField to judge: whatever would continue the number is no blank or comma.
std::size_t readNumber(std::string_view rest, double& value, KeptNumber* kept) {
  if (kept != nullptr && kept->length > 0 && rest.size() >= kept->length &&
      std::memcmp(rest.data(), kept->text.data(), kept->length) == 0) {
    value = kept->value;
    return kept->length;
  }
  const std::size_t length = readLeadingDecimal(rest, value);
  if (kept != nullptr && length > 0 && length <= kept->text.size()) {
    std::memcpy(kept->text.data(), rest.data(), length);
    kept->length = length;
    kept->value = value;
  }
  return length;
}

}  // namespace

bool readPlainVertexLine(std::string_view line, PlainVertexLine& vertex, KeptNumber& z) {
  PlainCursor cursor(line);
  double values[3];
  for (std::size_t axis = 0; axis < 3; ++axis) {
    cursor.skipBlanks();
    const std::string_view rest = cursor.rest();
    const std::size_t length = readNumber(rest, values[axis], axis == 2 ? &z : nullptr);
    if (length == 0) {
      return false;
    }
    vertex.texts[axis] = rest.substr(0, length);
    vertex.columns[axis] = cursor.column();
    cursor.advance(length);
    if (!cursor.closeField()) {
      return false;
    }
  }
  vertex.value = {values[0], values[1], values[2]};
  return cursor.atLineEnd();
}

bool readPlainPolygonLine(std::string_view line, std::uint64_t mostCorners,
                          std::vector<std::uint64_t>& corners,
                          std::vector<std::uint32_t>& columns) {
  PlainCursor cursor(line);
  corners.clear();
  columns.clear();
  // The corner count, the corners, the closing 0.
  std::uint64_t count = 0;
  std::uint32_t column = 0;
  if (line.size() > 2 && line[0] > '0' && line[0] <= '9' && line[1] == ',') {
    count = static_cast<std::uint64_t>(line[0] - '0');  // the written form
    cursor.advance(2);
  } else if (!cursor.readIndexField(count, column)) {
    return false;
  }
  if (count == 0 || count > mostCorners) {
    return false;
  }
  for (std::uint64_t corner = 0; corner < count; ++corner) {
    std::uint64_t index = 0;
    if (!cursor.readIndexField(index, column)) {
      return false;
    }
    corners.push_back(index);
    columns.push_back(column);
  }
  if (const std::string_view rest = cursor.rest();
      rest.size() == 2 && rest[0] == '0' && rest[1] == ',') {
    return true;  // the written form
  }
  std::uint64_t closing = 1;
  return cursor.readIndexField(closing, column) && closing == 0 && cursor.atLineEnd();
}

}  // namespace orbiform

#include "frontends/terminal/answer_editor.h"

#include <utility>

namespace orbiform {

namespace {

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The continuation bytes a byte that leads a UTF-8 character takes; -1 for another byte.
int continuationsAfter(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return 1;
  }
  if (byte >= 0xE0 && byte <= 0xEF) {
    return 2;
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return 3;
  }
  return -1;
}

// The bytes of the line's last character as a terminal shows it: a UTF-8 sequence, whole or cut
// short, with its leading byte; any other byte (a stray continuation byte) alone.
std::size_t lastCharacterBytes(const std::string& line) {
  std::size_t continuations = 0;
  while (continuations < 3 && continuations + 1 < line.size() &&
         isContinuation(static_cast<unsigned char>(line[line.size() - 1 - continuations]))) {
    ++continuations;
  }
  const auto lead = static_cast<unsigned char>(line[line.size() - 1 - continuations]);
  return continuationsAfter(lead) >= static_cast<int>(continuations) ? continuations + 1 : 1;
}

bool isBlank(char byte) {
  return byte == ' ' || byte == '\t';
}

void appendShown(char byte, std::string& out) {
  if (isControl(static_cast<unsigned char>(byte))) {
    out += '^';
    // Flipping bit 0x40 gives the usual sign: 0x03 is shown as ^C, 0x7f as ^?.
    out += static_cast<char>(byte ^ 0x40);
  } else {
    out += byte;
  }
}

// A key that is off is 0, so a typed zero byte must not match it and is kept as text.
bool isKey(char byte, char key) {
  return key != '\0' && byte == key;
}

}  // namespace

void AnswerEditor::eraseLast(std::string& echo) {
  if (m_line.empty()) {
    return;
  }
  const auto last = static_cast<unsigned char>(m_line.back());
  // Erased by its bytes at the end, never a resize that could also grow the line.
  m_line.erase(m_line.end() - static_cast<std::ptrdiff_t>(lastCharacterBytes(m_line)),
               m_line.end());
  const int columns = isControl(last) ? 2 : 1;
  for (int i = 0; i < columns; ++i) {
    echo += "\b \b";
  }
}

AnswerEditor::State AnswerEditor::take(char byte, std::string& echo) {
  // A line ended CR LF (a pipe's) ends at its CR; its LF then ends nothing.
  if (std::exchange(m_afterCarriageReturn, false) && byte == '\n') {
    return State::editing;
  }
  if (byte == '\r' || byte == '\n') {
    m_afterCarriageReturn = byte == '\r';
    echo += "\r\n";
    return State::ended;
  }
  if (isKey(byte, m_keys.endOfInput)) {
    // On a line with text the key is neither stored nor echoed.
    return m_line.empty() ? State::endOfInput : State::editing;
  }
  if (isKey(byte, m_keys.erase)) {
    eraseLast(echo);
  } else if (isKey(byte, m_keys.kill)) {
    while (!m_line.empty()) {
      eraseLast(echo);
    }
  } else if (isKey(byte, m_keys.wordErase)) {
    // Blanks go first, then the word: "ab cd " becomes "ab ".
    while (!m_line.empty() && isBlank(m_line.back())) {
      eraseLast(echo);
    }
    while (!m_line.empty() && !isBlank(m_line.back())) {
      eraseLast(echo);
    }
  } else {
    m_line += byte;
    appendShown(byte, echo);
    // Tested after the byte is stored, so a cut line is one byte over the limit and can be told
    // from one that just fits.
    if (m_line.size() > longestLine) {
      return State::cut;
    }
  }
  return State::editing;
}

std::string AnswerEditor::shown() const {
  std::string out;
  for (const char byte : m_line) {
    appendShown(byte, out);
  }
  return out;
}

std::string AnswerEditor::takeLine() {
  return std::exchange(m_line, {});
}

}  // namespace orbiform

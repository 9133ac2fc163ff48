#include "platform/text_stream.h"

#include <unistd.h>

#include <cerrno>

#include "platform/numbers.h"

namespace orbiform {

TextStream::TextStream(int inputFd, std::FILE* output, bool inputIsTerminal)
    : m_inputFd(inputFd), m_output(output), m_inputIsTerminal(inputIsTerminal) {}

TextStream::~TextStream() {
  flush();
}

void TextStream::flush() {
  std::fflush(m_output);
}

void TextStream::print(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters typed into an answer must not reach a terminal as commands.
    std::fputc(byte < 0x20 || byte == 0x7F ? '?' : c, m_output);
  }
}

void TextStream::flowingText(std::string_view text, LineEnd end) {
  if (m_echoing && m_inputIsTerminal) {
    return;
  }
  print(text);
  if (end == LineEnd::end) {
    std::fputc('\n', m_output);
  }
}

void TextStream::rowPublished(std::string_view text) {
  print(text);
  std::fputc('\n', m_output);
}

std::optional<char> TextStream::nextByte() {
  if (m_inputStart == m_inputEnd) {
    ssize_t count = 0;
    do {
      count = ::read(m_inputFd, m_input.data(), m_input.size());
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      return std::nullopt;
    }
    m_inputStart = 0;
    m_inputEnd = static_cast<std::size_t>(count);
  }
  return m_input[m_inputStart++];
}

std::optional<std::string> TextStream::readLine(Screen& screen) {
  flush();
  std::string line;
  bool anything = false;
  while (const std::optional<char> byte = nextByte()) {
    anything = true;
    if (*byte == '\n') {
      break;
    }
    // Beyond the longest answer the rest of the line is dropped; what is kept is still too
    // long to hold a number.
    if (line.size() <= maxAnswerLength) {
      line.push_back(*byte);
    }
  }
  if (!anything) {
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  m_echoing = true;
  screen.write(line, LineEnd::end);
  m_echoing = false;
  return line;
}

}  // namespace orbiform

#include "frontends/text_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "system/interrupts.h"

namespace orbiform {

TextStream::TextStream(int inputFd, std::FILE* output, bool inputIsTerminal)
    : m_inputFd(inputFd), m_output(output), m_inputIsTerminal(inputIsTerminal) {}

TextStream::~TextStream() {
  flush();
}

void TextStream::flush() {
  if (std::fflush(m_output) != 0 && m_outputError == 0) {
    m_outputError = errno;
  }
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` (shortest form, no
// surrogate, at most U+10FFFF) and its code point; 0 when none starts there.
std::size_t utf8Character(std::string_view text, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) {
      return 0;
    }
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

void TextStream::print(std::string_view text) {
  // Control characters typed into an answer must not reach a terminal as commands: C0, DEL
  // and C1 (U+009B is a CSI to many terminals), whether as UTF-8 or as lone bytes that are
  // not part of a UTF-8 character. Every other byte comes through as it is.
  while (!text.empty()) {
    char32_t codePoint = 0;
    std::size_t length = utf8Character(text, codePoint);
    if (length == 0) {
      length = 1;
      codePoint = static_cast<unsigned char>(text[0]);
      if (codePoint >= 0xA0) {
        codePoint = 0xA0;  // a lone byte that controls nothing
      }
    }
    if (isControl(codePoint)) {
      std::fputc('?', m_output);
    } else {
      std::fwrite(text.data(), 1, length, m_output);
    }
    text.remove_prefix(length);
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
    waitForInput();
    ssize_t count = 0;
    do {
      count = ::read(m_inputFd, m_input.data(), m_input.size());
      // An interrupt that broke off the read, or came while it returned, ends the run here.
      throwIfInterrupted();
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
      m_readError = errno;
    }
    if (count <= 0) {
      return std::nullopt;
    }
    m_inputStart = 0;
    m_inputEnd = static_cast<std::size_t>(count);
  }
  return m_input[m_inputStart++];
}

void TextStream::waitForInput() {
  // Checking for an interrupt and then blocking in read() would miss one that lands in
  // between; ppoll lets the signals through only while it waits.
  const DeferredInterrupts deferred;
  throwIfInterrupted();
  pollfd input{m_inputFd, POLLIN, 0};
  while (::ppoll(&input, 1, nullptr, &deferred.waitMask()) < 0 && errno == EINTR) {
    throwIfInterrupted();
  }
  // Ready, at its end, or failing: read() tells which.
}

std::optional<std::string> TextStream::readLine(Screen& screen) {
  flush();
  std::string line;
  bool anything = false;
  bool cut = false;
  while (const std::optional<char> byte = nextByte()) {
    anything = true;
    if (*byte == '\n') {
      break;
    }
    line.push_back(*byte);
    // Beyond the longest answer and its CR the line cannot hold a number: it is rejected
    // at once, and the rest of the input is not read.
    if (line.size() > maxAnswerLength + 1) {
      cut = true;
      break;
    }
  }
  if (!anything) {
    return std::nullopt;
  }
  // A line ended CR LF.
  if (!cut && !line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  m_echoing = true;
  screen.write(line, LineEnd::end);
  m_echoing = false;
  return line;
}

}  // namespace orbiform

#include "frontends/text_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "system/interrupts.h"
#include "system/safe_text.h"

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

void TextStream::print(std::string_view text) {
  // Control characters typed into an answer must not reach a terminal as commands.
  const std::string safe = safeText(text);
  std::fwrite(safe.data(), 1, safe.size(), m_output);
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

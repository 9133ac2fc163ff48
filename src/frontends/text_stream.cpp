/*
 * Carries the screen's texts to a stdio stream and reads answers from a descriptor, writing each
 * answer back to the screen.
 */
#include "frontends/text_stream.h"

#include <cerrno>

#include "system/safe_text.h"

namespace orbiform {

TextStream::TextStream(int inputFd, std::FILE* output, bool inputIsTerminal)
    : m_input(inputFd), m_output(output), m_inputIsTerminal(inputIsTerminal) {}

TextStream::~TextStream() {
  flush();
}

void TextStream::flush() {
  // Only the first failure is kept; later ones do not overwrite its errno.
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
  // A terminal has already shown the typed line; piped input has not, so there the answer is
  // printed.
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

std::optional<std::string> TextStream::readLine(Screen& screen) {
  // Pushes out a buffered question before the read can block.
  flush();
  std::string line;
  if (m_input.readLine(line) == DescriptorInput::LineStop::endOfInput) {
    return std::nullopt;
  }
  m_echoing = true;
  screen.write(line, LineEnd::end);
  m_echoing = false;
  return line;
}

}  // namespace orbiform

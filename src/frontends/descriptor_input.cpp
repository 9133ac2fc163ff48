/*
 * Serves single bytes from a buffer that is refilled by one read whenever it runs empty, and
 * builds lines out of them. Waiting happens only at a refill, so a wake-up goes unnoticed until
 * the bytes already read are used up. After a woken return the caller passes the same string
 * again, and the line goes on where it stopped.
 */
#include "frontends/descriptor_input.h"

#include <unistd.h>

#include <cerrno>

#include "screen/keyboard.h"
#include "system/answer_length.h"
#include "system/descriptor.h"
#include "system/interrupts.h"

namespace orbiform {

DescriptorInput::Next DescriptorInput::next() {
  if (m_start == m_end) {
    if (waitForInput(m_fd, m_wakeFd) == InputWait::woken) {
      return {Event::woken};
    }
    const ssize_t count = retryInterrupted(
        [&] { return ::read(m_fd, m_buffer.data(), m_buffer.size()); }, OnInterrupt::endRun);
    // An interrupt that came while the read returned ends the run here too.
    throwIfInterrupted();
    if (count < 0 && m_readError == 0) {
      m_readError = errno;
    }
    if (count <= 0) {
      return {Event::endOfInput};
    }
    m_start = 0;
    m_end = static_cast<std::size_t>(count);
  }
  return {Event::byte, m_buffer[m_start++]};
}

DescriptorInput::LineStop DescriptorInput::readLine(std::string& line) {
  bool anything = !line.empty();
  while (true) {
    const Next got = next();
    if (got.event == Event::woken) {
      return LineStop::woken;
    }
    if (got.event == Event::endOfInput) {
      if (!anything) {
        return LineStop::endOfInput;
      }
      break;
    }
    anything = true;
    if (got.byte == '\n') {
      break;
    }
    line.push_back(got.byte);
    // Tested after the byte is added, so a cut line holds maxAnswerLength + 2 bytes, while the
    // longest answer with its CR still passes.
    if (line.size() > maxAnswerLength + 1) {
      return LineStop::cut;
    }
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return LineStop::line;
}

}  // namespace orbiform

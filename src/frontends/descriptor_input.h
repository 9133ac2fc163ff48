#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace orbiform {

// The answers' input: a descriptor read through a buffer of its own, a byte at a time. Its
// waits end on an interrupt, and on a second descriptor when one is given (the terminal's
// signals, which ask for the screen to be drawn again). A failed read ends the input and is
// kept, so that the caller can say why the input ended.
class DescriptorInput {
 public:
  // wakeFd: -1, or a descriptor that wakes a wait when it can be read; the caller drains it.
  explicit DescriptorInput(int fd, int wakeFd = -1) : m_fd(fd), m_wakeFd(wakeFd) {}

  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  enum class Event { byte, endOfInput, woken };
  struct Next {
    Event event;
    char byte = 0;  // the byte read, for Event::byte
  };
  // The next byte; the end of the input (or a read error, kept in readError); or woken, with
  // no byte taken. Throws Interrupted when an interrupt comes while it waits or reads.
  Next next();

  // How a line ended: at its line feed (or at the end of the input after some of it); cut;
  // at the end of the input before any of it; or woken, with what came so far kept.
  enum class LineStop { line, cut, endOfInput, woken };
  // Reads on to the end of a line into line, which keeps what a woken read left there. Beyond
  // the longest answer and its CR the line cannot hold a number: it is cut there, and the rest
  // of the input is not read. A line ended CR LF loses its CR.
  LineStop readLine(std::string& line);

  // Whether bytes already read wait in the buffer: next() then returns one without waiting.
  bool buffered() const { return m_start != m_end; }

  // The errno value of the first failed read, or 0.
  int readError() const { return m_readError; }

 private:
  int m_fd;
  int m_wakeFd;
  std::array<char, 4096> m_buffer{};
  std::size_t m_start = 0;
  std::size_t m_end = 0;
  int m_readError = 0;
};

}  // namespace orbiform

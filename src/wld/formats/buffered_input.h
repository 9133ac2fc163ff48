#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "system/byte_source.h"

namespace orbiform::wld {

// Reads a source through one buffer: by lines, by blank-separated words, or by bytes. Lines
// are limited to the buffer's capacity.
class BufferedInput {
 public:
  static constexpr std::size_t capacity = std::size_t{1} << 20;

  explicit BufferedInput(ByteSource& source)
      : m_source(source), m_buffer(std::make_unique_for_overwrite<char[]>(capacity)) {}

  // The next line without its LF or CR LF; false at the end. A line longer than the buffer
  // comes in pieces.
  bool readLine(std::string_view& line) {
    for (;;) {
      const void* found = std::memchr(m_buffer.get() + m_begin, '\n', m_end - m_begin);
      if (found != nullptr || (m_ended && m_begin < m_end) || m_end - m_begin == capacity) {
        const char* first = m_buffer.get() + m_begin;
        const char* last =
            found != nullptr ? static_cast<const char*>(found) : m_buffer.get() + m_end;
        std::size_t length = static_cast<std::size_t>(last - first);
        m_begin += length + (found != nullptr ? 1 : 0);
        if (length > 0 && first[length - 1] == '\r') {
          --length;
        }
        line = {first, length};
        ++m_line;
        return true;
      }
      if (m_ended) {
        return false;
      }
      fill();
    }
  }

  // Up to `size` bytes; fewer only at the end.
  std::size_t readBytes(char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (m_begin == m_end) {
        if (m_ended) {
          break;
        }
        fill();
        continue;
      }
      const std::size_t part = std::min(size - done, m_end - m_begin);
      std::memcpy(out + done, m_buffer.get() + m_begin, part);
      m_begin += part;
      done += part;
    }
    m_offset += done;
    return done;
  }

  std::uint64_t lineNumber() const { return m_line; }
  std::uint64_t byteOffset() const { return m_offset; }

 private:
  void fill() {
    if (m_begin > 0) {
      std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
      m_end -= m_begin;
      m_begin = 0;
    }
    const std::size_t got = m_source.read({m_buffer.get() + m_end, capacity - m_end});
    m_ended = got == 0;
    m_end += got;
  }

  ByteSource& m_source;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_ended = false;
  std::uint64_t m_line = 0;
  std::uint64_t m_offset = 0;
};

// Splits text at blanks (spaces, tabs, CR).
inline bool nextWord(std::string_view& text, std::string_view& word) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\r')) {
    ++start;
  }
  if (start == text.size()) {
    return false;
  }
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') {
    ++end;
  }
  word = text.substr(start, end - start);
  text.remove_prefix(end);
  return true;
}

}  // namespace orbiform::wld

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "formats/mesh_reader.h"
#include "system/byte_source.h"
#include "system/interrupts.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {

// Reads a text mesh file line by line and word by word through one fixed buffer, so a line
// may be of any length; only a word must fit the buffer. A UTF-8 byte order mark at the start
// is skipped; LF, CR LF and CR alone each end a line; words are split at spaces and tabs; a
// comment byte (OBJ's '#') ends a line's words. After a text header, readBytes takes the rest
// as binary.
class WordReader {
 public:
  // A word as long as the longest line of a world file: what wld writes, it reads back.
  static constexpr std::size_t capacity = WorldFileReader::maxLineLength;

  explicit WordReader(ByteSource& source, char comment = '\n')
      : m_source(source),
        m_buffer(std::make_unique_for_overwrite<char[]>(m_capacity)),
        m_kinds(kindsWith(comment)) {}
  WordReader(const WordReader&) = delete;
  WordReader& operator=(const WordReader&) = delete;

  // Moves to the start of the next line (the first, at the first call), past what is left of
  // this one; false at the end of the file.
  bool nextLine() {
    if (m_line > 0) {
      endLine();
    } else if (available(3) >= 3 && std::memcmp(m_buffer.get() + m_begin, "\xEF\xBB\xBF", 3) == 0) {
      m_begin += 3;
    }
    if (available(1) == 0) {
      return false;
    }
    ++m_line;
    m_lineStart = offset();
    return true;
  }

  // The next word of this line; false at its end (the line end is left for nextLine). Valid
  // until the next call.
  bool nextWord(std::string_view& word) {
    // Local pointers: the buffer's bytes may alias anything, so members would be reloaded
    // at every byte.
    const char* buffer = m_buffer.get();
    for (;;) {
      const char* at = buffer + m_begin;
      const char* const end = buffer + m_end;
      while (at < end && kindOf(*at) == blank) {
        ++at;
      }
      m_begin = static_cast<std::size_t>(at - buffer);
      if (at < end) {
        break;
      }
      if (fill() == 0) {
        return false;
      }
    }
    if (kindOf(buffer[m_begin]) == lineEnd) {
      return false;
    }
    std::size_t done = 1;
    for (;;) {
      const char* at = buffer + m_begin + done;
      const char* const end = buffer + m_end;
      while (at < end && kindOf(*at) == wordByte) {
        ++at;
      }
      done = static_cast<std::size_t>(at - buffer) - m_begin;
      if (at < end || m_ended) {
        break;
      }
      // A word that fills the buffer may end at the next byte: the largest buffer holds one
      // byte more than a word may, to see that byte.
      if (done == m_capacity) {
        if (m_capacity > capacity) {
          throw MeshSyntaxError::atText(
              m_line, column(offset()),
              "expected a word of at most " + std::to_string(capacity) + " bytes");
        }
        grow();
        buffer = m_buffer.get();
      }
      fill();  // moves the word to the front of the buffer
    }
    m_wordStart = offset();
    word = {buffer + m_begin, done};
    m_begin += done;
    return true;
  }

  // Whether this line holds another word, without taking it.
  bool atLineEnd() {
    std::string_view word;
    const std::uint64_t wordStart = m_wordStart;
    if (!nextWord(word)) {
      return true;
    }
    m_begin = static_cast<std::size_t>(word.data() - m_buffer.get());  // back to its start
    m_wordStart = wordStart;
    return false;
  }

  // Takes the rest of this line and its line end, for the binary data after a header.
  void endLine() {
    const char* const buffer = m_buffer.get();
    for (;;) {
      const char* at = buffer + m_begin;
      const char* const end = buffer + m_end;
      while (at < end && *at != '\n' && *at != '\r') {
        ++at;
      }
      m_begin = static_cast<std::size_t>(at - buffer);
      if (at < end) {
        break;
      }
      if (fill() == 0) {
        m_lineEndColumn = columnHere();
        return;
      }
    }
    m_lineEndColumn = columnHere();
    if (buffer[m_begin++] == '\r' && available(1) > 0 && buffer[m_begin] == '\n') {
      ++m_begin;
    }
  }

  // Up to `size` bytes; fewer only at the end of the file.
  std::size_t readBytes(char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (m_begin == m_end && fill() == 0) {
        break;
      }
      const std::size_t part = std::min(size - done, m_end - m_begin);
      std::memcpy(out + done, m_buffer.get() + m_begin, part);
      m_begin += part;
      done += part;
    }
    return done;
  }

  // The line now read, from 1, and the column where its last word began, from 1.
  std::uint64_t line() const { return m_line; }
  std::uint64_t wordColumn() const { return column(m_wordStart); }
  // The column just past the last word: where a missing one was looked for.
  std::uint64_t columnHere() const { return column(offset()); }
  // Bytes taken from the start of the file.
  std::uint64_t offset() const { return m_taken + m_begin; }

  [[noreturn]] void failAtWord(const std::string& message) const {
    throw MeshSyntaxError::atText(m_line, wordColumn(), message);
  }
  [[noreturn]] void failHere(const std::string& message) const {
    throw MeshSyntaxError::atText(m_line, columnHere(), message);
  }
  // After nextLine found the end of the file: at the end of the last line.
  [[noreturn]] void failAtEnd(const std::string& message) const {
    throw MeshSyntaxError::atText(std::max<std::uint64_t>(m_line, 1), m_lineEndColumn, message);
  }

 private:
  enum Kind : unsigned char { wordByte, blank, lineEnd };
  Kind kindOf(char c) const { return m_kinds[static_cast<unsigned char>(c)]; }
  static std::array<Kind, 256> kindsWith(char comment) {
    std::array<Kind, 256> kinds{};
    kinds[' '] = blank;
    kinds['\t'] = blank;
    kinds['\n'] = lineEnd;
    kinds['\r'] = lineEnd;
    kinds[static_cast<unsigned char>(comment)] = lineEnd;
    return kinds;
  }
  std::uint64_t column(std::uint64_t at) const { return at - m_lineStart + 1; }

  // At least `wanted` bytes from m_begin when the file has them; how many there are.
  std::size_t available(std::size_t wanted) {
    while (m_end - m_begin < wanted && fill() > 0) {
    }
    return m_end - m_begin;
  }

  // Moves what is unread to the front and reads more after it; the bytes read.
  std::size_t fill() {
    if (m_ended) {
      return 0;
    }
    throwIfInterrupted();
    if (m_begin > 0) {
      std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
      m_taken += m_begin;
      m_end -= m_begin;
      m_begin = 0;
    }
    const std::size_t got = m_source.read({m_buffer.get() + m_end, m_capacity - m_end});
    m_ended = got == 0;
    m_end += got;
    return got;
  }

  // A buffer of twice the size, for a word that fills this one (the buffer is full and
  // starts with the word).
  void grow() {
    const std::size_t larger = std::min(m_capacity * 2, capacity + 1);
    auto buffer = std::make_unique_for_overwrite<char[]>(larger);
    std::memcpy(buffer.get(), m_buffer.get(), m_end);
    m_buffer = std::move(buffer);
    m_capacity = larger;
  }

  ByteSource& m_source;
  // Most words are short: the buffer grows only for one that fills it.
  std::size_t m_capacity = std::size_t{1} << 20;
  std::unique_ptr<char[]> m_buffer;
  std::array<Kind, 256> m_kinds;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_ended = false;
  std::uint64_t m_taken = 0;  // bytes dropped from the front of the buffer
  std::uint64_t m_line = 0;
  std::uint64_t m_lineStart = 0;
  std::uint64_t m_wordStart = 0;
  std::uint64_t m_lineEndColumn = 1;
};

}  // namespace orbiform::formats

#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "formats/text_numbers.h"
#include "system/byte_sink.h"

namespace orbiform::formats {

// Collects bytes in one fixed buffer and hands it to the sink when full, so that a writer's
// memory does not grow with the mesh.
class OutputBuffer {
 public:
  static constexpr std::size_t capacity = std::size_t{1} << 18;

  explicit OutputBuffer(ByteSink& sink)
      : m_sink(sink), m_buffer(std::make_unique_for_overwrite<char[]>(capacity)) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Room for `length` more bytes (at most the capacity) at the returned pointer; commit how
  // many were used.
  char* reserve(std::size_t length) {
    assert(length <= capacity);
    if (capacity - m_used < length) {
      flush();
    }
    return m_buffer.get() + m_used;
  }
  void commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }
  // The end of the room reserve gives: it may be used up to here.
  const char* limit() const { return m_buffer.get() + capacity; }

  void append(std::string_view text) {
    while (!text.empty()) {
      const std::size_t part = std::min(text.size(), capacity);
      char* out = reserve(part);
      std::memcpy(out, text.data(), part);
      commit(out + part);
      text.remove_prefix(part);
    }
  }
  template <typename T>
  void appendRaw(const T& value) {
    char* out = reserve(sizeof(T));
    std::memcpy(out, &value, sizeof(T));
    commit(out + sizeof(T));
  }

  // "prefix x y z\n" from the coordinates' own text.
  template <typename Record>
  void appendTexts(std::string_view prefix, const Record& record, std::string_view end = "\n") {
    const auto& texts = record.texts;
    const std::size_t length =
        prefix.size() + texts[0].size() + texts[1].size() + texts[2].size() + 3 + end.size();
    if (length > capacity) {
      append(prefix);
      bool first = prefix.empty();
      for (const std::string_view text : texts) {
        append(first ? "" : " ");
        first = false;
        append(text);
      }
      append(end);
      return;
    }
    char* at = appendJoinedTexts(reserve(length), prefix, texts);
    at = std::copy(end.begin(), end.end(), at);
    commit(at);
  }

  void flush() {
    if (m_used > 0) {
      m_sink.write({m_buffer.get(), m_used});
      m_flushed += m_used;
      m_used = 0;
    }
  }

  // Bytes appended so far: where the next one goes.
  std::uint64_t size() const { return m_flushed + m_used; }
  // Writes bytes over ones appended earlier, at `offset`: in the buffer, or in the sink
  // where it can rewrite.
  void rewrite(std::uint64_t offset, std::string_view bytes) {
    assert(offset + bytes.size() <= size());
    if (offset >= m_flushed) {
      std::memcpy(m_buffer.get() + (offset - m_flushed), bytes.data(), bytes.size());
      return;
    }
    flush();
    m_sink.rewrite(offset, {bytes.data(), bytes.size()});
  }

 private:
  ByteSink& m_sink;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  std::uint64_t m_flushed = 0;
};

}  // namespace orbiform::formats

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "system/byte_source.h"

namespace orbiform::testing {

// Bytes in memory, handed out in pieces of at most `piece` bytes (to reach every refill of a
// reader), read again from the start as often as asked; counts the reads.
class MemorySource final : public RereadableSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t piece = 1 << 16)
      : m_bytes(std::move(bytes)), m_piece(piece) {}

  std::size_t read(std::span<char> out) override {
    const std::size_t size = std::min({out.size(), m_piece, m_bytes.size() - m_at});
    std::memcpy(out.data(), m_bytes.data() + m_at, size);
    m_at += size;
    m_bytesRead += size;
    return size;
  }
  void rewind() override {
    if (m_at > 0 && !m_later.empty()) {
      m_bytes = std::exchange(m_later, {});
    }
    m_at = 0;
    ++m_rewinds;
  }
  // Every read after the first hands out `later` instead: a file rewritten between reads.
  void changeAfterTheFirstRead(std::string later) { m_later = std::move(later); }
  bool canRewind() const override { return true; }
  std::optional<std::uint64_t> knownSize() const override { return m_bytes.size(); }
  int rewinds() const { return m_rewinds; }
  // Every byte handed out, over every read.
  std::uint64_t bytesRead() const { return m_bytesRead; }

 private:
  std::string m_bytes;
  std::string m_later;
  std::size_t m_piece;
  std::size_t m_at = 0;
  int m_rewinds = 0;
  std::uint64_t m_bytesRead = 0;
};

}  // namespace orbiform::testing

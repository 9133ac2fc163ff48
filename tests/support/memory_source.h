#pragma once

#include <algorithm>
#include <cstring>
#include <string>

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
    return size;
  }
  void rewind() override {
    m_at = 0;
    ++m_rewinds;
  }
  bool canRewind() const override { return true; }
  std::optional<std::uint64_t> knownSize() const override { return m_bytes.size(); }
  int rewinds() const { return m_rewinds; }

 private:
  std::string m_bytes;
  std::size_t m_piece;
  std::size_t m_at = 0;
  int m_rewinds = 0;
};

}  // namespace orbiform::testing

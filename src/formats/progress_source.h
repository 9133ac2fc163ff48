#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "system/byte_source.h"

namespace orbiform::formats {

// Hands on the bytes of a source read more than once, and tells how far each read has got:
// the read (from 1) and the bytes taken in it, every `every` bytes and at each read's start.
class ProgressSource final : public RereadableSource {
 public:
  using Tell = std::function<void(std::uint64_t read, std::uint64_t bytes)>;
  static constexpr std::uint64_t every = std::uint64_t{1} << 20;

  ProgressSource(RereadableSource& source, Tell tell) : m_source(source), m_tell(std::move(tell)) {}

  std::size_t read(std::span<char> bytes) override {
    if (m_read == 0) {
      m_read = 1;
      m_tell(m_read, 0);
    }
    const std::size_t got = m_source.read(bytes);
    const std::uint64_t before = m_bytes;
    m_bytes += got;
    if (m_bytes / every != before / every) {
      m_tell(m_read, m_bytes);
    }
    return got;
  }
  void rewind() override {
    m_source.rewind();
    m_bytes = 0;
    m_tell(++m_read, 0);
  }
  bool canRewind() const override { return m_source.canRewind(); }
  std::optional<std::uint64_t> knownSize() const override { return m_source.knownSize(); }
  void wakeReadsOn(int fd) override { m_source.wakeReadsOn(fd); }

 private:
  RereadableSource& m_source;
  Tell m_tell;
  std::uint64_t m_read = 0;
  std::uint64_t m_bytes = 0;
};

}  // namespace orbiform::formats

#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "system/byte_source.h"

namespace orbiform::formats {

// Hands on the bytes of a source read more than once, and holds every read against the
// first: each read's bytes, to the end of the source, hash the same 64 bits, or the rewind
// (or finish) that ends it throws InputChanged. A read that stops early is read on to the
// end first, so that every byte of the source is judged.
class HashingSource final : public RereadableSource {
 public:
  explicit HashingSource(RereadableSource& source) : m_source(source) {}

  std::size_t read(std::span<char> bytes) override;
  void rewind() override;
  bool canRewind() const override { return m_source.canRewind(); }
  std::optional<std::uint64_t> knownSize() const override { return m_source.knownSize(); }

  // Ends the last read; the hash of the first.
  std::uint64_t finish();

 private:
  void endRead();
  void hashBytes(std::span<const char> bytes);

  RereadableSource& m_source;
  std::uint64_t m_hash = 0;
  std::uint64_t m_length = 0;
  std::uint64_t m_word = 0;  // bytes not yet a whole word, low byte first
  std::uint32_t m_wordBytes = 0;
  bool m_started = false;  // a byte of this read has been asked for
  bool m_ended = false;    // this read has met the end
  std::optional<std::uint64_t> m_firstHash;
};

}  // namespace orbiform::formats

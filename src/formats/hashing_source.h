#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/input_changed.h"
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

  // Four lanes of 8 bytes each take a stripe of 32 bytes, independently of one another, so
  // that the hash keeps up with the reads; a stripe cut by a read waits in m_tail.
  static constexpr std::size_t stripe = 32;
  void takeStripe(const char* bytes);

  RereadableSource& m_source;
  std::array<std::uint64_t, 4> m_lanes{};
  std::array<char, stripe> m_tail{};
  std::size_t m_tailBytes = 0;
  std::uint64_t m_length = 0;
  bool m_started = false;  // a byte of this read has been asked for
  bool m_ended = false;    // this read has met the end
  std::optional<std::uint64_t> m_firstHash;
};

}  // namespace orbiform::formats

#include "formats/hashing_source.h"

#include <cstring>
#include <memory>

#include "formats/hash_bits.h"
#include "formats/mesh_summary.h"

namespace orbiform::formats {

std::size_t HashingSource::read(std::span<char> bytes) {
  m_started = true;
  const std::size_t got = m_source.read(bytes);
  if (got == 0) {
    m_ended = true;
  }
  hashBytes(bytes.first(got));
  return got;
}

void HashingSource::hashBytes(std::span<const char> bytes) {
  m_length += bytes.size();
  std::size_t at = 0;
  // Whole words at a time, wherever the reads happen to end.
  while (at < bytes.size() && m_wordBytes != 0) {
    m_word |= std::uint64_t{static_cast<unsigned char>(bytes[at++])} << (8 * m_wordBytes);
    if (++m_wordBytes == 8) {
      m_hash = mixBits(m_hash ^ m_word) + 0x9e3779b97f4a7c15ULL;
      m_word = 0;
      m_wordBytes = 0;
    }
  }
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    m_hash = mixBits(m_hash ^ word) + 0x9e3779b97f4a7c15ULL;
  }
  for (; at < bytes.size(); ++at) {
    m_word |= std::uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * m_wordBytes++);
  }
}

void HashingSource::endRead() {
  if (!m_started) {
    return;
  }
  if (!m_ended) {
    const auto rest = std::make_unique_for_overwrite<char[]>(std::size_t{1} << 16);
    while (read({rest.get(), std::size_t{1} << 16}) > 0) {
    }
  }
  const std::uint64_t hash = mixBits(m_hash ^ m_word ^ (m_length * 0x100000001b3ULL));
  if (m_firstHash && *m_firstHash != hash) {
    throw InputChanged();
  }
  m_firstHash = hash;
  m_hash = 0;
  m_length = 0;
  m_word = 0;
  m_wordBytes = 0;
  m_started = false;
  m_ended = false;
}

void HashingSource::rewind() {
  endRead();
  m_source.rewind();
}

std::uint64_t HashingSource::finish() {
  endRead();
  return m_firstHash.value_or(0);
}

}  // namespace orbiform::formats

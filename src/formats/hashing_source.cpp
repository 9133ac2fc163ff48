/*
 * Folds a source's bytes into a running 64-bit hash as they are handed on, and compares the hashes
 * whenever a pass over the source ends. Each read feeds hashBytes, which works in whole stripes;
 * rewind and finish both go through endRead, which folds the state into one value and clears it
 * for the next pass. How the reads cut the bytes does not change the hash.
 */
#include "formats/hashing_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/hash_bits.h"
#include "formats/input_changed.h"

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

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::array<std::uint64_t, 4> lanesAtStart = {prime1 + prime2, prime2, 0, 0 - prime1};

// One lane's round, a bijection of the lane for each word: any one word that differs leaves
// the lane different, and the end mixes every bit of the lanes.
std::uint64_t round(std::uint64_t lane, std::uint64_t word) {
  // The multiplier is odd, so the product can be undone modulo 2^64; the rotation brings the high
  // bits down, since a product carries only upwards.
  lane = (lane ^ word) * prime1;
  return (lane << 31) | (lane >> 33);
}

}  // namespace

void HashingSource::takeStripe(const char* bytes) {
  for (std::size_t lane = 0; lane < 4; ++lane) {
    std::uint64_t word;
    std::memcpy(&word, bytes + lane * 8, 8);
    m_lanes[lane] = round(m_lanes[lane], word);
  }
}

void HashingSource::hashBytes(std::span<const char> bytes) {
  if (m_length == 0) {
    m_lanes = lanesAtStart;
  }
  m_length += bytes.size();
  std::size_t at = 0;
  if (m_tailBytes > 0) {
    // With 20 bytes held and 50 arriving, 12 complete the stripe, the loop takes the next 32 and 6
    // wait.
    at = std::min(bytes.size(), stripe - m_tailBytes);
    std::memcpy(m_tail.data() + m_tailBytes, bytes.data(), at);
    m_tailBytes += at;
    if (m_tailBytes < stripe) {
      // Going on would overwrite the held bytes.
      return;
    }
    takeStripe(m_tail.data());
    m_tailBytes = 0;
  }
  for (; at + stripe <= bytes.size(); at += stripe) {
    takeStripe(bytes.data() + at);
  }
  m_tailBytes = bytes.size() - at;
  std::memcpy(m_tail.data(), bytes.data() + at, m_tailBytes);
}

void HashingSource::endRead() {
  // Without this, a rewind before the first read would record a hash of no bytes as the first.
  if (!m_started) {
    return;
  }
  if (!m_ended) {
    const auto rest = std::make_unique_for_overwrite<char[]>(std::size_t{1} << 16);
    // Draining through read hashes these bytes too.
    while (read({rest.get(), std::size_t{1} << 16}) > 0) {
    }
  }
  std::uint64_t hash = mixBits(m_length);
  for (const std::uint64_t lane : m_lanes) {
    hash = mixBits(hash ^ lane);
  }
  for (std::size_t i = 0; i < m_tailBytes; ++i) {
    hash = mixBits(hash ^ static_cast<unsigned char>(m_tail[i]));
  }
  if (m_firstHash && *m_firstHash != hash) {
    throw InputChanged();
  }
  m_firstHash = hash;
  m_lanes = {};
  m_tailBytes = 0;
  m_length = 0;
  m_started = false;
  m_ended = false;
}

void HashingSource::rewind() {
  endRead();
  m_source.rewind();
}

std::uint64_t HashingSource::finish() {
  endRead();
  // Zero when nothing was ever read.
  return m_firstHash.value_or(0);
}

}  // namespace orbiform::formats

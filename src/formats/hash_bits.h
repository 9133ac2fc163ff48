#pragma once

#include <cstdint>

namespace orbiform::formats {

// Mixes the bits of a 64-bit value (the finaliser of a well-known hash).
constexpr std::uint64_t mixBits(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  value ^= value >> 33;
  return value;
}

}  // namespace orbiform::formats

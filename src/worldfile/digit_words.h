#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace orbiform {

// Eight bytes of text at once, the first byte in memory the lowest.
inline std::uint64_t loadWord(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// How many of the word's bytes are decimal digits, from the first up to the first that is not.
inline int leadingDigits(std::uint64_t word) noexcept {
  const std::uint64_t values = word ^ 0x3030303030303030u;  // a digit's byte now holds 0 to 9
  // A byte of 10 or more gets its top bit; a carry out of it reaches only bytes after it.
  const std::uint64_t others = ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
  return others == 0 ? 8 : std::countr_zero(others) / 8;
}

// The value of the word's first `count` bytes (1 to 8), each a decimal digit, the first the
// most significant.
inline std::uint64_t digitsValue(std::uint64_t word, int count) noexcept {
  std::uint64_t values = word ^ 0x3030303030303030u;
  // The digits moved to the end of the eight, behind digits of 0.
  values = count == 8 ? values : values << (8 * (8 - count));
  // Pairs, then fours: 10 a + b in every other byte, then the four pairs weighed together.
  values = values * 10 + (values >> 8);
  return (((values & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
          (((values >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
}

}  // namespace orbiform

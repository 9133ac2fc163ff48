#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orbiform::formats {

// Room for the shortest text of any 32-bit float.
inline constexpr std::size_t maxFloatText = 20;

template <std::size_t length>
char* appendText(char* out, const char (&text)[length]) {
  std::memcpy(out, text, length - 1);
  return out + (length - 1);
}

// "prefix x y z", the texts apart by blanks (and after the prefix, where it has one).
inline char* appendJoinedTexts(char* at, std::string_view prefix,
                               const std::array<std::string_view, 3>& texts) {
  at = std::copy(prefix.begin(), prefix.end(), at);
  bool first = prefix.empty();
  for (const std::string_view text : texts) {
    if (!first) {
      *at++ = ' ';
    }
    first = false;
    at = std::copy(text.begin(), text.end(), at);
  }
  return at;
}

// Room the exponent form of a coordinate takes beyond its whole digits' own: "d.d{16}e+dd" for
// the 17 or 18 characters of the shortest such digits, signed or not.
inline constexpr std::size_t exponentGrowth = 5;
// Room for the exponent form of any 64-bit value: "-d.d{16}e+ddd".
inline constexpr std::size_t maxExponentText = 24;

// Whether the eight characters from `from` are all digits.
inline bool eightDigits(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, 8);
  constexpr std::uint64_t ones = 0x0101'0101'0101'0101;
  return (((word - '0' * ones) | (word + (0x7F - '9') * ones)) & (0x80 * ones)) == 0;
}

// readableCoordinate past its first tests: a text of at least 17 characters whose first
// sixteen after the sign are digits.
[[gnu::noinline]] inline std::string_view longCoordinate(std::string_view text,
                                                         std::array<char, maxExponentText>& room) {
  std::size_t at = text.front() == '-' || text.front() == '+' ? 1 : 0;
  const std::size_t signLength = at;
  while (at < text.size() && text[at] == '0') {
    ++at;
  }
  const std::size_t wholeStart = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    ++at;
  }
  if (at - wholeStart < 17 || text.find_first_of("eE", at) != std::string_view::npos) {
    return text;
  }
  double value = 0;
  const char* const digits = text.data() + signLength;
  if (std::from_chars(digits, text.data() + text.size(), value).ptr != text.data() + text.size()) {
    return text;
  }
  if (text.front() == '-') {
    value = -value;
  }
  const auto written =
      std::to_chars(room.data(), room.data() + room.size(), value, std::chars_format::scientific);
  return {room.data(), static_cast<std::size_t>(written.ptr - room.data())};
}

// A coordinate as common readers read it right. Long digit strings are misread (cut to a
// float's digits or dropped), so a text of 1e16 or more in magnitude without an exponent
// becomes the shortest digits that read back as the same 64-bit value, in exponent form as
// to_chars writes small values ("1.5e+20"), written into `room`; any other text stays as it
// is, the world file's digits.
inline std::string_view readableCoordinate(std::string_view text,
                                           std::array<char, maxExponentText>& room) {
  // Below 17 characters no text holds 17 whole digits; and seventeen whole digits begin with
  // sixteen digits after the sign: most texts have a point or an exponent among them.
  if (text.size() < 17) {
    return text;
  }
  const char* const digits = text.data() + (text.front() == '-' || text.front() == '+' ? 1 : 0);
  if (!eightDigits(digits) || !eightDigits(digits + 8)) {
    return text;
  }
  return longCoordinate(text, room);
}

// Each value after a blank, as the shortest text that reads back as the same float.
inline char* appendFloats(char* out, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    *out++ = ' ';
    out = std::to_chars(out, out + maxFloatText, values[i]).ptr;
  }
  return out;
}

// appendFloats for `count` values at a time, each place's last text kept: along a ring a
// normal's z and a texture point's v stay, and a value the same to the bit as the one before
// it in its place takes its text again rather than being converted anew.
template <std::size_t count>
class KeptFloatTexts {
 public:
  char* append(char* out, const float* values) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &values[i], sizeof bits);
      Kept& kept = m_kept[i];
      if (kept.length == 0 || bits != kept.bits) {
        kept.length = static_cast<std::size_t>(
            std::to_chars(kept.text.data(), kept.text.data() + maxFloatText, values[i]).ptr -
            kept.text.data());
        kept.bits = bits;
      }
      *out++ = ' ';
      // The whole room: each value has maxFloatText after its blank.
      std::memcpy(out, kept.text.data(), maxFloatText);
      out += kept.length;
    }
    return out;
  }

 private:
  struct Kept {
    std::uint32_t bits = 0;
    std::size_t length = 0;  // none kept
    std::array<char, maxFloatText> text{};
  };
  std::array<Kept, count> m_kept{};
};

}  // namespace orbiform::formats

#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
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

// Each value after a blank, as the shortest text that reads back as the same float.
inline char* appendFloats(char* out, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    *out++ = ' ';
    out = std::to_chars(out, out + maxFloatText, values[i]).ptr;
  }
  return out;
}

}  // namespace orbiform::formats

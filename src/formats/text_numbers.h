#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>

namespace orbiform::formats {

// Room for the shortest text of any 32-bit float.
inline constexpr std::size_t maxFloatText = 20;

template <std::size_t length>
char* appendText(char* out, const char (&text)[length]) {
  std::memcpy(out, text, length - 1);
  return out + (length - 1);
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

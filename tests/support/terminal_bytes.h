#pragma once

#include <cctype>
#include <string_view>

namespace orbiform::testing {

// Whether the bytes hold a select-graphic-rendition sequence (ESC [ digits and ; m): colours
// and attributes.
inline bool hasColourSequence(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && bytes[end] == 'm') {
      return true;
    }
  }
  return false;
}

}  // namespace orbiform::testing

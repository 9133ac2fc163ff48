/*
 * Converts a double through std::to_chars into a stack buffer, unaffected by the locale.
 */
#include "formats/shortest_text.h"

#include <charconv>

namespace orbiform::formats {

std::string shortestText(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

}  // namespace orbiform::formats

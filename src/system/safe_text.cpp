/*
 * Rewrites arbitrary bytes for display or for JSON, taking one character at a time off the front
 * of the text. Both public functions rely on utf8Character to tell a whole multi-byte character
 * from a stray byte. A stray byte is taken off alone, so each step shortens the text and the loops
 * end.
 */
#include "system/safe_text.h"

#include <cstddef>
#include <cstdio>

namespace orbiform {

namespace {

// The length of the well-formed UTF-8 character at the start of `text` (shortest form, no
// surrogate, at most U+10FFFF) and its code point; 0 when none starts there.
std::size_t utf8Character(std::string_view text, char32_t& codePoint) {
  // The text must not be empty. ASCII gives 0 too: jsonString deals with it before calling, and
  // safeText takes it as a single byte.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) {
      return 0;
    }
    // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // E0 80 AF comes to 0x2F, below the 0x800 that three bytes must reach, so it is refused as
  // overlong.
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string safeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    char32_t codePoint = 0;
    std::size_t length = utf8Character(text, codePoint);
    // A lone 0x9B keeps its value and ends as '?', while a lone 0xE9 is copied unchanged.
    if (length == 0) {
      length = 1;
      codePoint = static_cast<unsigned char>(text[0]);
      if (codePoint >= 0xA0) {
        codePoint = 0xA0;  // a lone byte that controls nothing
      }
    }
    if (isControl(codePoint)) {
      safe.push_back('?');
    } else {
      safe.append(text.data(), length);
    }
    text.remove_prefix(length);
  }
  return safe;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      text.remove_prefix(1);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
      text.remove_prefix(1);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      text.remove_prefix(1);
    } else {
      char32_t codePoint = 0;
      const std::size_t length = utf8Character(text, codePoint);
      if (length == 0) {
        // One replacement for each stray byte: a text ending in the cut-off E2 82 gets two.
        out += "\xEF\xBF\xBD";
        text.remove_prefix(1);
      } else {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
      }
    }
  }
  return out + "\"";
}

}  // namespace orbiform

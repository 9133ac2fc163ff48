/*
 * Checks a JSON text in one recursive pass, then answers questions about it by byte offset without
 * building a tree. The JsonText constructor runs JsonScanner over the text and throws at the first
 * break of the grammar. Later lookups go through skipValue and walk, which rely on that check to
 * find a closing quote or bracket without testing for the end, so an offset passed in must be the
 * start of a value, as root, member and the forEach calls give it. Strings and numbers are scanned
 * again when asked for.
 */
#include "formats/json_text.h"

#include <charconv>
#include <cmath>

namespace orbiform::formats {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the grammar from a byte of the text on: checks a whole value, or resolves a string.
class JsonScanner {
 public:
  JsonScanner(std::string_view text, std::size_t at) : m_text(text), m_at(at) {}

  std::size_t at() const { return m_at; }

  void skipSpace() {
    while (m_at < m_text.size() && isSpace(m_text[m_at])) {
      ++m_at;
    }
  }

  // Checks one value and everything in it, keeping nothing.
  void checkValue(int depth) {
    skipSpace();
    if (m_at == m_text.size()) {
      fail("expected a JSON value, found the end");
    }
    const char c = m_text[m_at];
    if (c == '{' || c == '[') {
      // `depth` is how many containers are already open, 0 at the root, so 64 nested ones pass and
      // the 65th is refused at its bracket. The limit also bounds the recursion through
      // checkMembers and checkItems, and with it the stack.
      if (depth == maxJsonDepth) {
        fail("JSON nested more than " + std::to_string(maxJsonDepth) + " deep");
      }
      ++m_at;
      if (c == '{') {
        checkMembers(depth + 1);
      } else {
        checkItems(depth + 1);
      }
    } else if (c == '"') {
      string(nullptr);
    } else if (!word("true") && !word("false") && !word("null")) {
      numberText();
    }
  }

  // A string's text from its opening quote, escapes resolved into `out` where there is one.
  void string(std::string* out) {
    ++m_at;
    for (;;) {
      // The plain run up to the next quote, escape or control character, in one piece.
      const std::size_t start = m_at;
      // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
      // characters, so UTF-8 passes through unchanged.
      while (m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\\' &&
             static_cast<unsigned char>(m_text[m_at]) >= 0x20) {
        ++m_at;
      }
      if (out != nullptr) {
        out->append(m_text.substr(start, m_at - start));
      }
      if (m_at == m_text.size()) {
        fail("the JSON text ends within a string");
      }
      const char c = m_text[m_at++];
      if (c == '"') {
        return;
      }
      if (c != '\\') {
        // Steps back so that the error names the control character itself.
        --m_at;
        fail("a control character within a string");
      }
      escape(out);
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?: where it ends.
  std::size_t numberText() {
    const std::size_t start = m_at;
    const auto digits = [&] {
      const std::size_t first = m_at;
      while (m_at < m_text.size() && isDigit(m_text[m_at])) {
        ++m_at;
      }
      return m_at - first;
    };
    if (m_at < m_text.size() && m_text[m_at] == '-') {
      ++m_at;
    }
    const std::size_t wholeStart = m_at;
    // The order of the tests matters: with no digits, wholeStart may be the end of the text, and
    // the first test keeps the second from reading there. A leading zero must stand alone: "01"
    // gives two digits and is refused, "0.1" gives one and goes on.
    if (digits() == 0 || (m_text[wholeStart] == '0' && m_at - wholeStart > 1)) {
      m_at = start;
      fail("expected a JSON value");
    }
    if (m_at < m_text.size() && m_text[m_at] == '.') {
      ++m_at;
      if (digits() == 0) {
        fail("expected a digit after the decimal point");
      }
    }
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
      ++m_at;
      if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) {
        ++m_at;
      }
      if (digits() == 0) {
        fail("expected a digit in the exponent");
      }
    }
    return m_at;
  }

  // Stays past the blanks even when `c` is not there, so an error raised next names the following
  // real byte.
  bool take(char c) {
    skipSpace();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const { throw JsonSyntaxError(m_at, message); }

  void expect(char c) {
    if (!take(c)) {
      fail(std::string("expected '") + c + "'");
    }
  }

  // A tail shorter than `name` compares unequal. Nothing is asked of the byte after a match: in
  // "truex" the x is left for the caller, which finds no comma, bracket or end there.
  bool word(std::string_view name) {
    if (m_text.substr(m_at, name.size()) != name) {
      return false;
    }
    m_at += name.size();
    return true;
  }

  void checkMembers(int depth) {
    if (take('}')) {
      return;
    }
    // The closing brace is accepted without a member only in an empty object; after a comma
    // another name is required, so a trailing comma is refused. checkItems treats arrays the same
    // way.
    do {
      skipSpace();
      if (m_at == m_text.size() || m_text[m_at] != '"') {
        fail("expected a member's name in quotes");
      }
      string(nullptr);
      expect(':');
      checkValue(depth);
    } while (take(','));
    expect('}');
  }

  void checkItems(int depth) {
    if (take(']')) {
      return;
    }
    do {
      checkValue(depth);
    } while (take(','));
    expect(']');
  }

  unsigned hexDigits() {
    if (m_text.size() - m_at < 4) {
      fail("expected four hexadecimal digits after \\u");
    }
    unsigned code = 0;
    const auto result = std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, code, 16);
    // from_chars stops at the first byte that is no hexadecimal digit, so ending short of the
    // fourth means a bad one: "00g1" stops after two.
    if (result.ptr != m_text.data() + m_at + 4) {
      fail("expected four hexadecimal digits after \\u");
    }
    m_at += 4;
    return code;
  }

  // Each byte after the lead carries six bits and the lead holds what is left above them: 0xe9
  // becomes 0xc3 0xa9. Surrogates do not get here, as escape refuses or joins them first.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  // The character of the escape after a backslash; a lone surrogate refused.
  void escape(std::string* out) {
    if (m_at == m_text.size()) {
      fail("the JSON text ends within a string");
    }
    const char escape = m_text[m_at++];
    constexpr std::string_view from = "\"\\/bfnrt";
    constexpr std::string_view to = "\"\\/\b\f\n\r\t";
    if (const std::size_t at = from.find(escape); at != std::string_view::npos) {
      if (out != nullptr) {
        *out += to[at];
      }
      return;
    }
    if (escape != 'u') {
      --m_at;
      fail(std::string("an unknown escape \\") + escape + " in a string");
    }
    unsigned code = hexDigits();
    if (code >= 0xdc00 && code < 0xe000) {
      fail("a lone low surrogate in a string");
    }
    if (code >= 0xd800 && code < 0xdc00) {
      if (!word("\\u")) {
        fail("a high surrogate without its low one in a string");
      }
      const unsigned low = hexDigits();
      if (low < 0xdc00 || low >= 0xe000) {
        fail("a high surrogate without its low one in a string");
      }
      code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
    }
    if (out != nullptr) {
      appendUtf8(*out, code);
    }
  }

  std::string_view m_text;
  std::size_t m_at;
};

// Where the value from `at` ends, in a text whose grammar is known to hold.
std::size_t skipValue(std::string_view text, std::size_t at) {
  const auto stringEnd = [&](std::size_t from) {
    for (++from; text[from] != '"'; ++from) {
      if (text[from] == '\\') {
        ++from;
      }
    }
    return from + 1;
  };
  const char first = text[at];
  if (first == '"') {
    return stringEnd(at);
  }
  if (first != '{' && first != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != ']' && text[at] != '}' &&
           !isSpace(text[at])) {
      ++at;
    }
    return at;
  }
  int depth = 0;
  // Strings are jumped whole so that brackets in them do not count: in [1,"]"] the one at byte 4
  // is passed over and the one at byte 6 brings depth to 0, giving 7.
  do {
    const char c = text[at];
    if (c == '"') {
      at = stringEnd(at);
      continue;
    }
    depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
    ++at;
  } while (depth > 0);
  return at;
}

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) {
    ++at;
  }
  return at;
}

// The items of the array, or the members' values of the object, from `at`: take(at) at each,
// after its name where it has one.
template <typename Take>
void walk(std::string_view text, std::size_t at, char open, Take&& take) {
  if (text[at] != open) {
    return;
  }
  at = skipSpace(text, at + 1);
  // Either closing bracket ends the walk, since a checked text cannot hold the wrong one. `take`
  // must return where its value ends, or the next item would be sought inside it.
  while (text[at] != '}' && text[at] != ']') {
    at = skipSpace(text, take(at));
    at = text[at] == ',' ? skipSpace(text, at + 1) : at;
  }
}

}  // namespace

JsonText::JsonText(std::string_view text) : m_text(text) {
  JsonScanner scanner(text, 0);
  scanner.skipSpace();
  m_root = scanner.at();
  scanner.checkValue(0);
  scanner.skipSpace();
  // checkValue stops after one value, so "1 2" gets here and is refused at byte 2.
  if (scanner.at() != text.size()) {
    throw JsonSyntaxError(scanner.at(), "expected the end of the JSON text");
  }
}

JsonText::Kind JsonText::kind(std::uint64_t at) const {
  switch (m_text[at]) {
    case '{':
      return Kind::object;
    case '[':
      return Kind::array;
    case '"':
      return Kind::string;
    case 't':
    case 'f':
      return Kind::boolean;
    case 'n':
      return Kind::null;
    default:
      return Kind::number;
  }
}

void JsonText::forEachMember(
    std::uint64_t at, const std::function<void(std::string_view, std::uint64_t)>& take) const {
  std::string resolved;
  walk(m_text, static_cast<std::size_t>(at), '{', [&](std::size_t name) {
    JsonScanner scanner(m_text, name);
    const std::size_t nameEnd = skipValue(m_text, name);
    // Leaves out both quotes: for "ab" at byte 10, nameEnd is 14 and two bytes from 11 remain.
    // Only a name with a backslash is copied; `shown` then views `resolved`, which the next such
    // name overwrites, so a taker that keeps a name must copy it.
    std::string_view shown = m_text.substr(name + 1, nameEnd - name - 2);
    if (shown.find('\\') != std::string_view::npos) {
      resolved.clear();
      scanner.string(&resolved);
      shown = resolved;
    }
    // After the name: blanks, the colon, blanks, the value.
    const std::size_t value = skipSpace(m_text, skipSpace(m_text, nameEnd) + 1);
    take(shown, value);
    return skipValue(m_text, value);
  });
}

void JsonText::forEachItem(std::uint64_t at,
                           const std::function<void(std::uint64_t, std::uint64_t)>& take) const {
  std::uint64_t index = 0;
  walk(m_text, static_cast<std::size_t>(at), '[', [&](std::size_t item) {
    take(index++, item);
    return skipValue(m_text, item);
  });
}

std::optional<std::uint64_t> JsonText::member(std::uint64_t at, std::string_view name) const {
  std::optional<std::uint64_t> found;
  forEachMember(at, [&](std::string_view each, std::uint64_t value) {
    if (each == name) {
      // The search goes on after a match so that a later duplicate replaces it.
      found = value;
    }
  });
  return found;
}

std::string JsonText::string(std::uint64_t at) const {
  std::string out;
  JsonScanner(m_text, static_cast<std::size_t>(at)).string(&out);
  return out;
}

double JsonText::number(std::uint64_t at) const {
  const auto start = static_cast<std::size_t>(at);
  const std::size_t end = JsonScanner(m_text, start).numberText();
  double value = 0;
  const auto result = std::from_chars(m_text.data() + start, m_text.data() + end, value);
  // from_chars reports out of range both for a value too large and for one too near 0, such as
  // 1e999 and 1e-999. Such a number passed the constructor, which checks only its form.
  if (result.ec != std::errc() || !std::isfinite(value)) {
    throw JsonSyntaxError(at, "a number that a double cannot hold");
  }
  return value;
}

}  // namespace orbiform::formats

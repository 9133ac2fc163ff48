/*
 * Parses JSON text by recursive descent into a tree of JsonValue. One cursor, m_at, moves over the
 * text, and the parsing methods leave it just past what they took. parseValue picks the kind from
 * the first character and calls itself through parseMembers and parseItems for nested values. An
 * error carries the cursor's place, so some methods move it back before they fail.
 */
#include "formats/json_value.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace orbiform::formats {
namespace {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : m_text(text) {}

  JsonValue parseWhole() {
    JsonValue value = parseValue(0);
    skipSpace();
    // Only white space may follow the value, so "1 2" fails at the 2.
    if (m_at != m_text.size()) {
      fail("expected the end of the JSON text");
    }
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const { throw JsonSyntaxError(m_at, message); }

  void skipSpace() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                    m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
      ++m_at;
    }
  }

  // Skips white space even when c is not there, so a failing expect reports the place of the
  // character found instead.
  bool take(char c) {
    skipSpace();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!take(c)) {
      fail(std::string("expected '") + c + "'");
    }
  }

  JsonValue parseValue(int depth) {
    skipSpace();
    if (m_at == m_text.size()) {
      fail("expected a JSON value, found the end");
    }
    JsonValue value;
    value.offset = m_at;
    const char c = m_text[m_at];
    if (c == '{' || c == '[') {
      // The outermost container has depth 0, so 64 nested ones pass and the 65th is refused. This
      // bounds the recursion, and with it the stack a text can use.
      if (depth == maxJsonDepth) {
        fail("JSON nested more than " + std::to_string(maxJsonDepth) + " deep");
      }
      ++m_at;
      if (c == '{') {
        value.kind = JsonValue::Kind::object;
        parseMembers(value, depth + 1);
      } else {
        value.kind = JsonValue::Kind::array;
        parseItems(value, depth + 1);
      }
    } else if (c == '"') {
      value.kind = JsonValue::Kind::string;
      value.text = parseString();
    } else if (word("true")) {
      value.kind = JsonValue::Kind::boolean;
      value.boolean = true;
    } else if (word("false")) {
      value.kind = JsonValue::Kind::boolean;
    } else if (word("null")) {
      value.kind = JsonValue::Kind::null;
    } else {
      // Whatever matched nothing above lands here too; parseNumber refuses a stray letter or
      // bracket as "expected a JSON value".
      value.kind = JsonValue::Kind::number;
      value.number = parseNumber();
    }
    return value;
  }

  // Matches a prefix and does not look at what follows: "truex" yields true, and the x then fails
  // in the caller, which wants a comma, a closing bracket or the end.
  bool word(std::string_view name) {
    if (m_text.substr(m_at, name.size()) != name) {
      return false;
    }
    m_at += name.size();
    return true;
  }

  void parseMembers(JsonValue& object, int depth) {
    if (take('}')) {
      return;
    }
    // A comma commits to another member, so a trailing one, as in {"a":1,}, fails at the closing
    // brace.
    do {
      skipSpace();
      if (m_at == m_text.size() || m_text[m_at] != '"') {
        fail("expected a member's name in quotes");
      }
      std::string name = parseString();
      expect(':');
      // A repeated name is kept as a further member, in the order of the text; member() settles
      // which one counts.
      object.members.push_back({std::move(name), parseValue(depth)});
    } while (take(','));
    expect('}');
  }

  void parseItems(JsonValue& array, int depth) {
    if (take(']')) {
      return;
    }
    do {
      array.items.push_back(parseValue(depth));
    } while (take(','));
    expect(']');
  }

  // Reads exactly four digits, so the result is at most 0xffff. from_chars stops at the first
  // character that is no hexadecimal digit, which the pointer check catches; the cursor then still
  // stands on the first of the four.
  unsigned hexDigits() {
    if (m_text.size() - m_at < 4) {
      fail("expected four hexadecimal digits after \\u");
    }
    unsigned code = 0;
    const auto result = std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, code, 16);
    if (result.ptr != m_text.data() + m_at + 4) {
      fail("expected four hexadecimal digits after \\u");
    }
    m_at += 4;
    return code;
  }

  // Spreads the code over one to four bytes, six bits to each continuation byte: 0xe9 becomes 0xc3
  // (0xc0 | 3) and 0xa9 (0x80 | 0x29). Surrogates must have been joined or refused before this.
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

  // A string's text from its opening quote; escapes resolved.
  std::string parseString() {
    // The callers have already seen the opening quote here, so it is stepped over unchecked.
    ++m_at;
    std::string out;
    for (;;) {
      if (m_at == m_text.size()) {
        fail("the JSON text ends within a string");
      }
      const char c = m_text[m_at++];
      if (c == '"') {
        return out;
      }
      // The cast matters where char is signed: the bytes of UTF-8 beyond ASCII would be negative
      // there and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        --m_at;
        fail("a control character within a string");
      }
      if (c == '\\') {
        appendEscape(out);
      } else {
        out += c;
      }
    }
  }

  // The character of the escape after a backslash; a lone surrogate refused.
  void appendEscape(std::string& out) {
    if (m_at == m_text.size()) {
      fail("the JSON text ends within a string");
    }
    const char escape = m_text[m_at++];
    // The two strings pair by position, so a change to one needs the same change in the other: n,
    // the sixth in from, gives the newline, the sixth in to.
    constexpr std::string_view from = "\"\\/bfnrt";
    constexpr std::string_view to = "\"\\/\b\f\n\r\t";
    if (const std::size_t at = from.find(escape); at != std::string_view::npos) {
      out += to[at];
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
    appendUtf8(out, code);
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, finite as a double.
  double parseNumber() {
    const std::size_t start = m_at;
    const auto digits = [&] {
      const std::size_t first = m_at;
      while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
        ++m_at;
      }
      return m_at - first;
    };
    if (m_at < m_text.size() && m_text[m_at] == '-') {
      ++m_at;
    }
    const std::size_t wholeStart = m_at;
    // digits() moves the cursor and must run first: a nonzero count proves that wholeStart lies
    // within the text. "0" passes, while "01" and a bare "-" are refused at their start.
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
    double value = 0;
    // The grammar was checked above, so from_chars only converts, without regard to the locale. A
    // value such as 1e999 is refused here.
    const auto result = std::from_chars(m_text.data() + start, m_text.data() + m_at, value);
    if (result.ec != std::errc() || !std::isfinite(value)) {
      m_at = start;
      fail("a number that a double cannot hold");
    }
    return value;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view name) const {
  // The search runs on past a match because the last of a repeated name wins: {"a":1,"a":2} gives
  // 2. The pointer leads into members and lasts only as long as that vector is unchanged.
  const JsonValue* found = nullptr;
  for (const JsonMember& each : members) {
    if (each.name == name) {
      found = &each.value;
    }
  }
  return found;
}

JsonValue parseJson(std::string_view text) {
  return JsonParser(text).parseWhole();
}

}  // namespace orbiform::formats

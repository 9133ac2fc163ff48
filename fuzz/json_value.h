/*
 * Parses a text by recursive descent straight into a tree of JsonValue nodes, with no separate
 * token step. parse calls value, which picks the branch from the next character; object and array
 * call value again for what they hold. The methods share one position, m_at, which only moves
 * forward, and a false from a nested value passes up and ends the whole parse.
 */
#pragma once

// A strict JSON reader for the fuzzers: the whole text is one value (RFC 8259), or parse
// returns nothing. Numbers are kept as their text and as doubles.
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbiform::fuzz {

// kind tells which fields count: number and text for a number, text for a string, items for an
// array, members for an object. A boolean keeps its kind but not which of the two words it was.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  double number = 0;
  std::string text;  // a string's characters (escapes as written), or a number's text
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // Gives null for an absent name, and for a value that is no object, as its members are empty.
  // The pointer is into this value and must not outlive it.
  const JsonValue* member(const std::string& name) const {
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
  }
};

class JsonParser {
 public:
  static std::optional<JsonValue> parse(std::string_view text) {
    JsonParser parser(text);
    JsonValue value;
    if (!parser.value(value, 0)) {
      return std::nullopt;
    }
    // value skips blanks before itself but not after, so the trailing ones go here. In "1 2" the
    // position then stands at 2 of 3, and the text is refused.
    parser.blanks();
    if (parser.m_at != text.size()) {
      return std::nullopt;
    }
    return value;
  }

 private:
  explicit JsonParser(std::string_view text) : m_text(text) {}

  void blanks() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                    m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
      ++m_at;
    }
  }
  // Blanks are skipped even when the character does not match.
  bool take(char c) {
    blanks();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    if (m_text.substr(m_at, w.size()) != w) {
      return false;
    }
    m_at += w.size();
    return true;
  }

  bool value(JsonValue& out, int depth) {
    // The outermost value has depth 0 and depth 64 still passes; the limit bounds the recursion,
    // and so the stack, on deeply nested input.
    if (depth > 64) {
      return false;
    }
    blanks();
    if (m_at >= m_text.size()) {
      return false;
    }
    const char c = m_text[m_at];
    if (c == '{') {
      return object(out, depth);
    }
    if (c == '[') {
      return array(out, depth);
    }
    if (c == '"') {
      out.kind = JsonValue::Kind::string;
      return string(out.text);
    }
    if (word("true") || word("false")) {
      out.kind = JsonValue::Kind::boolean;
      return true;
    }
    if (word("null")) {
      return true;
    }
    // Whatever is left must be a number; a stray character fails there for want of a digit.
    return number(out);
  }

  bool object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::object;
    ++m_at;
    if (take('}')) {
      return true;
    }
    do {
      std::string name;
      blanks();
      // The order matters: string fills name before it is used as the key. A comma leads back
      // here, so a trailing comma fails for lack of a quote.
      if (m_at >= m_text.size() || m_text[m_at] != '"' || !string(name) || !take(':') ||
          !value(out.members[name], depth + 1)) {
        return false;
      }
    } while (take(','));
    return take('}');
  }

  bool array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::array;
    ++m_at;
    if (take(']')) {
      return true;
    }
    do {
      out.items.emplace_back();
      // Parsed in place; nested calls grow only the new item's own containers, so the reference
      // stays valid.
      if (!value(out.items.back(), depth + 1)) {
        return false;
      }
    } while (take(','));
    return take(']');
  }

  bool string(std::string& out) {
    ++m_at;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      const auto c = static_cast<unsigned char>(m_text[m_at]);
      if (c < 0x20) {
        return false;
      }
      if (c == '\\') {
        // The backslash is copied here and the character after it below, so an escaped quote does
        // not end the string.
        out += m_text[m_at++];
        if (m_at >= m_text.size()) {
          return false;
        }
      }
      out += m_text[m_at++];
    }
    // True if the loop stopped at the closing quote, which is stepped over; false if the text ran
    // out.
    return m_at++ < m_text.size();
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number(JsonValue& out) {
    const std::size_t start = m_at;
    const auto digits = [&] {
      const std::size_t from = m_at;
      while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
        ++m_at;
      }
      return m_at - from;
    };
    if (m_at < m_text.size() && m_text[m_at] == '-') {
      ++m_at;
    }
    const std::size_t whole = m_at;
    const std::size_t count = digits();
    // Refuses a lone minus and leading zeros: "0" has one digit and passes, "01" has two and
    // fails.
    if (count == 0 || (count > 1 && m_text[whole] == '0')) {
      return false;
    }
    if (m_at < m_text.size() && m_text[m_at] == '.') {
      ++m_at;
      if (digits() == 0) {
        return false;
      }
    }
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
      ++m_at;
      if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) {
        ++m_at;
      }
      if (digits() == 0) {
        return false;
      }
    }
    out.kind = JsonValue::Kind::number;
    out.text = std::string(m_text.substr(start, m_at - start));
    // strtod needs a terminated string, so it reads the copy, not the view. A number too large for
    // a double, such as 1e999, becomes infinity and still parses.
    out.number = std::strtod(out.text.c_str(), nullptr);
    return true;
  }

  // A view, so the text must outlive the parser; the JsonValue tree holds copies.
  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace orbiform::fuzz

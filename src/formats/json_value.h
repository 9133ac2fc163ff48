#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orbiform::formats {

// A JSON text that breaks the grammar, at a byte of it (from 0).
class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(std::uint64_t offset, const std::string& message)
      : std::runtime_error(message), m_offset(offset) {}
  std::uint64_t offset() const { return m_offset; }

 private:
  std::uint64_t m_offset;
};

struct JsonMember;

// One JSON value, as parsed: what a glTF file's JSON chunk holds. Every value keeps where its
// text starts, for messages.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind = Kind::null;
  std::uint64_t offset = 0;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string, in UTF-8
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  // The member of that name of an object, the last where it repeats; none for another kind.
  const JsonValue* member(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Parses the whole text (RFC 8259), nested at most maxJsonDepth deep, or throws
// JsonSyntaxError.
inline constexpr int maxJsonDepth = 64;
JsonValue parseJson(std::string_view text);

}  // namespace orbiform::formats

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

inline constexpr int maxJsonDepth = 64;

// A JSON text (RFC 8259), its grammar checked whole once, then read only where a reader looks:
// a value is named by the byte its text starts at (from 0), and what it holds is made when it
// is asked for. A value no one asks for is kept nowhere, and a number there is held to the
// grammar alone, not to the range of a double.
class JsonText {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  // Checks the whole text, nested at most maxJsonDepth deep, or throws JsonSyntaxError. The
  // text must outlive this.
  explicit JsonText(std::string_view text);

  // Where the text's one value starts.
  std::uint64_t root() const { return m_root; }
  Kind kind(std::uint64_t at) const;

  // take(name, at) for each member of the object at `at`, in order, its name's escapes
  // resolved; nothing for a value of another kind.
  void forEachMember(std::uint64_t at,
                     const std::function<void(std::string_view, std::uint64_t)>& take) const;
  // take(index, at) for each item of the array at `at`, in order; nothing for another kind.
  void forEachItem(std::uint64_t at,
                   const std::function<void(std::uint64_t, std::uint64_t)>& take) const;
  // Where the value of the object's member of that name starts, the last where the name
  // repeats; none for no such member, or a value of another kind.
  std::optional<std::uint64_t> member(std::uint64_t at, std::string_view name) const;

  // Whether the value at `at` is true.
  bool isTrue(std::uint64_t at) const { return m_text[at] == 't'; }
  // The string at `at`, its escapes resolved.
  std::string string(std::uint64_t at) const;
  // The number at `at` by the house rule: one a double cannot hold (beyond its range, or so
  // near 0 that it would be 0) is refused there, never taken as another value.
  double number(std::uint64_t at) const;

 private:
  std::string_view m_text;
  std::uint64_t m_root = 0;
};

}  // namespace orbiform::formats

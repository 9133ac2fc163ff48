#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orbiform::formats {

// The scalar types of PLY's properties, in the order of their rows below.
enum class PlyType : unsigned char { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// What a PLY type is: the two names a header may give it (the first format's and the sized
// one), its size in bytes, whether it is a float, and of an integer type whether it is signed
// and its largest value (the magnitude of a signed one's smallest being one more); what a
// message calls it.
struct PlyTypeFacts {
  PlyType type;
  std::string_view name;
  std::string_view sizedName;
  std::size_t size;
  bool real;
  bool isSigned;          // false for a float
  std::uint64_t largest;  // 0 for a float
  std::string_view described;
};

inline constexpr std::array<PlyTypeFacts, 8> plyTypes{{
    {PlyType::int8, "char", "int8", 1, false, true, 127, "an 8-bit integer"},
    {PlyType::uint8, "uchar", "uint8", 1, false, false, 255, "an unsigned 8-bit integer"},
    {PlyType::int16, "short", "int16", 2, false, true, 32767, "a 16-bit integer"},
    {PlyType::uint16, "ushort", "uint16", 2, false, false, 65535, "an unsigned 16-bit integer"},
    {PlyType::int32, "int", "int32", 4, false, true, 2147483647, "a 32-bit integer"},
    {PlyType::uint32, "uint", "uint32", 4, false, false, 4294967295, "an unsigned 32-bit integer"},
    {PlyType::float32, "float", "float32", 4, true, false, 0, "a 32-bit float"},
    {PlyType::float64, "double", "float64", 8, true, false, 0, "a 64-bit float"},
}};

// Each type's row stands at its number, so that its facts are one look-up.
static_assert([] {
  for (std::size_t i = 0; i < plyTypes.size(); ++i) {
    if (static_cast<std::size_t>(plyTypes[i].type) != i) {
      return false;
    }
  }
  return true;
}());

constexpr const PlyTypeFacts& factsOf(PlyType type) {
  return plyTypes[static_cast<std::size_t>(type)];
}

// The type a header names by either of its names; none for another name.
constexpr std::optional<PlyType> plyTypeOfName(std::string_view name) {
  for (const PlyTypeFacts& facts : plyTypes) {
    if (name == facts.name || name == facts.sizedName) {
      return facts.type;
    }
  }
  return std::nullopt;
}

}  // namespace orbiform::formats

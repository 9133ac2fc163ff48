/*
 * Checks the table of PLY scalar types against the compiler's own knowledge of the matching C++
 * types, and the lookup from a header's type name to a type. The expected facts are derived from
 * sizeof and the standard type traits instead of being typed in, so a mistake in the table is not
 * repeated here. The sized name is in turn rebuilt from those facts, which ties the names to the
 * sizes and kinds.
 */
#include "formats/ply_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace orbiform::formats {
namespace {

// A type's facts as the C++ type of the same size and kind has them.
struct Expected {
  PlyType type;
  std::size_t size;
  bool real;
  // False for the floating types, although they hold negative values: it tells the integer kinds
  // apart.
  bool isSigned;
  // The largest integer value, such as 127 for int8 or 4294967295 for uint32; 0 for the floating
  // types.
  std::uint64_t largest;
};

template <typename T>
constexpr Expected expectedOf(PlyType type) {
  constexpr bool real = std::is_floating_point_v<T>;
  std::uint64_t largest = 0;
  // The cast must not be compiled for floating types: their maximum is far beyond 64 bits, and
  // converting it would be undefined.
  if constexpr (!real) {
    largest = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  }
  // The trait is_signed_v is true for float and double, so !real has to mask it.
  return {type, sizeof(T), real, !real && std::is_signed_v<T>, largest};
}

TEST(PlyTypes, EachRowHoldsItsTypesFacts) {
  const Expected cases[] = {
      expectedOf<std::int8_t>(PlyType::int8),   expectedOf<std::uint8_t>(PlyType::uint8),
      expectedOf<std::int16_t>(PlyType::int16), expectedOf<std::uint16_t>(PlyType::uint16),
      expectedOf<std::int32_t>(PlyType::int32), expectedOf<std::uint32_t>(PlyType::uint32),
      expectedOf<float>(PlyType::float32),      expectedOf<double>(PlyType::float64),
  };
  // A type added to the table without a case here fails at this line.
  ASSERT_EQ(std::size(cases), plyTypes.size());
  for (const Expected& expected : cases) {
    const PlyTypeFacts& facts = factsOf(expected.type);
    SCOPED_TRACE(std::string(facts.sizedName));
    // Shows that the lookup reached the row of the type asked for and not a neighbour's.
    EXPECT_EQ(facts.type, expected.type);
    EXPECT_EQ(facts.size, expected.size);
    EXPECT_EQ(facts.real, expected.real);
    EXPECT_EQ(facts.isSigned, expected.isSigned);
    EXPECT_EQ(facts.largest, expected.largest);
    // The sized name says the kind and the bits.
    const std::string bits = std::to_string(expected.size * 8);
    // For int16, 2 bytes give "16" and signed gives "int", so the name must be "int16".
    EXPECT_EQ(facts.sizedName, (expected.real       ? "float"
                                : expected.isSigned ? "int"
                                                    : "uint") +
                                   bits);
  }
}

TEST(PlyTypes, AHeaderNamesATypeByEitherOfItsNamesOnly) {
  // The near misses matter as much as the matches: "floa" would pass a prefix comparison and
  // "Float" one that ignores case.
  const struct {
    std::string_view name;
    std::optional<PlyType> type;
  } cases[] = {
      {"char", PlyType::int8},
      {"int8", PlyType::int8},
      {"uchar", PlyType::uint8},
      {"uint8", PlyType::uint8},
      {"short", PlyType::int16},
      {"ushort", PlyType::uint16},
      {"int", PlyType::int32},
      {"uint32", PlyType::uint32},
      {"float", PlyType::float32},
      {"float64", PlyType::float64},
      {"double", PlyType::float64},
      // Names are whole and in lower case; no other width is a PLY type.
      {"Float", std::nullopt},
      {"int64", std::nullopt},
      {"floa", std::nullopt},
      {"", std::nullopt},
      {"list", std::nullopt},
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(plyTypeOfName(name), type) << name;
  }
}

}  // namespace
}  // namespace orbiform::formats

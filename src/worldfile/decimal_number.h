#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbiform {

// The house's one decimal grammar, for answers and for every file we read:
//   [ "+" / "-" ] ( 1*DIGIT [ "." *DIGIT ] / "." 1*DIGIT ) [ ( "e" / "E" ) [ "+" / "-" ] 1*DIGIT ]
// No "inf", "nan", hexadecimal or comma. An exponent without digits is not part of the number.

// The length of the number at the start of text; 0 when none starts there.
std::size_t scanDecimal(std::string_view text) noexcept;

enum class NumberVerdict {
  ok,
  notANumber,  // the text is not one number of the grammar
  tooLarge,    // beyond the target type's range
  tooSmall,    // not 0, but nearer 0 than the target type can hold
};

// Converts text that must be exactly one number; the value is left alone unless ok.
NumberVerdict readDecimal(std::string_view text, double& value) noexcept;
NumberVerdict readDecimal(std::string_view text, float& value) noexcept;

// A corner index or a count: digits only (no sign, point or exponent), at most `limit`.
NumberVerdict readWhole(std::string_view text, std::uint64_t& value,
                        std::uint64_t limit = UINT64_MAX) noexcept;

// "expected a number, found 'x'", or "expected a number within the range of RANGE, found
// '1e39'": the message of a value that the verdict refused.
std::string numberFault(NumberVerdict verdict, std::string_view found, std::string_view range);

}  // namespace orbiform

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
inline std::size_t scanDecimal(std::string_view text) noexcept {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t at = 0;
  const std::size_t size = text.size();
  if (at < size && (text[at] == '-' || text[at] == '+')) {
    ++at;
  }
  std::size_t digits = 0;
  while (at < size && isDigit(text[at])) {
    ++at;
    ++digits;
  }
  if (at < size && text[at] == '.') {
    ++at;
    while (at < size && isDigit(text[at])) {
      ++at;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < size && (text[exponent] == '-' || text[exponent] == '+')) {
      ++exponent;
    }
    if (exponent < size && isDigit(text[exponent])) {
      while (exponent < size && isDigit(text[exponent])) {
        ++exponent;
      }
      at = exponent;
    }
  }
  return at;
}

enum class NumberVerdict {
  ok,
  notANumber,  // the text is not one number of the grammar
  tooLarge,    // beyond the target type's range
  tooSmall,    // not 0, but nearer 0 than the target type can hold
};

// Converts text that must be exactly one number; the value is left alone unless ok.
NumberVerdict readDecimal(std::string_view text, double& value) noexcept;
NumberVerdict readDecimal(std::string_view text, float& value) noexcept;
// The same for text that scanDecimal has already found to be exactly one number.
NumberVerdict readScannedDecimal(std::string_view text, double& value) noexcept;
// Whether a scanned number surely lies within the range of a 64-bit float, without
// converting it: true for most texts (no exponent, fewer than 300 characters); false only
// says that a conversion must tell.
inline bool surelyInDoubleRange(std::string_view text) noexcept {
  if (text.size() >= 300) {
    return false;
  }
  for (const char c : text) {
    if (c == 'e' || c == 'E') {
      return false;
    }
  }
  return true;
}

// A corner index or a count: digits only (no sign, point or exponent), at most `limit`.
NumberVerdict readWhole(std::string_view text, std::uint64_t& value,
                        std::uint64_t limit = UINT64_MAX) noexcept;

// "expected a number, found 'x'", or "expected a number within the range of RANGE, found
// '1e39'": the message of a value that the verdict refused.
std::string numberFault(NumberVerdict verdict, std::string_view found, std::string_view range);

}  // namespace orbiform

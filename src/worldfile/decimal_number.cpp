/*
 * Reads decimal text into numbers and words the fault when that fails. The readDecimal overloads
 * scan the text for its grammar and then convert it; readScannedDecimal skips the scan, so its
 * caller must pass text that is not empty and that scanDecimal accepts whole. readWhole takes
 * digits alone, without a sign. The readers write value only when they return ok, and numberFault
 * turns the other verdicts into a message.
 */
#include "worldfile/decimal_number.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include "worldfile/leading_decimal.h"

namespace orbiform {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number that from_chars found out of range lies beyond the largest value (else it
// is nearer 0 than the smallest): by its decimal magnitude, digits before the point plus the
// exponent, so that no length of digits or exponent can fool it.
bool isLarge(std::string_view text) {
  // Relies on scanned text: not empty, and what follows the digits is an exponent. 123e400 gives 3
  // + 400 = 403, too large; 0.001e-400 gives -2 - 400 = -402, too small.
  std::size_t at = text.front() == '+' || text.front() == '-' ? 1 : 0;
  long long magnitude = 0;
  bool nonZero = false;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    nonZero = nonZero || text[at] != '0';
    magnitude += nonZero ? 1 : 0;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && isDigit(text[at]); ++at) {
      if (text[at] != '0') {
        nonZero = true;
      }
      if (!nonZero) {
        --magnitude;
      }
    }
  }
  if (at < text.size()) {
    // The exponent, saturated: beyond 10^17 the answer is plain.
    ++at;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') {
      ++at;
    }
    long long exponent = 0;
    for (; at < text.size(); ++at) {
      // Growth stops once 10^17 is reached, so exponent stays below 10^18 and cannot overflow.
      if (exponent < 100000000000000000LL) {
        exponent = exponent * 10 + (text[at] - '0');
      }
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

template <typename T>
NumberVerdict readScannedReal(std::string_view text, T& value) noexcept {
  // Only double has this shortcut; when it does not take the whole text, from_chars below decides.
  if constexpr (std::is_same_v<T, double>) {
    double read = 0;
    if (readLeadingDecimal(text, read) == text.size()) {
      value = read;
      return NumberVerdict::ok;
    }
  }
  // from_chars takes no leading plus.
  const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  T read{};
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), read);
  if (result.ec == std::errc::result_out_of_range) {
    return isLarge(text) ? NumberVerdict::tooLarge : NumberVerdict::tooSmall;
  }
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) {
    return NumberVerdict::notANumber;
  }
  if (!std::isfinite(read)) {
    return NumberVerdict::tooLarge;
  }
  value = read;
  return NumberVerdict::ok;
}

template <typename T>
NumberVerdict readReal(std::string_view text, T& value) noexcept {
  if (text.empty() || scanDecimal(text) != text.size()) {
    return NumberVerdict::notANumber;
  }
  return readScannedReal(text, value);
}

}  // namespace

NumberVerdict readDecimal(std::string_view text, double& value) noexcept {
  return readReal(text, value);
}

NumberVerdict readDecimal(std::string_view text, float& value) noexcept {
  return readReal(text, value);
}

NumberVerdict readScannedDecimal(std::string_view text, double& value) noexcept {
  return readScannedReal(text, value);
}

NumberVerdict readWhole(std::string_view text, std::uint64_t& value, std::uint64_t limit) noexcept {
  if (text.empty()) {
    return NumberVerdict::notANumber;
  }
  std::uint64_t read = 0;
  for (const char c : text) {
    if (!isDigit(c)) {
      return NumberVerdict::notANumber;
    }
    // Past 19 digits the unsigned value may wrap, which does no harm: the loop then only checks
    // the characters, and from_chars reads the number again.
    read = read * 10 + static_cast<std::uint64_t>(c - '0');  // exact up to 19 digits
  }
  // Nineteen nines are still below 2^64. The size counts leading zeros too: twenty zeros and a 5
  // go through from_chars and give 5.
  if (text.size() > 19) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    if (result.ec != std::errc{}) {
      return NumberVerdict::tooLarge;
    }
  }
  if (read > limit) {
    return NumberVerdict::tooLarge;
  }
  value = read;
  return NumberVerdict::ok;
}

std::string numberFault(NumberVerdict verdict, std::string_view found, std::string_view range) {
  std::string text = "expected a number";
  // The range is named only for a number outside it; 12x gives just: expected a number, found
  // '12x'.
  if (verdict == NumberVerdict::tooLarge || verdict == NumberVerdict::tooSmall) {
    text += " within the range of ";
    text += range;
  }
  text += ", found '";
  text += found;
  text += "'";
  return text;
}

}  // namespace orbiform

#include "worldfile/decimal_number.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include "worldfile/digit_words.h"
#include "worldfile/nearest_double.h"

namespace orbiform {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number that from_chars found out of range lies beyond the largest value (else it
// is nearer 0 than the smallest): by its decimal magnitude, digits before the point plus the
// exponent, so that no length of digits or exponent can fool it.
bool isLarge(std::string_view text) {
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
      if (exponent < 100000000000000000LL) {
        exponent = exponent * 10 + (text[at] - '0');
      }
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The digits from `at` on, eight at a time where the text holds eight more bytes, onto
// `digits` (which wraps beyond 19 digits); how many there were.
std::size_t takeDigits(const char*& at, const char* end, std::uint64_t& digits) noexcept {
  static constexpr std::uint64_t scales[] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};
  const char* const start = at;
  while (end - at >= 8) {
    const std::uint64_t word = loadWord(at);
    const int count = leadingDigits(word);
    if (count == 0) {
      return static_cast<std::size_t>(at - start);
    }
    digits = digits * scales[count] + digitsValue(word, count);
    at += count;
    if (count < 8) {
      return static_cast<std::size_t>(at - start);
    }
  }
  while (at < end && isDigit(*at)) {
    digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
  }
  return static_cast<std::size_t>(at - start);
}

template <typename T>
NumberVerdict readScannedReal(std::string_view text, T& value) noexcept {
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

std::size_t readLeadingDecimal(std::string_view text, double& value) noexcept {
  const char* const first = text.data();
  const char* const end = first + text.size();
  const char* at = first;
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '-' || *at == '+')) {
    ++at;
  }
  // The digits from the first that is not 0, each kept: 19 fit 64 bits.
  std::uint64_t digits = 0;
  const char* const whole = at;
  while (at < end && *at == '0') {
    ++at;
  }
  std::size_t kept = takeDigits(at, end, digits);
  std::size_t count = static_cast<std::size_t>(at - whole);
  std::ptrdiff_t fraction = 0;
  if (at < end && *at == '.') {
    const char* const point = ++at;
    while (kept == 0 && at < end && *at == '0') {
      ++at;
    }
    kept += takeDigits(at, end, digits);
    fraction = at - point;
    count += static_cast<std::size_t>(fraction);
  }
  if (count == 0 || kept > 19) {
    return 0;
  }
  long long exponent = 0;
  bool saturated = false;
  if (at < end && (*at == 'e' || *at == 'E')) {
    const char* mark = at + 1;
    const bool below = mark < end && *mark == '-';
    if (mark < end && (*mark == '-' || *mark == '+')) {
      ++mark;
    }
    if (mark < end && isDigit(*mark)) {
      for (; mark < end && isDigit(*mark); ++mark) {
        if (exponent < 1000000) {
          exponent = exponent * 10 + (*mark - '0');
        } else {
          saturated = true;
        }
      }
      exponent = below ? -exponent : exponent;
      at = mark;
    }
  }
  double magnitude = 0;
  if (digits != 0) {
    // Beyond the table's powers the long way tells.
    const long long power = exponent - static_cast<long long>(fraction);
    if (saturated || power < -1000 || power > 1000 ||
        !nearestDouble(digits, static_cast<int>(power), magnitude)) {
      return 0;
    }
  }
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(at - first);
}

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
    read = read * 10 + static_cast<std::uint64_t>(c - '0');  // exact up to 19 digits
  }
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

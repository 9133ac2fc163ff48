#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worldfile/digit_words.h"
#include "worldfile/nearest_double.h"

namespace orbiform {

inline bool decimalDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The number at the start of text, as scanDecimal finds it and readScannedDecimal reads it, in
// one pass: its length, or 0 where no number starts there or this cannot read it at once (more
// than 19 digits, a power beyond 10^±100, a value beyond the normal floats or too near a
// halfway point between two), which scanDecimal and readScannedDecimal then tell. The value is
// left alone unless the length is not 0. Inline: a reader's every number comes this way.
inline std::size_t readLeadingDecimal(std::string_view text, double& value) noexcept {
  const char* const first = text.data();
  const char* const end = first + text.size();
  const char* at = first;
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '-' || *at == '+')) {
    ++at;
  }
  // Zeros before the first other digit count for the scale alone.
  const char* const whole = at;
  const char* point = nullptr;
  while (at < end && *at == '0') {
    ++at;
  }
  if (at < end && *at == '.') {
    point = at++;
    while (at < end && *at == '0') {
      ++at;
    }
  }
  // The digits from there on, eight at a time where the text holds eight more bytes, with at
  // most one point among them; `digits` wraps beyond 19 digits, which go the long way.
  static constexpr std::uint64_t scales[] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};
  const char* const significant = at;
  std::uint64_t digits = 0;
  for (;;) {
    if (end - at >= 8) {
      const std::uint64_t word = loadWord(at);
      const int count = leadingDigits(word);
      if (count > 0) {
        digits = digits * scales[count] + digitsValue(word, count);
        at += count;
        if (count == 8) {
          continue;
        }
      }
    } else {
      while (at < end && decimalDigit(*at)) {
        digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
      }
    }
    if (point == nullptr && at < end && *at == '.') {
      point = at++;
      continue;
    }
    break;
  }
  const bool pointAmongDigits = point != nullptr && point >= significant;
  const auto kept = static_cast<std::size_t>(at - significant) - (pointAmongDigits ? 1 : 0);
  const auto count = static_cast<std::size_t>(at - whole) - (point != nullptr ? 1 : 0);
  const std::ptrdiff_t fraction = point != nullptr ? at - point - 1 : 0;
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
    if (mark < end && decimalDigit(*mark)) {
      for (; mark < end && decimalDigit(*mark); ++mark) {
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

}  // namespace orbiform

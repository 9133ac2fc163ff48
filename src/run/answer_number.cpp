#include "run/answer_number.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "screen/keyboard.h"

namespace orbiform {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Sign, digits with at most one point (at least one digit), then an optional exponent.
bool isDecimalNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  std::size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) {
    ++at;
    ++digits;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at])) {
      ++at;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    std::size_t exponentDigits = 0;
    while (at < text.size() && isDigit(text[at])) {
      ++at;
      ++exponentDigits;
    }
    if (exponentDigits == 0) {
      return false;
    }
  }
  return at == text.size();
}

}  // namespace

std::optional<double> textToNumber(std::string_view text) {
  if (text.size() > maxAnswerLength) {
    return 0.0;
  }
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  if (!isDecimalNumber(text)) {
    return 0.0;
  }
  // from_chars takes no leading plus.
  if (text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Underflow reads as zero, which the checks reject like any tiny value; overflow is beyond
    // every range we take.
    const bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                      text[text.find_first_of("eE") + 1] == '-';
    return tiny ? std::optional<double>(0.0) : std::nullopt;
  }
  if (error != std::errc{} || end != text.data() + text.size()) {
    return 0.0;
  }
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace orbiform

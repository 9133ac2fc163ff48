/*
 * Converts a typed answer with two kinds of failure: text that is no number becomes 0, which all
 * four checks refuse, while a number too large gives no value.
 */
#include "run/answer_number.h"

#include <cfloat>
#include <cmath>

#include "system/answer_length.h"
#include "worldfile/decimal_number.h"

namespace orbiform {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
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
  double value = 0.0;
  switch (readDecimal(text, value)) {
    case NumberVerdict::ok:
      break;
    case NumberVerdict::notANumber:
      return 0.0;
    case NumberVerdict::tooSmall:
      // Reads as zero, which the checks reject like any tiny value.
      return 0.0;
    case NumberVerdict::tooLarge:
      return std::nullopt;
  }
  // 1e39 fits a double but exceeds the largest 32-bit float, about 3.4e38, to which answerOf
  // narrows the result.
  if (std::fabs(value) > static_cast<double>(FLT_MAX)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace orbiform

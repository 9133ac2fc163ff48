#pragma once

#include <optional>
#include <string_view>

namespace orbiform {

// Converts a typed answer: blanks (spaces and tabs) around it are dropped and the rest must be
// one decimal number (optional sign, digits with an optional point, optional exponent).
// Any other text, including a longer one than maxAnswerLength, converts to 0. An empty
// optional means a number that is not finite or lies beyond the 32-bit float range.
std::optional<double> textToNumber(std::string_view text);

}  // namespace orbiform

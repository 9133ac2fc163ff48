#pragma once

#include <cstddef>

namespace orbiform {

// The longest answer that can hold a number: a front end reads no further into a longer line,
// and an answer given in words is held to it as a typed one is.
inline constexpr std::size_t maxAnswerLength = 4096;

}  // namespace orbiform

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maths/whole_count.h"

namespace orbiform {

// Room that one list-form number may take: a sign position, the 309 digits of the largest
// whole 64-bit float, one trailing space.
inline constexpr std::size_t maxListNumberLength = 1 + 309 + 1;

// List form: "-" below zero else " ", the magnitude, then " ". A whole magnitude is its exact
// decimal digits (no point, no exponent); any other is the shortest text that reads back as
// the same 64-bit value, with a 0 before the point.
std::string formatListNumber(double value);
std::string formatListNumber(const WholeCount& value);
// Plain form: the list form without its trailing space.
std::string formatPlainNumber(double value);
// Field form: the decimal digits right-aligned in width places, blanks in front; a value
// wider than the field is written whole.
std::string formatFieldNumber(const WholeCount& value, std::size_t width);
// Fills each run of '#' in a template with the next value in field form of the run's length.
std::string fillTemplate(std::string_view lineTemplate, const WholeCount* values,
                         std::size_t valueCount);

// The same forms written into a buffer with room for maxListNumberLength characters;
// each returns the end of what it wrote.
char* appendListNumber(char* out, double value);
char* appendListNumber(char* out, Index value);
char* appendListNumber(char* out, const WholeCount& value);
char* appendPlainNumber(char* out, double value);
// The decimal digits of value alone, no sign position or space. Stores up to eight bytes at
// out whatever the value's length: out needs room for max(8, its digits).
char* appendWholeDigits(char* out, std::uint64_t value);

// How many decimal digits value has: 1 for 0.
std::size_t digitCount(std::uint64_t value);

}  // namespace orbiform

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orbiform::testing {

// A typed answer that no prompt takes, with the number that the answer conversion makes of it
// (none: beyond every range we take). The answer, entry and program tests share the table.
struct RejectedAnswer {
  std::string text;
  std::optional<double> number;
};

// Text that holds no number (it converts to 0), numbers that no prompt takes, and bytes a
// terminal never sends.
inline std::vector<RejectedAnswer> rejectedEverywhere() {
  using namespace std::string_literals;
  return {
      {"abc", 0.0},
      {"three", 0.0},
      {"12abc", 0.0},
      {"nan", 0.0},
      {"NaN", 0.0},
      {"inf", 0.0},
      {"-inf", 0.0},
      {"infinity", 0.0},
      {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
      {"1e99999", std::nullopt},
      {"1" + std::string(60, '0'), std::nullopt},
      {"0x10", 0.0},
      {"0x3", 0.0},
      {"3,0", 0.0},
      {"1,5", 0.0},
      {"3 3", 0.0},
      {"3" + std::string(5000, ' '), 0.0},  // longer than any answer
      {std::string(100000, '3'), 0.0},
      {"3\0"s, 0.0},
      {"\0"s, 0.0},
      {"\0"s
       "3",
       0.0},
      {"\xff\xfe", 0.0},
      {"3\xc3", 0.0},         // a cut UTF-8 sequence
      {"\xef\xbc\x93", 0.0},  // a full-width digit three
      {"\xc2\xa0"
       "3",
       0.0},  // a no-break space is not a blank
      {"\x1b[2J3", 0.0},
      {"3\x7f", 0.0},
      {"\v3", 0.0},
      {"3\r\r", 0.0},
      {"   ", 0.0},
      {"\t", 0.0},
      {"+", 0.0},
      {"-", 0.0},
      {"+-3", 0.0},
      {"--3", 0.0},
      {"3e", 0.0},
      {"3e+", 0.0},
      {"e3", 0.0},
      {"3.3.3", 0.0},
      {".", 0.0},
      {"0", 0.0},
      {"-3", -3.0},
      {"1e-400", 0.0},   // too small for a double: zero
      {"1e-50", 1e-50},  // its nearest float is 0
  };
}

}  // namespace orbiform::testing

#include "run/answer_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screen/keyboard.h"

namespace orbiform {
namespace {

using namespace std::string_literals;

struct Conversion {
  std::string text;
  std::optional<double> value;  // no value: beyond every range we take
};

TEST(AnswerNumber, TextToNumber) {
  const Conversion cases[] = {
      {"127", 127.0},
      {"  -1.5\t", -1.5},
      {"+2", 2.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"25e-1", 2.5},
      {"1e-400", 0.0},  // too small for a double: zero, which every check rejects
      {"3.4e38", 3.4e38},
      {"3.5e38", std::nullopt},
      {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
      {"1e99999", std::nullopt},
      {"1" + std::string(400, '0'), std::nullopt},
      // Text that holds no number converts to 0.
      {"abc", 0.0},
      {"nan", 0.0},
      {"inf", 0.0},
      {"infinity", 0.0},
      {"0x10", 0.0},
      {"1,5", 0.0},
      {"1 5", 0.0},
      {"--1", 0.0},
      {"+-1", 0.0},
      {"+", 0.0},
      {".", 0.0},
      {"e5", 0.0},
      {"1e", 0.0},
      {"1e+", 0.0},
      {"1.2.3", 0.0},
      {" ", 0.0},
      {"5\0"s, 0.0},
      {"\0"s
       "5",
       0.0},
      {"5\r", 0.0},
      {"\x1b[2J5", 0.0},
      {"5\x7f", 0.0},
      {"\v5", 0.0},
      {"\xff\xfe", 0.0},
      {"5\xc3", 0.0},         // a cut UTF-8 sequence
      {"\xef\xbc\x95", 0.0},  // a full-width digit five
      {"\xc2\xa0"
       "5",
       0.0},  // a no-break space is not a blank
      {std::string(maxAnswerLength - 1, ' ') + "7", 7.0},
      {std::string(maxAnswerLength, ' ') + "7", 0.0},  // one past the longest answer
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 40)));
    EXPECT_EQ(textToNumber(c.text), c.value);
  }
}

}  // namespace
}  // namespace orbiform

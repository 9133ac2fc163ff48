#include "run/answer_number.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/answer_texts.h"
#include "system/answer_length.h"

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
      {"3.4e38", 3.4e38},
      {"3.5e38", std::nullopt},
      {"1" + std::string(400, '0'), std::nullopt},
      {"0.1", 0.1},
      {"5\r", 0.0},  // a line reader drops the CR of a CR LF; a CR left over is no blank
      {std::string(maxAnswerLength - 1, ' ') + "7", 7.0},
      {std::string(maxAnswerLength, ' ') + "7", 0.0},  // one past the longest answer
  };
  std::vector<Conversion> all(std::begin(cases), std::end(cases));
  for (const testing::RejectedAnswer& rejected : testing::rejectedEverywhere()) {
    all.push_back({rejected.text, rejected.number});
  }
  for (const Conversion& c : all) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 40)));
    EXPECT_EQ(textToNumber(c.text), c.value);
  }
}

}  // namespace
}  // namespace orbiform

/*
 * Tests decimal parsing in three steps: how far a number reaches at the start of a text, whether a
 * complete text converts to the target type, and how a refusal is worded. The scan accepts a
 * prefix while the readers need the whole text to be a number, so "1e," scans to length 1 but "1e"
 * is refused. Most tests are tables of text and verdict; one compares thousands of generated
 * decimals with strtod.
 */
#include "worldfile/decimal_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orbiform {
namespace {

using V = NumberVerdict;

// An exponent counts only when digits follow it, so "1e+" stops after the 1. A point needs a digit
// on at least one side: "5." has length 2, "." has 0.
TEST(DecimalNumber, ScansTheLongestNumberAtTheStart) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"12 ,", 2}, {"+0", 2},   {"-.5x", 3}, {"5.", 2},    {"1e5,", 3}, {"1e,", 1},
      {"1e+", 1},  {"2E-3", 4}, {".", 0},    {"+", 0},     {"e5", 0},   {"inf", 0},
      {"nan", 0},  {"0x10", 1}, {"", 0},     {"1.2.3", 3}, {"--1", 0},  {"1,5", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanDecimal(c.text), c.length) << c.text;
  }
}

// The verdict depends on the target type: 3.4028235e38 still rounds to the largest float, while
// 3.4028236e38 lies past the rounding limit and only fits a double. A zero stays zero under a huge
// exponent.
TEST(DecimalNumber, ReadsFiniteValuesInTheTargetsRangeAndNothingElse) {
  const struct {
    std::string text;
    V asDouble;
    V asFloat;
  } cases[] = {
      {"+0", V::ok, V::ok},
      {"-1.5", V::ok, V::ok},
      {"3.4028235e38", V::ok, V::ok},
      {"3.4028236e38", V::ok, V::tooLarge},
      {"1e39", V::ok, V::tooLarge},
      {"1e-50", V::ok, V::tooSmall},
      {"1e400", V::tooLarge, V::tooLarge},
      {"-1e400", V::tooLarge, V::tooLarge},
      {"1e-400", V::tooSmall, V::tooSmall},
      {"0.00" + std::string(400, '0') + "1", V::tooSmall, V::tooSmall},
      {"1" + std::string(400, '0'), V::tooLarge, V::tooLarge},
      {"1e99999999999999999999999", V::tooLarge, V::tooLarge},
      {"0e99999999999999999999999", V::ok, V::ok},
      {"inf", V::notANumber, V::notANumber},
      {"nan", V::notANumber, V::notANumber},
      {"1e", V::notANumber, V::notANumber},
      {" 1", V::notANumber, V::notANumber},
      {"1 ", V::notANumber, V::notANumber},
      {"", V::notANumber, V::notANumber},
      {"0x1p3", V::notANumber, V::notANumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // No row holds the value 7, so a target that was left alone can be told from one that was
    // written.
    double d = 7;
    float f = 7;
    EXPECT_EQ(readDecimal(c.text, d), c.asDouble);
    EXPECT_EQ(readDecimal(c.text, f), c.asFloat);
    if (c.asDouble != V::ok) {
      EXPECT_EQ(d, 7);  // a refused value never replaces the one held
    }
  }
  double value = 0;
  ASSERT_EQ(readDecimal("+2.5e1", value), V::ok);
  EXPECT_EQ(value, 25.0);
}

TEST(DecimalNumber, ShortDecimalsComeOutAsTheFullConversionGivesThem) {
  // The short path takes up to 15 digits without exponent; the others go the long way.
  std::vector<std::string> texts = {"0.1",
                                    "-0",
                                    "-0.0",
                                    "+7.25",
                                    "123456789012345",
                                    "0.000000000000001",
                                    "-99999.9999999999",
                                    "4.35",
                                    "9007199254740993",
                                    "0.30000000000000004",
                                    "1.5e3"};
  // The fixed nonzero seed repeats the same texts in each run; a zero state would stay zero under
  // these shifts.
  std::uint64_t state = 88172645463325252u;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // The remainder has at most 15 digits, the short path's limit. The point may land at either
    // end: 123 can become ".123" or "123.".
    std::string digits = std::to_string(state % 1000000000000000u);
    const std::size_t point = (state >> 50) % (digits.size() + 1);
    digits.insert(point, ".");
    texts.push_back(((state >> 60) & 1) != 0 ? "-" + digits : digits);
  }
  for (const std::string& text : texts) {
    double value = 0;
    ASSERT_EQ(readDecimal(text, value), V::ok) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    // Comparing bytes tells -0 from 0, which == would not.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
  }
}

// The limit itself is allowed. 2^64, one past the largest 64-bit value, must come out as too large
// and not wrap to 0; a sign is refused even on +1.
TEST(DecimalNumber, AWholeNumberIsDigitsWithinItsLimit) {
  const struct {
    std::string text;
    std::uint64_t limit;
    V verdict;
  } cases[] = {
      {"0", 5, V::ok},
      {"5", 5, V::ok},
      {"6", 5, V::tooLarge},
      {"18446744073709551615", UINT64_MAX, V::ok},
      {"18446744073709551616", UINT64_MAX, V::tooLarge},
      {"3.9", 10, V::notANumber},
      {"1e3", 10000, V::notANumber},
      {"+1", 10, V::notANumber},
      {"-1", 10, V::notANumber},
      {"", 10, V::notANumber},
  };
  for (const auto& c : cases) {
    std::uint64_t value = 0;
    EXPECT_EQ(readWhole(c.text, value, c.limit), c.verdict) << c.text;
  }
}

// The range's name appears only in the too-large message.
TEST(DecimalNumber, AFaultSaysWhatWasFound) {
  EXPECT_EQ(numberFault(V::notANumber, "abc", "a 32-bit float"), "expected a number, found 'abc'");
  EXPECT_EQ(numberFault(V::tooLarge, "1e39", "a 32-bit float"),
            "expected a number within the range of a 32-bit float, found '1e39'");
}

}  // namespace
}  // namespace orbiform

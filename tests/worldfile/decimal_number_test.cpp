/*
 * Checks the reading of numbers from text, largely by holding quick paths to slower references.
 * scanDecimal finds how far a number reaches, readDecimal converts a whole text, and
 * readLeadingDecimal does both in one pass or returns 0 to leave the text to the longer way. The
 * references are std::strtod and fullReading, which scans and then calls std::from_chars. Random
 * texts come from fixed seeds, so a failure repeats.
 */
#include "worldfile/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "worldfile/leading_decimal.h"
#include "worldfile/nearest_double.h"

namespace orbiform {
namespace {

using V = NumberVerdict;

// The length is that of the longest beginning that is a number, 0 if there is none. "1e," gives 1,
// as an exponent without digits doesn't belong to the number; "0x10" gives 1 for its zero; "1.2.3"
// stops at 3, before the second point.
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

// The same text is judged for both targets: 1e-50 is fine as a double and too small for a float.
// 3.4028235e38 still rounds to the largest float, while 3.4028236e38 lies beyond it. The whole
// text has to be the number, so a blank at either end refuses it. A zero stays zero under a huge
// exponent, hence ok.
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
    // No row stands for 7, so a 7 still there shows that nothing was written.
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
  // The seed must not be zero: the shifts and exclusive ors would keep a zero state at zero.
  std::uint64_t state = 88172645463325252u;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // Below 10^15, so at most 15 digits, which keeps these texts within the short path's limit.
    std::string digits = std::to_string(state % 1000000000000000u);
    const std::size_t point = (state >> 50) % (digits.size() + 1);
    digits.insert(point, ".");
    texts.push_back(((state >> 60) & 1) != 0 ? "-" + digits : digits);
  }
  for (const std::string& text : texts) {
    double value = 0;
    ASSERT_EQ(readDecimal(text, value), V::ok) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    // Compares the bytes, since == holds -0 and 0 equal.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
  }
}

// The reading before the one pass, as the reader made it: the scan, then the full conversion.
struct FullReading {
  std::size_t length = 0;
  V verdict = V::notANumber;
  double value = 0;
};
// Returns length 0 with the verdict notANumber if no number starts the text. Otherwise the verdict
// is ok or, for anything the conversion can't hold, tooLarge, even for 1e-400; the test that uses
// it only asks whether it is ok.
FullReading fullReading(std::string_view text) {
  FullReading full;
  full.length = scanDecimal(text);
  if (full.length == 0) {
    return full;
  }
  std::string_view number = text.substr(0, full.length);
  // std::from_chars takes a minus but no plus. front() may be called because the length isn't 0
  // here.
  number.remove_prefix(number.front() == '+' ? 1 : 0);
  const auto result = std::from_chars(number.data(), number.data() + number.size(), full.value);
  full.verdict = result.ec == std::errc{} && std::isfinite(full.value) ? V::ok : V::tooLarge;
  return full;
}

// A small random source for generated texts, the same every run.
class Draws {
 public:
  std::uint64_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  std::string digits(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += static_cast<char>('0' + below(10));
    }
    return text;
  }

 private:
  // Not zero, or next() would give 0 forever. Each new Draws starts here and so repeats the same
  // sequence.
  std::uint64_t m_state = 0x9E3779B97F4A7C15u;
};

// Texts of every shape the grammar allows or nearly allows, with what may follow a number.
std::vector<std::string> generatedTexts() {
  std::vector<std::string> texts = {
      "0", "-0", "+0.000", "0e99999999999999999999999", "1e", "1e+", "2E-3,", ".5", "5.", ".",
      "-.e1", "00000000000000000000000001.5", "0.00000000000000000000000000000000123",
      "1234567890123456789", "12345678901234567890", "9999999999999999999", "18446744073709551615",
      "1e100", "1e101", "1e-100", "1e-101", "9.999999999999999e99", "1.7976931348623157e308",
      "1.7976931348623159e308", "2.2250738585072014e-308", "4.9e-324", "2.4703282292062327e-324",
      "1e-400", "1e400",
      // Halfway between two floats: 2^53 + 1, 2^54 + 2, and the last digit either side.
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000001", "18014398509481986",
      "18014398509481990", "9007199254740995", "0.30000000000000004", "-126.99937328061812 ,",
      "0.0025068589353630863 , 1", "3.582565252400709e-11 ,"};
  // The order of the draws decides every text after them: one draw added or removed below changes
  // the rest of the list.
  Draws draws;
  const char* const signs[] = {"", "-", "+"};
  // Some of these lengthen the number instead of ending it: after "12", "e-7," makes 12e-7 with
  // length 5, while "e" leaves the length at 2.
  const char* const after[] = {"", ",", " ,", "e", "E+", ".", "x", "e-7,", "5"};
  for (int i = 0; i < 200000; ++i) {
    std::string text = signs[draws.below(3)];
    if (draws.below(4) == 0) {
      text += std::string(draws.below(4), '0');
    }
    text += draws.digits(draws.below(12));
    if (draws.below(3) != 0) {
      text += ".";
      if (draws.below(3) == 0) {
        text += std::string(draws.below(25), '0');
      }
      text += draws.digits(draws.below(22));
    }
    if (draws.below(3) == 0) {
      text += draws.below(2) == 0 ? "e" : "E";
      text += signs[draws.below(3)];
      text += draws.digits(draws.below(4));
    }
    text += after[draws.below(std::size(after))];
    texts.push_back(text);
  }
  return texts;
}

// A length of 0 means the pass declines, even where a number is there, and the value must stay as
// it was. Any other answer must agree with the reference in length and in every bit, so the pass
// may give up but not be wrong.
TEST(DecimalNumber, OnePassReadsAsTheScanAndTheFullConversionOrLeavesItToThem) {
  std::size_t taken = 0;
  for (const std::string& text : generatedTexts()) {
    SCOPED_TRACE(text);
    const FullReading full = fullReading(text);
    double value = 7;
    const std::size_t length = readLeadingDecimal(text, value);
    if (length == 0) {
      EXPECT_EQ(value, 7);
      continue;
    }
    ++taken;
    ASSERT_EQ(length, full.length);
    ASSERT_EQ(full.verdict, V::ok);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(full.value));
    // The conversion of a scanned text agrees too.
    double scanned = 0;
    ASSERT_EQ(readScannedDecimal(std::string_view(text).substr(0, length), scanned), V::ok);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(scanned), std::bit_cast<std::uint64_t>(value));
  }
  EXPECT_GT(taken, 100000u);  // the common texts are the one pass's
}

TEST(DecimalNumber, OnePassReadsTheShortestTextOfAnyFloatInItsRange) {
  // The texts a writer makes: 17 digits or fewer, many of them near a halfway point.
  Draws draws;
  for (int i = 0; i < 200000; ++i) {
    // Any 64 bits are some double, so signs and exponents of all sizes turn up. Infinities, NaNs,
    // zeros and magnitudes outside 1e-80 to 1e80 are passed over, which leaves about one in four.
    const double wanted = std::bit_cast<double>(draws.next());
    if (!std::isfinite(wanted) || std::fabs(wanted) < 1e-80 || std::fabs(wanted) > 1e80) {
      continue;
    }
    for (const std::chars_format format : {std::chars_format::general, std::chars_format::fixed}) {
      // Plain notation within these magnitudes takes about a hundred characters at most, so
      // to_chars doesn't run out of room and its error code isn't looked at.
      char text[400];
      const auto result = std::to_chars(text, text + sizeof text, wanted, format);
      const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
      double value = 0;
      const std::size_t length = readLeadingDecimal(written, value);
      // Plain notation spells out the zeros of a large or small number, so the pass may decline
      // it; the general form has to be read.
      if (format == std::chars_format::fixed && length == 0) {
        continue;  // more than 19 digits: the full conversion's
      }
      ASSERT_EQ(length, written.size()) << written;
      // The shortest text to_chars writes reads back as the same double, so wanted is its own
      // reference.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(wanted))
          << written;
    }
  }
}

// The flag told is whether nearestDouble answers for digits times ten to the power. It has to
// answer for 1 at powers 100 and -100, and to decline at 101 and -101 and for zero digits. When it
// declines, the value is left alone.
TEST(DecimalNumber, NearestDoubleLeavesHalfwayPointsAndFarPowersToTheFullConversion) {
  const struct {
    std::uint64_t digits;
    int power;
    bool told;
  } cases[] = {
      {1, 0, true},
      {5, -1, true},
      // Halfway between 2^53 and 2^53 + 2, and between 2^53 + 2 and 2^53 + 4: exact powers
      // tell the even one; a power held short leaves the tie.
      {9007199254740993u, 0, true},
      {9007199254740995u, 0, true},
      {9007199254740994u, 0, true},
      {900719925474099u, 1, true},
      {45035996273704965u, -1, false},  // 2^52 + 0.5
      {UINT64_MAX, 0, true},
      {1, 100, true},
      {1, -100, true},
      {1, 101, false},
      {1, -101, false},
      {0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + "e" + std::to_string(c.power));
    double value = 7;
    ASSERT_EQ(nearestDouble(c.digits, c.power, value), c.told);
    if (c.told) {
      const std::string text = std::to_string(c.digits) + "e" + std::to_string(c.power);
      EXPECT_EQ(value, std::strtod(text.c_str(), nullptr));
    } else {
      EXPECT_EQ(value, 7);
    }
  }
}

// The limit itself is allowed: 5 passes a limit of 5, 6 does not. 18446744073709551616 is one more
// than 64 bits hold and must come out as tooLarge, not wrap to 0. Signs, even a plus, points and
// exponents aren't digits and refuse the text.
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

TEST(DecimalNumber, AFaultSaysWhatWasFound) {
  // The name of the target appears only where the range is the trouble.
  EXPECT_EQ(numberFault(V::notANumber, "abc", "a 32-bit float"), "expected a number, found 'abc'");
  EXPECT_EQ(numberFault(V::tooLarge, "1e39", "a 32-bit float"),
            "expected a number within the range of a 32-bit float, found '1e39'");
}

}  // namespace
}  // namespace orbiform

#include "worldfile/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "worldfile/totals_line.h"

namespace orbiform {
namespace {

// 1e300 as a 64-bit float, every digit of it.
constexpr std::string_view digitsOf1e300 =
    "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371"
    "3750804478640437044438328838781769425232353604305756447921847867069828483872009265758037"
    "3783023379478809005936895323497079994508111903896764088007465274278014249457925878882005"
    "6842838115669472196386865459400540160";

constexpr std::string_view digitsOfDoubleMax =
    "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895"
    "5863276687817154045895351438246423432132688946418276846754670353751698604991057655128207"
    "6245490090389328944075868508455133942304583236903222948165808559332123348274797826204144"
    "723168738177180919299881250404026184124858368";

TEST(NumberText, ListFormOfDoubles) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {0.0, " 0 "},
      {-0.0, " 0 "},  // not below zero: no minus sign
      {30.0, " 30 "},
      {-127.0, "-127 "},
      // Whole values are exact digits, however large; the fast path ends below 2^63.
      {9007199254740994.0, " 9007199254740994 "},          // 2^53 + 2
      {9223372036854774784.0, " 9223372036854774784 "},    // largest below 2^63
      {-9223372036854775808.0, "-9223372036854775808 "},   // 2^63
      {18446744073709551616.0, " 18446744073709551616 "},  // 2^64
      {1e19, " 10000000000000000000 "},
      {static_cast<double>(3.0e38f), " 300000000549775575777803994281145270272 "},
      {1e300, " " + std::string(digitsOf1e300) + " "},
      {-DBL_MAX, "-" + std::string(digitsOfDoubleMax) + " "},
      // Other values: the shortest text that reads back, a 0 before the point, the exponent
      // where it is shorter, as to_chars writes it.
      {0.5, " 0.5 "},
      {-124.22, "-124.22 "},
      {0.1 + 0.2, " 0.30000000000000004 "},
      {0.001, " 0.001 "},  // as long as 1e-03: the fixed form wins the tie
      {0.0001, " 1e-04 "},
      {1.1920928955078125e-09, " 1.1920928955078125e-09 "},
      {-5e-324, "-5e-324 "},
      {4503599627370495.5, " 4503599627370495.5 "},  // the largest value that is not whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatListNumber(c.value), c.text);
    EXPECT_EQ(formatPlainNumber(c.value), c.text.substr(0, c.text.size() - 1));
  }
}

TEST(NumberText, PlainFormDropsOnlyTheTrailingSpace) {
  EXPECT_EQ(formatPlainNumber(0.0), " 0");
  EXPECT_EQ(formatPlainNumber(-64.0), "-64");
  EXPECT_EQ(formatPlainNumber(7.5), " 7.5");
}

TEST(NumberText, LongestListNumberFillsItsRoomExactly) {
  char buffer[maxListNumberLength];
  EXPECT_EQ(appendListNumber(buffer, -DBL_MAX), buffer + maxListNumberLength);
}

TEST(NumberText, ListFormOfWholeNumbers) {
  constexpr Index tenTo19 = 10'000'000'000'000'000'000u;
  struct Case {
    Index value;
    std::string_view text;
  };
  // Values past 64 bits go out in groups of 19 digits: the zeros inside a group must stay.
  const Case cases[] = {
      {0, " 0 "},
      {9, " 9 "},
      {10, " 10 "},
      {421, " 421 "},
      {~std::uint64_t{0}, " 18446744073709551615 "},
      {Index{1} << 64, " 18446744073709551616 "},
      {tenTo19 * 2 + 1, " 20000000000000000001 "},
      {tenTo19 * tenTo19 + 5, " 100000000000000000000000000000000000005 "},
      {~Index{0}, " 340282366920938463463374607431768211455 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[maxListNumberLength];
    EXPECT_EQ(std::string_view(buffer, appendListNumber(buffer, c.value)), c.text);
    EXPECT_EQ(formatListNumber(WholeCount(c.value)), c.text);
  }
}

// Digits go out in groups of eight: every count of digits, and zeros on either side of each
// group boundary, for indices, whole doubles and the bare digits alike.
TEST(NumberText, WholeNumbersOfEveryLength) {
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits) {
    const std::uint64_t candidates[] = {power, power + 1, power * 9 + (power - 1) / 9 * 7,
                                        power == 1 ? 0 : power - 1, power * 3 / 2};
    for (const std::uint64_t value : candidates) {
      const std::string expected = " " + std::to_string(value) + " ";
      SCOPED_TRACE(expected);
      char buffer[maxListNumberLength];
      EXPECT_EQ(std::string_view(buffer, appendListNumber(buffer, Index{value})), expected);
      EXPECT_EQ(std::string_view(buffer, appendWholeDigits(buffer, value)), std::to_string(value));
      if (value < (std::uint64_t{1} << 53)) {
        EXPECT_EQ(formatListNumber(static_cast<double>(value)), expected);
        EXPECT_EQ(formatListNumber(-static_cast<double>(value)),
                  (value == 0 ? " " : "-") + expected.substr(1));
      }
    }
    if (digits < 20) {
      power *= 10;
    }
  }
}

TEST(NumberText, ListFormOfCountsBeyond128Bits) {
  const WholeCount largestFloat = WholeCount::fromWholeFloat(FLT_MAX);
  const WholeCount threeE38 = WholeCount::fromWholeFloat(3.0e38f);
  const WholeCount two128 = WholeCount(~Index{0}) + WholeCount(Index{1});
  struct Case {
    WholeCount value;
    std::string_view text;
  };
  const Case cases[] = {
      {two128, " 340282366920938463463374607431768211456 "},
      {threeE38 * threeE38,
       " 90000000329865345768935580290503064154605758764342277102584795732315926953984 "},
      {largestFloat * largestFloat,
       " 115792075433823913218582740440686722041514719101048865382650882077830519193600 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatListNumber(c.value), c.text);
  }
}

TEST(NumberText, FieldFormRightAlignsAndNeverCuts) {
  struct Case {
    Index value;
    std::size_t width;
    std::string_view text;
  };
  const Case cases[] = {
      {422, 10, "       422"},
      {0, 10, "         0"},
      {0, 1, "0"},
      {1234567890, 10, "1234567890"},
      {12345678901, 10, "12345678901"},  // wider than its field: written whole
      {Index{1} << 64, 3, "18446744073709551616"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFieldNumber(WholeCount(c.value), c.width), c.text);
  }
}

TEST(NumberText, FillTemplateReplacesEachRunInOrder) {
  const WholeCount values[] = {WholeCount(Index{7}), WholeCount(Index{12345}),
                               WholeCount(Index{42}), WholeCount(Index{5})};
  EXPECT_EQ(fillTemplate("#:### a##b ###.", values, 4), "7:12345 a42b   5.");
  EXPECT_EQ(fillTemplate("no fields", values, 0), "no fields");
}

TEST(NumberText, TotalsLineHoldsTwoFieldsOfTen) {
  EXPECT_EQ(formatTotalsLine(WholeCount(Index{422}), WholeCount(Index{450})),
            "    Total vertices saved:        422        Total polygons saved:        450");
  EXPECT_EQ(formatTotalsLine(WholeCount(Index{2}), WholeCount(Index{0})),
            "    Total vertices saved:          2        Total polygons saved:          0");
  // A total wider than its field pushes the rest of the line along.
  EXPECT_EQ(formatTotalsLine(WholeCount(Index{12345678901}), WholeCount(Index{1234567890})),
            "    Total vertices saved: 12345678901        Total polygons saved: 1234567890");
}

// Any finite double: the plain text is the sign position and a magnitude that reads back as
// the same value, digits only when whole, never a comma; the list form adds one space.
TEST(NumberText, EveryTextReadsBackAsTheSameDouble) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns cover every exponent; every fourth value is made whole.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) {
      continue;
    }
    if (i % 4 == 0) {
      value = std::floor(value);
    }
    const std::string plain = formatPlainNumber(value);
    ASSERT_EQ(formatListNumber(value), plain + " ");
    ASSERT_EQ(plain[0], value < 0.0 ? '-' : ' ') << plain;
    ASSERT_EQ(plain.find(','), std::string::npos) << plain;
    double readBack = 0.0;
    const auto [end, error] =
        std::from_chars(plain.data() + 1, plain.data() + plain.size(), readBack);
    ASSERT_EQ(error, std::errc{}) << plain;
    ASSERT_EQ(end, plain.data() + plain.size()) << plain;
    ASSERT_EQ(readBack, std::fabs(value)) << plain;
    const bool digitsOnly = plain.find_first_not_of("0123456789", 1) == std::string::npos;
    ASSERT_EQ(digitsOnly, value == std::floor(value)) << plain;
  }
}

// The plain form as the standard library's own conversion writes it: every digit of a whole
// magnitude, the shortest round-trip text of any other.
std::string standardPlainText(double value) {
  char text[maxListNumberLength];
  text[0] = value < 0.0 ? '-' : ' ';
  const double magnitude = std::fabs(value);
  const auto result =
      magnitude == std::floor(magnitude)
          ? std::to_chars(text + 1, text + sizeof text, magnitude, std::chars_format::fixed, 0)
          : std::to_chars(text + 1, text + sizeof text, magnitude);
  EXPECT_EQ(result.ec, std::errc{});
  return std::string(text, result.ptr);
}

// The shortest digits come from another algorithm than the standard library's; the text
// must still be the same, character for character, for every value.
TEST(NumberText, SameTextAsTheStandardConversion) {
  std::vector<double> values = {
      0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 0.5, 0.25, 1.5, 124.22, 0.1 + 0.2,
      // Where fixed and scientific are as long, and either side of it.
      0.001, 0.0001, 0.00012, 0.0012, 1.2e-5, 123456.7, 1e-5, 9.999999999999999e-5,
      // Exponents of one, two and three digits.
      1e-9, 1e-10, 1e-99, 1e-100, 1.7e-308, 5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
      4.9406564584124654e-324, DBL_MIN, DBL_TRUE_MIN,
      // Seventeen digits, and the largest values that are not whole.
      0.30000000000000004, 1.2345678901234567, 4503599627370495.5, 2251799813685247.75,
      std::nextafter(0x1p52, 0.0), std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0),
      // Whole values either side of 2^53 and 2^63, and far beyond.
      0x1p53, 0x1p53 + 2.0, std::nextafter(0x1p63, 0.0), 0x1p63, 1e22, 1e23, DBL_MAX,
      // The sphere's own kind: sines and cosines times a radius, and their tiny leftovers.
      127.0 * std::sin(1.0), 127.0 * std::cos(6.283185307 / 4.0), 6.123233995736766e-17};
  for (double power = 1e-320; power < 1e300; power *= 10.0) {
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, DBL_MAX));
  }
  std::mt19937_64 random(13);
  for (int i = 0; i < 1'000'000; ++i) {
    // Bit patterns cover every exponent; half are moved to the sizes a sphere writes.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value) || value == 0.0) {
      continue;
    }
    if (i % 2 == 0) {
      value = std::ldexp(value, -std::ilogb(value) + static_cast<int>(random() % 80) - 60);
    }
    values.push_back(value);
  }
  for (const double v : values) {
    ASSERT_EQ(formatPlainNumber(v), standardPlainText(v)) << std::hexfloat << v;
    ASSERT_EQ(formatPlainNumber(-v), standardPlainText(-v)) << std::hexfloat << v;
  }
}

// Values from 1 to 10^7 with at least eight digits after the point are laid out from two
// groups of eight digits: every binade there, and the points, zeros and lengths at its edges.
TEST(NumberText, FractionsFromOneToTenMillionAsTheStandardConversion) {
  std::vector<double> values = {std::nextafter(1.0, 2.0),
                                1.00000001,
                                1.000000001,
                                1.0000000000000002,
                                1.000000000000001,
                                1.23456789,
                                12.3456789,
                                1234567.8,
                                1234567.00000001,
                                1234567.000000001,
                                9999999.5,
                                std::nextafter(1e7, 0.0),
                                std::nextafter(1e7, 2e7),
                                8388607.75,
                                std::nextafter(0x1p23, 0.0),
                                9.999999999999998,
                                99.99999999999999,
                                126.60850138368225,
                                1.5587607476017382};
  for (double power = 1.0; power <= 1e8; power *= 10.0) {
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, DBL_MAX));
  }
  std::mt19937_64 random(29);
  for (int i = 0; i < 1'000'000; ++i) {
    const double unit = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
    double value = std::ldexp(unit, static_cast<int>(random() % 25));
    if (i % 4 == 0) {
      // Few digits, so that some fractions end inside the first group or just past it.
      const double scale = std::pow(10.0, static_cast<double>(random() % 17));
      value = std::round(value * scale) / scale;
    }
    values.push_back(value);
  }
  for (const double v : values) {
    ASSERT_EQ(formatPlainNumber(v), standardPlainText(v)) << std::hexfloat << v;
    ASSERT_EQ(formatListNumber(-v), standardPlainText(-v) + " ") << std::hexfloat << v;
  }
}

}  // namespace
}  // namespace orbiform

#include "worldfile/number_text.h"

// The full table of powers (about 10 KB) rather than the compressed one: a lookup, not a
// few multiplications, for every number.
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbiform {
namespace {

// The largest magnitude text: the 309 digits of the largest whole 64-bit float.
constexpr std::size_t maxMagnitudeLength = maxListNumberLength - 2;
// The most decimal digits a WholeCount can have (2^256 - 1 has 78).
constexpr std::size_t maxWholeCountDigits = 78;

constexpr std::uint64_t tenToThe19 = 10'000'000'000'000'000'000u;

constexpr std::array<std::uint64_t, 20> powersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

std::size_t digitCount(std::uint64_t value) {
  // value | 1 has the same digit count (10^k - 1 is odd) and is never 0.
  const std::uint64_t nonZero = value | 1;
  // bit_width * 1233 / 4096 is floor(log10) of the width's power of two, or one less.
  const auto estimate = static_cast<std::size_t>((std::bit_width(nonZero) * 1233) >> 12);
  return estimate + (nonZero >= powersOfTen[estimate] ? 1 : 0);
}

namespace {

// Writes exactly `count` digits of value (below 10^count) ending at end, zeros in front.
void writeDigitsBackward(char* end, std::uint64_t value, std::size_t count) {
  while (count >= 2) {
    end -= 2;
    std::memcpy(end, digitPairs + (value % 100) * 2, 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) {
    end[-1] = static_cast<char>('0' + value);
  }
}

// The eight decimal digits of value (below 10^8), zeros in front, one digit (0 to 9, not yet
// a character) per byte in memory order: four lanes of two digits, then eight of one.
[[gnu::always_inline]] inline std::uint64_t eightDigitBytes(std::uint32_t value) {
  std::uint64_t lanes = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  // x * 10486 >> 20 is x / 100 for every x below 10^4, and x * 103 >> 10 is x / 10 below 100.
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000'007F'0000'007F;
  lanes = hundreds | ((lanes - hundreds * 100) << 16);
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F'000F'000F'000F;
  return tens | ((lanes - tens * 10) << 8);
}

constexpr std::uint64_t eightZeros = 0x3030'3030'3030'3030;

// Exactly eight digits, zeros in front.
[[gnu::always_inline]] inline char* appendEightDigits(char* out, std::uint32_t value) {
  const std::uint64_t text = eightDigitBytes(value) + eightZeros;
  std::memcpy(out, &text, 8);
  return out + 8;
}

// The digits of value (below 10^8) without leading zeros. Stores eight bytes at out.
[[gnu::always_inline]] inline char* appendShortDigits(char* out, std::uint32_t value) {
  const std::uint64_t digits = eightDigitBytes(value);
  // The first non-zero digit is the lowest set byte; the last digit always counts, for 0.
  const auto leadingZeros = static_cast<unsigned>(std::countr_zero(digits | (1ULL << 56)) >> 3);
  const std::uint64_t text = (digits + eightZeros) >> (leadingZeros * 8);
  std::memcpy(out, &text, 8);
  return out + (8 - leadingZeros);
}

// For every whole magnitude below 1024: its digits and the list form's trailing space in the
// low bytes, in memory order on a little-endian machine, and their length in the top byte.
constexpr std::array<std::uint64_t, 1024> smallWholeTexts = [] {
  std::array<std::uint64_t, 1024> texts{};
  for (std::uint64_t value = 0; value < texts.size(); ++value) {
    std::uint64_t length = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    std::uint64_t entry = std::uint64_t{' '} << (8 * length);
    for (std::uint64_t rest = value, at = length; at-- > 0; rest /= 10) {
      entry |= ('0' + rest % 10) << (8 * at);
    }
    texts[value] = entry | (length + 1) << 56;
  }
  return texts;
}();

constexpr std::uint64_t tenToThe8 = 100'000'000;
constexpr std::uint64_t tenToThe16 = tenToThe8 * tenToThe8;

char* appendDigits(char* out, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (value < tenToThe8) {
      return appendShortDigits(out, static_cast<std::uint32_t>(value));
    }
    if (value < tenToThe16) {
      out = appendShortDigits(out, static_cast<std::uint32_t>(value / tenToThe8));
      return appendEightDigits(out, static_cast<std::uint32_t>(value % tenToThe8));
    }
    out = appendShortDigits(out, static_cast<std::uint32_t>(value / tenToThe16));
    value %= tenToThe16;
    out = appendEightDigits(out, static_cast<std::uint32_t>(value / tenToThe8));
    return appendEightDigits(out, static_cast<std::uint32_t>(value % tenToThe8));
  } else {
    const std::size_t count = digitCount(value);
    writeDigitsBackward(out + count, value, count);
    return out + count;
  }
}

// A 19-digit group of a wider number, zeros in front.
char* appendDigitGroup(char* out, std::uint64_t group) {
  writeDigitsBackward(out + 19, group, 19);
  return out + 19;
}

char* appendDigits(char* out, Index value) {
  if ((value >> 64) == 0) {
    return appendDigits(out, static_cast<std::uint64_t>(value));
  }
  const auto low = static_cast<std::uint64_t>(value % tenToThe19);
  const Index rest = value / tenToThe19;
  if ((rest >> 64) == 0) {
    out = appendDigits(out, static_cast<std::uint64_t>(rest));
  } else {
    // 2^128 is below 10^39: the top group is a single digit.
    out = appendDigits(out, static_cast<std::uint64_t>(rest / tenToThe19));
    out = appendDigitGroup(out, static_cast<std::uint64_t>(rest % tenToThe19));
  }
  return appendDigitGroup(out, low);
}

char* appendDigits(char* out, const WholeCount& value) {
  if (value.fitsInIndex()) {
    return appendDigits(out, value.toIndex());
  }
  std::array<std::uint64_t, (maxWholeCountDigits + 18) / 19> groups{};
  std::size_t groupCount = 0;
  for (WholeCount rest = value; !rest.isZero(); ++groupCount) {
    groups[groupCount] = rest.divideBy(tenToThe19);
  }
  out = appendDigits(out, groups[groupCount - 1]);
  for (std::size_t i = groupCount - 1; i-- > 0;) {
    out = appendDigitGroup(out, groups[i]);
  }
  return out;
}

// Two digits of an exponent below 100, or three.
char* appendExponentDigits(char* out, int exponent) {
  if (exponent >= 100) {
    *out++ = static_cast<char>('0' + exponent / 100);
    exponent %= 100;
  }
  std::memcpy(out, digitPairs + exponent * 2, 2);
  return out + 2;
}

// Exactly `count` digits of value (below 10^count, count at most 16), zeros in front.
// Stores up to eight bytes beyond them.
[[gnu::always_inline]] inline char* appendExactDigits(char* out, std::uint64_t value, int count) {
  assert(count > 0 && count <= 16);
  if constexpr (std::endian::native == std::endian::little) {
    // The first group's eight digits with their first zeros shifted out, then eight more.
    const bool twoGroups = count > 8;
    const int firstCount = twoGroups ? count - 8 : count;
    const auto first = static_cast<std::uint32_t>(twoGroups ? value / tenToThe8 : value);
    const std::uint64_t text = (eightDigitBytes(first) + eightZeros) >> ((8 - firstCount) * 8);
    std::memcpy(out, &text, 8);
    out += firstCount;
    if (twoGroups) {
      out = appendEightDigits(out, static_cast<std::uint32_t>(value % tenToThe8));
    }
    return out;
  } else {
    writeDigitsBackward(out + count, value, static_cast<std::size_t>(count));
    return out + count;
  }
}

constexpr std::uint64_t tenToThe7 = 10'000'000;

// eightDigitBytes of two values at once, each step on the lanes of one vector register.
[[gnu::always_inline]] inline std::array<std::uint64_t, 2> sixteenDigitBytes(std::uint32_t high,
                                                                             std::uint32_t low) {
#if defined(__SSE2__)
  const __m128i values = _mm_set_epi64x(low, high);
  // x * 0xD1B71759 >> 45 is x / 10000 below 2^32; 5243 >> 19 is / 100 below 10^4 and
  // 6554 >> 16 is / 10 below 100.
  const __m128i tenThousands =
      _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B7'1759u))), 45);
  const __m128i belowTenThousand =
      _mm_sub_epi32(values, _mm_mul_epu32(tenThousands, _mm_set1_epi32(10000)));
  const __m128i fours = _mm_or_si128(tenThousands, _mm_slli_epi64(belowTenThousand, 32));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  const __m128i twos = _mm_or_si128(
      hundreds,
      _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
  const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
  const __m128i digits = _mm_or_si128(
      tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)))};
#else
  return {eightDigitBytes(high), eightDigitBytes(low)};
#endif
}

// The digits of significand with a point fractionDigits from their end, where at least eight
// digits follow the point and fewer than eight come before it: the significand's digits in
// two groups of eight (and a leading digit for a seventeenth), the point moved into the first.
[[gnu::always_inline]] inline char* appendPointedDigits(char* out, std::uint64_t significand,
                                                        int fractionDigits) {
  std::uint64_t high = significand / tenToThe8;
  const auto low = static_cast<std::uint32_t>(significand - high * tenToThe8);
  // The first group's digits; above ten at least eight digits, high is never 0.
  int highDigits = 8;
  if (high >= tenToThe8) {
    *out++ = static_cast<char>('0' + high / tenToThe8);
    high %= tenToThe8;
  }
  const auto [highText, lowText] =
      sixteenDigitBytes(static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low));
  std::uint64_t text = highText;
  if (significand < tenToThe16) {
    highDigits -= std::countr_zero(text) >> 3;
  }
  text = (text + eightZeros) >> ((8 - highDigits) * 8);
  // Digits of the first group before the point: 0 to 7.
  const int wholeDigits = highDigits + 8 - fractionDigits;
  assert(wholeDigits >= 0 && wholeDigits < 8);
  std::memcpy(out, &text, 8);
  out[wholeDigits] = '.';
  const std::uint64_t rest = text >> (wholeDigits * 8);
  std::memcpy(out + wholeDigits + 1, &rest, 8);
  const std::uint64_t lowDigits = lowText + eightZeros;
  std::memcpy(out + highDigits + 1, &lowDigits, 8);
  return out + highDigits + 9;
}

// The shortest text that reads back as the same finite, positive, non-whole value, laid out
// as std::to_chars lays out its shortest form: fixed where that is no longer than
// scientific, else scientific ("1e-04", "1.5e+22"). The digits and exponent come from
// Dragonbox, which finds the same shortest digits as the standard library's Ryu, faster.
// Every digit is stored where it ends up: reading back a buffer just written in other
// widths would wait on the stores.
char* appendShortestFraction(char* out, char* last, double magnitude) {
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  const std::uint64_t significand = decimal.significand;
  const int exponent = decimal.exponent;
  if (exponent >= 0) {
    // Whole in its shortest digits: not a value this form is asked for, but to_chars's
    // fixed form then writes every digit of the value, so it is the one to ask.
    const auto result = std::to_chars(out, last, magnitude);
    assert(result.ec == std::errc{});
    return result.ptr;
  }
  if (magnitude >= 1.0) {
    // "124.22": the fixed form, count + 1 characters against at least count + 5. The digits
    // before the point are those of the value itself: around a value that is not whole,
    // everything that reads back as it lies between the same two whole numbers. A conversion
    // and a product instead of a division, which would wait tens of cycles.
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (std::endian::native == std::endian::little && whole < tenToThe7 && exponent <= -8) {
      return appendPointedDigits(out, significand, -exponent);
    }
    const std::uint64_t fraction =
        significand - whole * powersOfTen[static_cast<std::size_t>(-exponent)];
    assert(fraction < powersOfTen[static_cast<std::size_t>(-exponent)]);
    // The whole parts of every day sizes in one group, without a call.
    if (std::endian::native == std::endian::little && whole < tenToThe8) {
      out = appendShortDigits(out, static_cast<std::uint32_t>(whole));
    } else {
      out = appendDigits(out, whole);
    }
    *out++ = '.';
    return appendExactDigits(out, fraction, -exponent);
  }
  const auto count = static_cast<int>(digitCount(significand));
  const int wholeDigits = count + exponent;  // digits before the point, 0 or fewer here
  const int scientificExponent = wholeDigits - 1;
  const int exponentMagnitude = -scientificExponent;
  const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (exponentMagnitude >= 100 ? 3 : 2);
  if (2 - exponent <= scientificLength) {
    // "0.001": never more than three zeros after the point, or the other form is shorter.
    std::memcpy(out, "0.000000", 8);
    return appendDigits(out + 2 - wholeDigits, significand);
  }
  // "1.1920928955078125e-09"
  const std::uint64_t scale = powersOfTen[static_cast<std::size_t>(count - 1)];
  *out++ = static_cast<char>('0' + significand / scale);
  if (count > 1) {
    *out++ = '.';
    out = appendExactDigits(out, significand % scale, count - 1);
  }
  *out++ = 'e';
  *out++ = '-';
  return appendExponentDigits(out, exponentMagnitude);
}

char* appendMagnitude(char* out, double magnitude) {
  char* const last = out + maxMagnitudeLength;
  if (magnitude < 0x1p63) {
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      return appendDigits(out, whole);
    }
    return appendShortestFraction(out, last, magnitude);
  }
  // From 2^63 up every finite value is whole; fixed with no decimals gives its exact digits.
  const auto result = std::to_chars(out, last, magnitude, std::chars_format::fixed, 0);
  assert(result.ec == std::errc{});
  return result.ptr;
}

}  // namespace

char* appendWholeDigits(char* out, std::uint64_t value) {
  return appendDigits(out, value);
}

char* appendPlainNumber(char* out, double value) {
  *out++ = value < 0.0 ? '-' : ' ';
  return appendMagnitude(out, std::fabs(value));
}

char* appendListNumber(char* out, double value) {
  // Whole coordinates of every day sizes go straight to the digits, the smallest to their
  // whole text.
  const double magnitude = std::fabs(value);
  if (std::endian::native == std::endian::little && magnitude < static_cast<double>(tenToThe8)) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      *out = value < 0.0 ? '-' : ' ';
      if (whole < smallWholeTexts.size()) {
        const std::uint64_t entry = smallWholeTexts[whole];
        std::memcpy(out + 1, &entry, 8);
        return out + 1 + (entry >> 56);
      }
      out = appendShortDigits(out + 1, whole);
      *out++ = ' ';
      return out;
    }
    // Not whole, and not zero (zero is whole): straight to the shortest text.
    *out = value < 0.0 ? '-' : ' ';
    out = appendShortestFraction(out + 1, out + 1 + maxMagnitudeLength, magnitude);
    *out++ = ' ';
    return out;
  }
  out = appendPlainNumber(out, value);
  *out++ = ' ';
  return out;
}

char* appendListNumber(char* out, Index value) {
  *out++ = ' ';
  out = appendDigits(out, value);
  *out++ = ' ';
  return out;
}

char* appendListNumber(char* out, const WholeCount& value) {
  *out++ = ' ';
  out = appendDigits(out, value);
  *out++ = ' ';
  return out;
}

std::string formatListNumber(double value) {
  char text[maxListNumberLength];
  return std::string(text, appendListNumber(text, value));
}

std::string formatListNumber(const WholeCount& value) {
  char text[maxListNumberLength];
  return std::string(text, appendListNumber(text, value));
}

std::string formatPlainNumber(double value) {
  char text[maxListNumberLength];
  return std::string(text, appendPlainNumber(text, value));
}

std::string formatFieldNumber(const WholeCount& value, std::size_t width) {
  char digits[maxWholeCountDigits];
  const std::size_t length = static_cast<std::size_t>(appendDigits(digits, value) - digits);
  std::string text(width > length ? width - length : 0, ' ');
  text.append(digits, length);
  return text;
}

std::string fillTemplate(std::string_view lineTemplate, const WholeCount* values,
                         std::size_t valueCount) {
  std::string line;
  line.reserve(lineTemplate.size());
  std::size_t valueIndex = 0;
  for (std::size_t i = 0; i < lineTemplate.size();) {
    if (lineTemplate[i] != '#') {
      line += lineTemplate[i++];
      continue;
    }
    const std::size_t runEnd =
        std::min(lineTemplate.find_first_not_of('#', i), lineTemplate.size());
    assert(valueIndex < valueCount);
    if (valueIndex < valueCount) {
      line += formatFieldNumber(values[valueIndex++], runEnd - i);
    } else {
      line.append(runEnd - i, '#');
    }
    i = runEnd;
  }
  return line;
}

}  // namespace orbiform

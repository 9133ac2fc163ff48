#include "worldfile/nearest_double.h"

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace orbiform {
namespace {

__extension__ typedef unsigned __int128 Product;

constexpr int lowestPower = -100;
constexpr int highestPower = 100;

// A whole number of 256 bits, least significant word first: enough for 5^100 and twice the
// remainder of a division by it, for working the table out at compile time.
struct Wide {
  std::array<std::uint64_t, 4> word{};

  constexpr bool bit(int at) const {
    return at >= 0 && at < 256 && ((word[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 1) != 0;
  }
  constexpr int length() const {
    for (std::size_t i = word.size(); i-- > 0;) {
      if (word[i] != 0) {
        return static_cast<int>(64 * i) + 64 - std::countl_zero(word[i]);
      }
    }
    return 0;
  }
  constexpr void timesFive() {
    Product carry = 0;
    for (std::uint64_t& w : word) {
      carry += static_cast<Product>(w) * 5;
      w = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }
  constexpr void doubleAndAdd(bool one) {
    for (std::size_t i = word.size() - 1; i > 0; --i) {
      word[i] = (word[i] << 1) | (word[i - 1] >> 63);
    }
    word[0] = (word[0] << 1) | (one ? 1 : 0);
  }
  constexpr bool atLeast(const Wide& other) const {
    for (std::size_t i = word.size(); i-- > 0;) {
      if (word[i] != other.word[i]) {
        return word[i] > other.word[i];
      }
    }
    return true;
  }
  constexpr void subtract(const Wide& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const std::uint64_t a = word[i];
      const std::uint64_t b = other.word[i];
      word[i] = a - b - borrow;
      borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
    }
  }
};

// 10^power = (high·2^64 + low + d) · 2^exponent for some d in [0, 1), high's top bit set; d
// is 0 where exact.
struct PowerOfTen {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  int exponent = 0;
  bool exact = false;
};

constexpr PowerOfTen powerOfTen(int power) {
  Wide five;
  five.word[0] = 1;
  for (int i = 0; i < (power < 0 ? -power : power); ++i) {
    five.timesFive();
  }
  const int length = five.length();
  PowerOfTen entry;
  std::array<bool, 128> bits{};
  if (power >= 0) {
    // The top 128 bits of 5^power, the rest cut off.
    for (std::size_t at = 0; at < 128; ++at) {
      bits[at] = five.bit(static_cast<int>(at) + length - 128);
    }
    entry.exponent = power + length - 128;
    entry.exact = length <= 128;
  } else {
    // 2^(127 + length) / 5^-power, cut off, between 2^127 and 2^128: 2^(length - 1) is less
    // than the divisor, so the quotient's bits are those of its last 128 steps.
    Wide remainder;
    remainder.word[static_cast<std::size_t>((length - 1) / 64)] = std::uint64_t{1}
                                                                  << ((length - 1) % 64);
    for (std::size_t at = 128; at-- > 0;) {
      remainder.doubleAndAdd(false);
      if (remainder.atLeast(five)) {
        remainder.subtract(five);
        bits[at] = true;
      }
    }
    entry.exponent = power - 127 - length;
  }
  for (std::size_t at = 0; at < 64; ++at) {
    entry.low |= std::uint64_t{bits[at]} << at;
    entry.high |= std::uint64_t{bits[at + 64]} << at;
  }
  return entry;
}

// Each entry worked out on its own, within a compiler's budget for one constant.
template <int power>
constexpr PowerOfTen powerOfTenEntry = powerOfTen(power);

template <std::size_t... at>
constexpr auto tableOf(std::index_sequence<at...>) {
  return std::array<PowerOfTen, sizeof...(at)>{
      powerOfTenEntry<lowestPower + static_cast<int>(at)>...};
}

constexpr auto powers =
    tableOf(std::make_index_sequence<static_cast<std::size_t>(highestPower - lowestPower + 1)>{});

static_assert(powers[100].high == std::uint64_t{1} << 63 && powers[100].low == 0 &&
              powers[100].exponent == -127);                                             // 1
static_assert(powers[101].high == 0xA000000000000000u && powers[101].exponent == -124);  // 10
static_assert(powers[99].high == 0xCCCCCCCCCCCCCCCCu && powers[99].low == 0xCCCCCCCCCCCCCCCCu &&
              powers[99].exponent == -131);  // 0.1

}  // namespace

bool nearestDouble(std::uint64_t digits, int power, double& magnitude) noexcept {
  if (digits == 0 || power < lowestPower || power > highestPower) {
    return false;
  }
  const PowerOfTen& ten = powers[static_cast<std::size_t>(power - lowestPower)];
  // digits · 10^power = (w · (t + d)) · 2^(exponent - shift), w = digits · 2^shift in
  // [2^63, 2^64): the product w · t, 192 bits, falls short of it by less than 2^64.
  const int shift = std::countl_zero(digits);
  const std::uint64_t w = digits << shift;
  const Product upper = static_cast<Product>(w) * ten.high;
  const Product lower = static_cast<Product>(w) * ten.low;
  const Product middleSum = static_cast<Product>(static_cast<std::uint64_t>(upper)) +
                            static_cast<std::uint64_t>(lower >> 64);
  const auto middle = static_cast<std::uint64_t>(middleSum);
  const auto high =
      static_cast<std::uint64_t>(upper >> 64) + static_cast<std::uint64_t>(middleSum >> 64);
  // The product lies in [2^190, 2^192): the 53 bits of the float are high's top ones.
  const int dropped = 10 + static_cast<int>(high >> 63);
  const std::uint64_t rest = high & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  bool up = rest >= half;
  if (ten.exact) {
    // The product is the value: a tie goes to the even float.
    if (rest == half && middle == 0 && static_cast<std::uint64_t>(lower) == 0) {
      up = ((high >> dropped) & 1) != 0;
    }
  } else if ((rest == half && middle == 0) || (rest == half - 1 && middle == ~std::uint64_t{0})) {
    // Within 2^64 below a halfway point, or on it: the shortfall could cross it.
    return false;
  }
  std::uint64_t mantissa = (high >> dropped) + (up ? 1 : 0);
  int exponent = ten.exponent - shift + 128 + dropped;
  if (mantissa == std::uint64_t{1} << 53) {
    mantissa >>= 1;
    ++exponent;
  }
  const int biased = exponent + 52 + 1023;
  if (biased < 1 || biased > 2046) {
    return false;
  }
  magnitude = std::bit_cast<double>((static_cast<std::uint64_t>(biased) << 52) |
                                    (mantissa & ((std::uint64_t{1} << 52) - 1)));
  return true;
}

}  // namespace orbiform

#include "maths/whole_count.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace orbiform {
namespace {

constexpr std::size_t limbTotal = WholeCount::limbCount;

}  // namespace

WholeCount WholeCount::fromWholeFloat(float value) {
  assert(std::isfinite(value) && value >= 0.0f && value == std::floor(value));
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto biasedExponent = static_cast<int>((bits >> 23) & 0xffu);
  if (biasedExponent == 0) {
    return WholeCount{};  // zero: every subnormal is below 1 and so not whole
  }
  // value = significand * 2^shift, exactly; a whole value that needs a right shift loses only
  // zero bits, and every finite float is below 2^128.
  const Index significand = (bits & 0x7fffffu) | 0x800000u;
  const int shift = biasedExponent - 150;
  return WholeCount{shift >= 0 ? significand << shift : significand >> -shift};
}

WholeCount operator+(const WholeCount& a, const WholeCount& b) {
  WholeCount sum;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < limbTotal; ++i) {
    const Index limbSum = Index{a.m_limbs[i]} + b.m_limbs[i] + carry;
    sum.m_limbs[i] = static_cast<std::uint64_t>(limbSum);
    carry = static_cast<std::uint64_t>(limbSum >> 64);
  }
  assert(carry == 0);
  return sum;
}

WholeCount operator-(const WholeCount& a, const WholeCount& b) {
  assert(a >= b);
  WholeCount difference;
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < limbTotal; ++i) {
    const std::uint64_t subtrahend = b.m_limbs[i] + borrow;
    // A carry out of subtrahend (b's limb all ones plus a borrow) is itself a borrow.
    const bool nextBorrow = subtrahend < borrow || a.m_limbs[i] < subtrahend;
    difference.m_limbs[i] = a.m_limbs[i] - subtrahend;
    borrow = nextBorrow ? 1 : 0;
  }
  return difference;
}

WholeCount operator*(const WholeCount& a, const WholeCount& b) {
  WholeCount product;
  for (std::size_t i = 0; i < limbTotal; ++i) {
    if (a.m_limbs[i] == 0) {
      continue;
    }
    std::uint64_t carry = 0;
    for (std::size_t j = 0; i + j < limbTotal; ++j) {
      const Index partial = Index{a.m_limbs[i]} * b.m_limbs[j] + product.m_limbs[i + j] + carry;
      product.m_limbs[i + j] = static_cast<std::uint64_t>(partial);
      carry = static_cast<std::uint64_t>(partial >> 64);
    }
    assert(carry == 0);
    for (std::size_t j = limbTotal - i; j < limbTotal; ++j) {
      assert(b.m_limbs[j] == 0);
    }
  }
  return product;
}

std::strong_ordering operator<=>(const WholeCount& a, const WholeCount& b) {
  for (std::size_t i = limbTotal; i-- > 0;) {
    if (a.m_limbs[i] != b.m_limbs[i]) {
      return a.m_limbs[i] <=> b.m_limbs[i];
    }
  }
  return std::strong_ordering::equal;
}

std::uint64_t WholeCount::divideBy(std::uint64_t divisor) {
  assert(divisor != 0);
  std::uint64_t remainder = 0;
  for (std::size_t i = limbTotal; i-- > 0;) {
    // remainder < divisor, so each partial quotient fits in one limb.
    const Index dividend = (Index{remainder} << 64) | m_limbs[i];
    m_limbs[i] = static_cast<std::uint64_t>(dividend / divisor);
    remainder = static_cast<std::uint64_t>(dividend % divisor);
  }
  return remainder;
}

Index WholeCount::toIndex() const {
  return (Index{m_limbs[1]} << 64) | m_limbs[0];
}

}  // namespace orbiform

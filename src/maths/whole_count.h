#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace orbiform {

// Vertex indices and running counts: wide enough that no setting a user can type overflows
// them before a pass could ever reach it.
__extension__ typedef unsigned __int128 Index;
__extension__ typedef __int128 SignedIndex;

// a / b and a % b; in 64 bits where both fit, as every count of a mesh that can be written
// does, since the 128-bit division is a library call.
struct IndexDivision {
  Index quotient;
  Index remainder;
};
inline IndexDivision divideIndex(Index a, Index b) {
  if ((a >> 64) == 0 && (b >> 64) == 0) {
    const auto a64 = static_cast<std::uint64_t>(a);
    const auto b64 = static_cast<std::uint64_t>(b);
    return {a64 / b64, a64 % b64};
  }
  return {a / b, a % b};
}

// The nearest double, as static_cast gives it; from 64 bits where it fits, for the same reason.
inline double doubleOf(Index value) {
  return (value >> 64) == 0 ? static_cast<double>(static_cast<std::uint64_t>(value))
                            : static_cast<double>(value);
}

// An exact whole number of up to 256 bits: the counts of the file, which for settings near
// the 32-bit float limit (about 3.4e38 each) exceed every built-in integer.
class WholeCount {
 public:
  static constexpr int limbCount = 4;

  constexpr WholeCount() = default;
  constexpr explicit WholeCount(Index value)
      : m_limbs{static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64), 0, 0} {}
  // value must be whole and not negative.
  static WholeCount fromWholeFloat(float value);

  friend WholeCount operator+(const WholeCount& a, const WholeCount& b);
  // a must not be less than b.
  friend WholeCount operator-(const WholeCount& a, const WholeCount& b);
  // The product must fit in 256 bits, as that of two 32-bit floats does.
  friend WholeCount operator*(const WholeCount& a, const WholeCount& b);
  friend std::strong_ordering operator<=>(const WholeCount& a, const WholeCount& b);
  friend bool operator==(const WholeCount&, const WholeCount&) = default;

  bool isZero() const { return (m_limbs[0] | m_limbs[1] | m_limbs[2] | m_limbs[3]) == 0; }
  // Divides in place and returns the remainder; divisor must not be 0.
  std::uint64_t divideBy(std::uint64_t divisor);
  // The nearest double, or near it: for shares and rates, never for a count that is written.
  double toDouble() const {
    double value = 0.0;
    for (auto limb = m_limbs.rbegin(); limb != m_limbs.rend(); ++limb) {
      value = value * 0x1p64 + static_cast<double>(*limb);
    }
    return value;
  }
  // The low 128 bits, exact when fitsInIndex().
  Index toIndex() const;
  bool fitsInIndex() const { return (m_limbs[2] | m_limbs[3]) == 0; }

  const std::array<std::uint64_t, limbCount>& limbs() const { return m_limbs; }

 private:
  std::array<std::uint64_t, limbCount> m_limbs{};  // least significant first
};

}  // namespace orbiform

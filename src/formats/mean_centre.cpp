/*
 * Averages points without overflow and with little rounding error. add scales each coordinate by
 * the current power of two, raiseScale rescales the sums when a larger value arrives, and centre
 * divides by the count and scales back.
 */
#include "formats/mean_centre.h"

#include <algorithm>
#include <cmath>

namespace orbiform::formats {

// Recovers what the addition rounds off, starting from the larger operand: 1e16 + 1 gives 1e16,
// and the lost 1 goes to carry.
void MeanCentre::Sum::add(double term) {
  const double total = value + term;
  carry += std::abs(value) >= std::abs(term) ? (value - total) + term : (term - total) + value;
  value = total;
}

void MeanCentre::raiseScale(int exponent) {
  if (m_scaled) {
    for (Sum& sum : m_sums) {
      sum.value = std::ldexp(sum.value, m_exponent - exponent);
      sum.carry = std::ldexp(sum.carry, m_exponent - exponent);
    }
  }
  m_scaled = true;
  m_exponent = exponent;
  // Outside this range 2^-exponent is no normal double, so 0 tells add to use ldexp on each value.
  m_factor = exponent >= -1021 && exponent <= 1022 ? std::ldexp(1.0, -exponent) : 0;
}

void MeanCentre::add(double x, double y, double z) {
  ++m_count;
  const double largest = std::max({std::abs(x), std::abs(y), std::abs(z)});
  if (largest > 0) {
    // For 5, ilogb gives 2 and the exponent is 3: 5 is summed as 5/8.
    const int exponent = std::ilogb(largest) + 1;  // largest < 2^exponent
    if (!m_scaled || exponent > m_exponent) {
      raiseScale(exponent);
    }
  }
  const double values[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) {
    const double v = values[axis];
    m_sums[axis].add(m_factor != 0 ? v * m_factor : std::ldexp(v, -m_exponent));
  }
}

Vertex MeanCentre::centre() const {
  if (m_count == 0) {
    return {0, 0, 0};
  }
  const double n = static_cast<double>(m_count);
  double mean[3];
  for (int axis = 0; axis < 3; ++axis) {
    const Sum& sum = m_sums[axis];
    mean[axis] = std::ldexp((sum.value + sum.carry) / n, m_exponent);
  }
  return {mean[0], mean[1], mean[2]};
}

}  // namespace orbiform::formats

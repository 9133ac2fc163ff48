#pragma once

#include <cstdint>

#include "mesh/vertex.h"

namespace orbiform::formats {

// The mean of many points, exact to about the last bit and finite at any finite scale: every
// value is summed as a fraction of a power of two at least as large as any seen so far (so no
// sum can overflow), with the rounding error of each addition carried along.
class MeanCentre {
 public:
  void add(double x, double y, double z);
  std::uint64_t count() const { return m_count; }
  // The origin when no point was added.
  Vertex centre() const;

 private:
  struct Sum {
    double value = 0;
    double carry = 0;
    void add(double term);
  };
  void raiseScale(int exponent);

  Sum m_sums[3];
  int m_exponent = 0;     // every value is summed divided by 2^m_exponent
  double m_factor = 1;    // 2^-m_exponent when that is a normal double, else 0
  bool m_scaled = false;  // whether m_exponent has been set by a value
  std::uint64_t m_count = 0;
};

}  // namespace orbiform::formats

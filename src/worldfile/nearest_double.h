#pragma once

#include <cstdint>

namespace orbiform {

// The 64-bit float nearest digits × 10^power (digits not 0, a tie to the even float), where a
// 128-bit approximation of the power tells it for certain: false where the product lies too
// near a halfway point between two floats (for powers that 128 bits do not hold exactly), the
// power is beyond the table (10^-100 to 10^100) or the value beyond the normal floats; the
// full conversion must then tell.
bool nearestDouble(std::uint64_t digits, int power, double& magnitude) noexcept;

}  // namespace orbiform

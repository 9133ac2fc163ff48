#include "formats/text_numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orbiform::formats {
namespace {

// Values kept in their places are written as appendFloats writes them, however they repeat:
// the same value in another place, a value that differs only in its last bit or its sign's (0
// and -0), a NaN again, the longest texts.
TEST(TextNumbers, KeptFloatTextsAreTheFloatsWrittenAnew) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float after = std::nextafter(0.1f, 1.0f);
  const std::vector<std::array<float, 3>> rows = {
      {0.1f, 0.2f, 0.3f},   {0.1f, 0.2f, 0.3f},
      {0.2f, 0.1f, 0.3f},   {after, 0.1f, 0.3f},
      {0.0f, -0.0f, 0.3f},  {-0.0f, 0.0f, 0.3f},
      {nan, nan, -1.0f},    {nan, 1.0f, -1.0f},
      {tiny, -tiny, 1e38f}, {-1.17549435e-38f, 3.4028235e38f, 1e-45f},
      {0.0f, 0.0f, 0.0f},
  };
  KeptFloatTexts<3> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::array<char, 3 * (maxFloatText + 1)> room{};
    std::array<char, 3 * (maxFloatText + 1)> anew{};
    const std::string keptText(room.data(), kept.append(room.data(), rows[i].data()));
    const std::string anewText(anew.data(), appendFloats(anew.data(), rows[i].data(), 3));
    EXPECT_EQ(keptText, anewText) << "row " << i;
  }
}

}  // namespace
}  // namespace orbiform::formats

#include "run/flat_faces.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "formats/format_table.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

// Counted beside the passes or on the run's thread, the same faces; a count broken off by
// its owner's end neither waits for it to finish nor is left running.
TEST(FacesWithoutArea, TheSameOnEitherThread) {
  const struct {
    float radius;
    int longitude;
    int latitude;
  } cases[] = {{1, 30, 15}, {20, 64, 32}, {127, 30, 15}, {127, 600, 300}};
  for (const auto& c : cases) {
    for (const formats::FormatRow& row : formats::formatTable()) {
      SCOPED_TRACE(::testing::Message()
                   << c.radius << " " << c.longitude << "x" << c.latitude << " " << row.name);
      const SphereSettings settings = testing::sphereSettings(c.radius, c.longitude, c.latitude, 1);
      const std::uint64_t flat = facesWithoutArea(settings, row);
      EXPECT_EQ(flat == 0, c.radius == 127 && c.longitude == 30);
      FacesWithoutAreaCount beside(settings, row, true);
      EXPECT_EQ(beside.result(), flat);
      FacesWithoutAreaCount after(settings, row, false);
      EXPECT_EQ(after.result(), flat);
    }
  }
  const FacesWithoutAreaCount abandoned(testing::sphereSettings(127, 20000, 10000, 1),
                                        formats::rowOf(formats::formatOfUnnamed()), true);
}

}  // namespace
}  // namespace orbiform

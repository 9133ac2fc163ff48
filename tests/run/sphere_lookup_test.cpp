#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "mesh/counts.h"
#include "run/sphere_mesh.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

// A position asked for again, in any order, is the one worked out from its number: rings
// narrower and wider than the positions kept, each vertex asked for by its polygons' turns
// (up and down a ring, across to the next ring, back from the far pole).
TEST(SphereLookup, KeptPositionsAreTheVerticesOwn) {
  const struct {
    int longitude;
    int latitude;
    float type;
  } cases[] = {{30, 15, 2}, {20000, 4, 1}, {16384, 3, 2}, {9000, 5, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.longitude << "x" << c.latitude << " type " << c.type);
    const SphereSettings settings = testing::sphereSettings(127, c.longitude, c.latitude, c.type);
    const SphereLookup asked(settings, Texturing::none);
    // Worked out anew each time.
    const SphereLookup reference(settings, Texturing::none);
    const auto anew = [&reference](std::uint64_t vertex) {
      const Vertex value = reference.valueOf(vertex);
      return std::array<float, 3>{static_cast<float>(value.x), static_cast<float>(value.y),
                                  static_cast<float>(value.z)};
    };
    const auto vertices = static_cast<std::uint64_t>(vertexLineCount(settings));
    const std::uint64_t ring = static_cast<std::uint64_t>(c.longitude);
    for (const std::uint64_t stride : {std::uint64_t{1}, ring, ring - 1, ring + 1}) {
      for (std::uint64_t turn = 0; turn < 3; ++turn) {
        for (std::uint64_t at = turn; at < vertices; at += stride) {
          ASSERT_EQ(asked.position(at), anew(at)) << at;
          const std::uint64_t back = vertices - 1 - at;
          ASSERT_EQ(asked.position(back), anew(back)) << back;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

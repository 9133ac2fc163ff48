#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/texture_grid.h"
#include "run/sphere_mesh.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

// A position asked for again, in any order, or once, in order or not, is the one worked out
// from its number: rings
// narrower and wider than the positions kept, each vertex asked for by its polygons' turns
// (up and down a ring, across to the next ring, back from the far pole), the vertices of a
// texture grid (a pole's copies, a ring's repeat at the seam) and a closed sector's axis points.
TEST(SphereLookup, KeptPositionsAreTheVerticesOwn) {
  ShapeSettings closedSector;
  closedSector.west = -100;
  closedSector.east = 30;
  closedSector.south = -45;
  closedSector.closed = true;
  const struct {
    int longitude;
    int latitude;
    float type;
    Texturing texturing = Texturing::none;
    ShapeSettings shape{};
  } cases[] = {{30, 15, 2},
               {20000, 4, 1},
               {16384, 3, 2},
               {16385, 3, 2},
               {9000, 5, 3},
               {31, 8, 2, Texturing::asVertices},
               {16384, 2, 3, Texturing::asVertices},
               {12, 7, 4, Texturing::none, closedSector}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.longitude << "x" << c.latitude << " type " << c.type
                                      << (c.texturing == Texturing::none ? "" : ", textured"));
    SphereSettings settings = testing::sphereSettings(127, c.longitude, c.latitude, c.type);
    settings.shape = c.shape;
    const SphereLookup asked(settings, c.texturing);
    // Worked out anew each time.
    const SphereLookup reference(settings, c.texturing);
    const auto anew = [&reference](std::uint64_t vertex) {
      const Vertex value = reference.valueOf(vertex);
      return std::array<float, 3>{static_cast<float>(value.x), static_cast<float>(value.y),
                                  static_cast<float>(value.z)};
    };
    const auto vertices =
        c.texturing == Texturing::none
            ? vertexLineCount(settings)
            : static_cast<std::uint64_t>(TextureGrid(settings).count(settings).toIndex());
    const std::uint64_t ring = static_cast<std::uint64_t>(c.longitude);
    for (const std::uint64_t stride : {std::uint64_t{1}, ring, ring - 1, ring + 1}) {
      for (std::uint64_t turn = 0; turn < 3; ++turn) {
        for (std::uint64_t at = turn; at < vertices; at += stride) {
          ASSERT_EQ(asked.position(at), anew(at)) << at;
          ASSERT_EQ(asked.positionOnce(at), anew(at)) << at;
          const std::uint64_t back = vertices - 1 - at;
          ASSERT_EQ(asked.position(back), anew(back)) << back;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

#include "run/flat_faces.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

#include "formats/format_table.h"
#include "mesh/polygon_area.h"
#include "mesh/polygon_faces.h"
#include "mesh/polygon_geometry.h"
#include "run/sphere_mesh.h"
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

// Each face the row holds of each polygon, looked up afresh and judged by hasNoArea itself.
class EachFaceByItself {
 public:
  EachFaceByItself(const SphereSettings& settings, const formats::FormatRow& row)
      : m_lookup(settings, Texturing::none), m_row(row) {}

  void writeCountLine(const WholeCount&) {}
  void writePolygonLine(PolygonKind, std::span<const Index> corners) {
    std::array<Vertex, 4> points{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Vertex value = m_lookup.valueOf(static_cast<std::uint64_t>(corners[i]));
      points[i] = m_row.floatPositions ? widened(floatsOf(value)) : value;
    }
    const std::size_t size = corners.size();
    if (!m_row.facesAsTriangles) {
      flat += hasNoArea(std::span<const Vertex>(points.data(), size)) ? 1U : 0U;
      return;
    }
    // The fan around the last corner, as the file's triangles are.
    for (std::size_t i = 1; i + 1 < size; ++i) {
      const std::array<Vertex, 3> triangle{points[size - 2 - i], points[size - 1 - i],
                                           points[size - 1]};
      flat += hasNoArea(triangle) ? 1U : 0U;
    }
  }

  std::uint64_t flat = 0;

 private:
  SphereLookup m_lookup;
  const formats::FormatRow& m_row;
};

// The count's short ways (bands judged from kept rings by index, whole corners in integers,
// small ones by their diagonals alone) find the faces that judging each one finds: rings of
// two points and of the most kept and one more, radii whose corners pass 2^18 in some rings
// and not others or are past 2^24, and cuts; a band above the equator taken from its mirror
// below it where their rings match, but not the equator's own, nor where a zone, a height's
// centre or scale breaks the symmetry; in rows of triangles and with bands of triangles too.
TEST(FacesWithoutArea, AsEachFaceJudgedByItself) {
  const struct {
    float radius;
    int longitude;
    int latitude;
    ShapeSettings shape;
  } cases[] = {
      {3, 2, 6, {}},
      {3, 3, 5, {}},
      {2, 7, 4, {}},
      {20, 64, 32, {}},
      {262143, 40, 20, {}},
      {262144, 41, 21, {}},
      {300000, 40, 2, {}},
      {1, 8192, 3, {}},
      {1, 8193, 3, {}},
      {3, 31, 16, {.west = -90.0, .east = 45.0, .closed = true}},
      {2, 30, 15, {.south = 0.0, .closed = true}},
      {4, 30, 15, {.scale = {1.0, 1.0, 3e6}}},
      {1e9, 30, 15, {}},
      {5, 24, 12, {.centre = {0.5, -100.25, 7.0}}},
      {3, 30, 30, {}},
      {3, 30, 31, {}},
      {127, 60, 31, {}},
      {7, 40, 20, {.south = -30.0}},
      {7, 40, 21, {.centre = {0.0, 0.0, 0.5}}},
      {9, 40, 20, {.scale = {1.0, 1.0, 0.37}}},
      {6, 40, 20, {.west = -90.0, .east = 45.0}},
  };
  for (const auto& c : cases) {
    for (const bool triangles : {false, true}) {
      SphereSettings settings = testing::sphereSettings(c.radius, c.longitude, c.latitude, 1);
      settings.shape = c.shape;
      settings.triangles = triangles;
      for (const formats::FormatRow& row : formats::formatTable()) {
        SCOPED_TRACE(::testing::Message() << c.radius << " " << c.longitude << "x" << c.latitude
                                          << (triangles ? " triangles " : " ") << row.name);
        EachFaceByItself each(settings, row);
        generatePolygons(settings, each);
        EXPECT_EQ(facesWithoutArea(settings, row), each.flat);
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

#include "mesh/unit_normals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/vertex_rings.h"

namespace orbiform {
namespace {

// Each ring point's normal is of unit length and along the point itself, outwards, whatever
// the output type does to the point's coordinates.
TEST(UnitNormals, UnitLengthAlongThePoint) {
  for (const float lines : {1.0f, 2.0f, 7.0f, 15.0f}) {
    const SphereSettings settings = sphereSettings(127.3f, 11.0f, lines, 2.0f);
    for (double i = -settings.halfBands(); i <= settings.halfBands(); i += 1.0) {
      const RingShape ring = ringShape(i, settings.halfBands(), 127.3f);
      for (double j = 1.0; j <= 11.0; j += 1.0) {
        SCOPED_TRACE(::testing::Message() << "L " << lines << " i " << i << " j " << j);
        const double phi = meridianAngle(j, 11.0);
        const Vertex point = ringPoint(ring, sine(phi), cosine(phi), false);
        const Vertex normal = unitNormal(i, settings.halfBands(), sine(phi), cosine(phi));
        const double length =
            std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        EXPECT_NEAR(length, 1.0, 1e-15);
        const double radius = 127.3f;
        EXPECT_NEAR(normal.x * radius, point.x, 1e-12);
        EXPECT_NEAR(normal.y * radius, point.y, 1e-12);
        EXPECT_NEAR(normal.z * radius, point.z, 1e-12);
      }
    }
  }
  // The poles point along the axis.
  EXPECT_NEAR(unitNormal(7.5, 7.5, 0.0, 1.0).z, 1.0, 1e-15);
  EXPECT_NEAR(unitNormal(-7.5, 7.5, 0.0, 1.0).z, -1.0, 1e-15);
}

}  // namespace
}  // namespace orbiform

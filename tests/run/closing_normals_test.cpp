// A closed shape with normals, as a file of a normal a vertex holds it: the closing faces on
// copies of their vertices, each with the face's flat normal; the surface with the ellipsoid's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "formats/mesh_writer.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/sphere_mesh.h"
#include "support/shape_fixtures.h"

namespace orbiform {
namespace {

// Keeps what a writer is handed.
class KeptMesh final : public formats::MeshWriter {
 public:
  explicit KeptMesh(bool normalsApart) : m_normalsApart(normalsApart) {}
  formats::WriterNeeds needs() const override {
    formats::WriterNeeds needs;
    // The choice of values goes with vertex(), which stores vertex.value and has no use for any
    // other form.
    needs.vertexParts = formats::WriterNeeds::VertexParts::values;
    needs.normalsApart = m_normalsApart;
    return needs;
  }
  void begin(const formats::MeshSummary&, const formats::VertexLookup&) override {}
  void vertex(const formats::MeshVertex& vertex) override {
    // Vertices must arrive as 0, 1, 2 and so on: the size before the push is the index expected
    // next. The test later uses corner numbers directly as places in values.
    EXPECT_EQ(vertex.index, values.size());
    values.push_back(vertex.value);
  }
  // Here each corner uses its vertex's own normal, so the same list goes into both vectors. That
  // keeps polygons and normals in step, entry p of one belonging to entry p of the other.
  void polygon(std::span<const std::uint64_t> corners) override {
    polygons.emplace_back(corners.begin(), corners.end());
    normals.emplace_back(corners.begin(), corners.end());
  }
  void polygonWithNormals(std::span<const std::uint64_t> corners,
                          std::span<const std::uint64_t> normalCorners) override {
    EXPECT_TRUE(m_normalsApart);
    polygons.emplace_back(corners.begin(), corners.end());
    normals.emplace_back(normalCorners.begin(), normalCorners.end());
  }
  void finish(const formats::MeshSummary&) override {}

  std::vector<Vertex> values;
  std::vector<std::vector<std::uint64_t>> polygons;
  std::vector<std::vector<std::uint64_t>> normals;  // each corner's normal

 private:
  bool m_normalsApart;
};

struct Vec {
  double x, y, z;
};
Vec minus(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed: (1,0,0) with (0,1,0) gives (0,0,1). Corners running counter-clockwise seen from
// outside therefore give a vector pointing out.
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec a) {
  return std::sqrt(dot(a, a));
}
Vec vec(const Vertex& v) {
  return {v.x, v.y, v.z};
}
Vec vec(const std::array<float, 3>& v) {
  return {v[0], v[1], v[2]};
}

ShapeSettings shapeOf(double south, double north, double west, double east) {
  return testing::shapeOf(south, north, west, east, true);
}

// PLY and glTF hold a normal a vertex: the closing faces are on copies of their vertices. OBJ
// holds normals apart: its closing faces keep the shared positions and name normals of their
// own, written after the vertices'.
TEST(ClosingNormals, FlatOnTheClosingFacesAlongTheGradientElsewhere) {
  // Unequal scales separate the gradient from the plain direction from the centre: an offset of
  // (2,1,0) has the gradient (0.5,1,0). The centre away from the origin makes its subtraction
  // matter too.
  ShapeSettings ellipsoid = shapeOf(-40, 70, -30, 60);
  ellipsoid.scale = {2.0, 1.0, 0.5};
  ellipsoid.centre = {5.0, -5.0, 50.0};
  const ShapeSettings shapes[] = {
      shapeOf(0, 90, -180, 180),
      shapeOf(-90, -10, -180, 180),
      shapeOf(-30, 45, -180, 180),
      shapeOf(-90, 90, 10, 100),
      shapeOf(-60, 75, 150, -150),
      shapeOf(10, 90, -120, 0),
      ellipsoid,
  };
  for (const ShapeSettings& shape : shapes) {
    for (const bool apart : {false, true}) {
      for (const bool triangles : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << shape.south << "," << shape.north << " " << shape.west << "," << shape.east
                     << " triangles " << triangles << " apart " << apart);
        const ClosingNormals mode = apart ? ClosingNormals::apart : ClosingNormals::copies;
        SphereSettings settings = sphereSettings(20.0f, 7.0f, 5.0f, 2.0f);
        settings.triangles = triangles;
        settings.shape = shape;
        formats::WriterOptions options;
        options.normals = true;
        KeptMesh kept(apart);
        // An assertion that ends the test, because the lookup, the lines and the summary below are
        // all built with this mode.
        ASSERT_EQ(closingNormalsOf(settings, options, kept.needs()), mode);
        const SphereLookup lookup(settings, Texturing::none, mode);
        MeshWriterLines lines(kept, settings, Texturing::none, mode);
        // Adapter between the vertex generator and the line writer. Points in a role other than
        // written are dropped, so they take no index in kept.values.
        struct Points {
          MeshWriterLines& lines;
          void acceptPoint(const Vertex& vertex, SignedIndex, PointRole role) {
            if (role == PointRole::written) {
              lines.writeVertexLine(vertex);
            }
          }
        } points{lines};
        generateVertices(settings, points);
        generatePolygons(settings, lines);
        const formats::MeshSummary summary =
            sphereSummary(settings, false, Texturing::none, {}, mode);
        // The loops below index by these counts, so a mismatch ends the test here.
        ASSERT_EQ(kept.values.size(), summary.vertices);
        ASSERT_EQ(kept.polygons.size(), summary.polygons);

        // The same shape left open has the surface polygons alone. Their count splits
        // kept.polygons: entries below it are surface, the rest closing faces, which relies on the
        // surface being written first.
        SphereSettings open = settings;
        open.shape.closed = false;
        const std::uint64_t surfacePolygons = polygonLineCount(open);
        const auto surface = static_cast<std::uint64_t>(ShapeLayout(settings).surfaceVertices());
        // Normals beyond the vertices': one a closing face, where they are apart.
        const std::uint64_t beyond = lookup.normalsBeyondVertices();
        EXPECT_EQ(beyond == 0, !apart);
        // Normal indices run through the vertices and then on through the extra normals. With 100
        // vertices and 30 extra, 100 to 129 have no position, so only their length is checked.
        for (std::uint64_t v = 0; v < kept.values.size() + beyond; ++v) {
          if (v >= kept.values.size()) {
            EXPECT_NEAR(length(vec(lookup.normal(v))), 1.0, 1e-6) << "normal " << v;
            continue;
          }
          EXPECT_EQ(vec(lookup.position(v)).x, static_cast<float>(kept.values[v].x));
          const Vec normal = vec(lookup.normal(v));
          EXPECT_NEAR(length(normal), 1.0, 1e-6) << "vertex " << v;
          if (v < surface) {
            // Along (x / a^2, y / b^2, z / c^2) from the centre.
            const Vec from =
                minus(vec(kept.values[v]), {shape.centre[0], shape.centre[1], shape.centre[2]});
            const Vec gradient{from.x / (shape.scale[0] * shape.scale[0]),
                               from.y / (shape.scale[1] * shape.scale[1]),
                               from.z / (shape.scale[2] * shape.scale[2])};
            // For a unit normal this quotient is the sine of the angle to the gradient. It is also
            // zero for a normal pointing straight inwards, which the sign of the dot product below
            // rules out.
            EXPECT_NEAR(length(cross(normal, gradient)) / length(gradient), 0.0, 1e-5)
                << "vertex " << v;
            EXPECT_GT(dot(normal, gradient), 0.0) << "vertex " << v;
          }
        }
        // Directed edges of all polygons, corner to next corner, with the last wrapping to the
        // first. They are held as positions because copied vertices differ in index from the
        // surface vertices they coincide with.
        std::vector<std::pair<Vec, Vec>> edges;
        for (std::uint64_t p = 0; p < kept.polygons.size(); ++p) {
          const auto& corners = kept.polygons[p];
          for (std::size_t k = 0; k < corners.size(); ++k) {
            ASSERT_LT(corners[k], kept.values.size());
            edges.emplace_back(vec(kept.values[corners[k]]),
                               vec(kept.values[corners[(k + 1) % corners.size()]]));
          }
          if (p < surfacePolygons) {
            for (const std::uint64_t corner : corners) {
              EXPECT_LT(corner, surface) << "polygon " << p;
            }
            // Surface polygons keep the vertices' normals even when the closing faces have theirs
            // apart.
            EXPECT_EQ(kept.normals[p], corners);
            continue;
          }
          // A closing face: its own copies, one normal for all, out of the face (counter-clockwise
          // seen from outside).
          const Vec face = cross(minus(vec(kept.values[corners[1]]), vec(kept.values[corners[0]])),
                                 minus(vec(kept.values[corners[2]]), vec(kept.values[corners[0]])));
          const std::vector<std::uint64_t>& normalCorners = kept.normals[p];
          const Vec normal = vec(lookup.normal(normalCorners[0]));
          for (std::size_t k = 0; k < corners.size(); ++k) {
            // Copies of their own, or the shared positions with a normal beyond the vertices'.
            if (!apart) {
              EXPECT_GE(corners[k], surface) << "polygon " << p;
            }
            // Must hold both ways: apart, each closing corner names a normal past the vertices;
            // with copies, none does.
            EXPECT_EQ(normalCorners[k] >= kept.values.size(), apart) << "polygon " << p;
            const Vec other = vec(lookup.normal(normalCorners[k]));
            // Compared exactly, since the corners share one flat normal and no rounding difference
            // is expected between them.
            EXPECT_EQ(other.x, normal.x);
            EXPECT_EQ(other.y, normal.y);
            EXPECT_EQ(other.z, normal.z);
          }
          // The cosine of the angle between the winding's direction and the stored normal: 1 when
          // they agree, -1 when the face is wound the wrong way round.
          EXPECT_NEAR(dot(face, normal) / length(face), 1.0, 1e-5) << "polygon " << p;
        }
        // Closed by position: each edge once each way.
        const auto less = [](const std::pair<Vec, Vec>& a, const std::pair<Vec, Vec>& b) {
          // Orders edges by start, then end, coordinate by coordinate. Matching is exact, so a
          // copy has to repeat its original's coordinates without any rounding.
          const auto key = [](const std::pair<Vec, Vec>& e) {
            return std::array<double, 6>{e.first.x,  e.first.y,  e.first.z,
                                         e.second.x, e.second.y, e.second.z};
          };
          return key(a) < key(b);
        };
        std::vector<std::pair<Vec, Vec>> sorted = edges;
        std::sort(sorted.begin(), sorted.end(), less);
        for (const auto& [from, to] : edges) {
          const std::pair<Vec, Vec> back{to, from};
          const auto [low, high] = std::equal_range(sorted.begin(), sorted.end(), back, less);
          // The range holds the edges running the opposite way. None means a gap or a neighbour
          // wound the same way; two or more mean that faces overlap or too many meet there.
          EXPECT_EQ(high - low, 1) << "an edge without its one opposite";
        }
        // Expectations do not stop the test by themselves, so this ends it after the first failing
        // combination instead of repeating similar failures for the remaining ones.
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

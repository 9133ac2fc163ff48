// Zones, sectors, scales, centres and closed cuts, from the passes' own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "mesh/counts.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/shape_layout.h"
#include "mesh/texture_grid.h"
#include "mesh/unit_normals.h"
#include "mesh/vertex_rings.h"
#include "support/recording_mesh.h"

namespace orbiform {
namespace {

struct ShapeCase {
  const char* name;
  int n;
  int lines;
  ShapeSettings shape;
};

ShapeSettings zone(double south, double north) {
  ShapeSettings shape;
  shape.south = south;
  shape.north = north;
  return shape;
}
ShapeSettings sector(double west, double east, ShapeSettings shape = {}) {
  shape.west = west;
  shape.east = east;
  return shape;
}
ShapeSettings placed(ShapeSettings shape, std::array<double, 3> scale,
                     std::array<double, 3> centre) {
  shape.scale = scale;
  shape.centre = centre;
  return shape;
}

// Zones that reach both poles, one or none; sectors narrow, wide, across +-180 and whole; odd
// and even counts; the smallest of each; scaled and centred.
const ShapeCase shapeCases[] = {
    {"whole sphere", 7, 6, {}},
    {"north half", 8, 5, zone(0, 90)},
    {"south half", 5, 4, zone(-90, 0)},
    {"dome of one band", 3, 1, zone(30, 90)},
    {"bowl of one band", 4, 1, zone(-90, -20)},
    {"band between", 6, 3, zone(-30, 45)},
    {"band of one line", 3, 1, zone(-10, 10)},
    {"symmetric zone", 9, 7, zone(-50, 50)},
    {"narrow sector", 3, 4, sector(10, 40)},
    {"wide sector", 11, 5, sector(-170, 160)},
    {"sector across 180", 4, 3, sector(150, -150)},
    {"sector with no polygon", 3, 1, sector(0, 90)},
    {"sector of one band", 3, 2, sector(-90, 90)},
    {"sector of a zone", 5, 4, sector(-45, 100, zone(-20, 70))},
    {"sector of a dome", 6, 3, sector(-120, 0, zone(10, 90))},
    {"sector of a bowl", 3, 2, sector(170, 10, zone(-90, -5))},
    {"ellipsoid", 10, 8, placed({}, {2.0, 0.5, 3.0}, {10.0, -5.0, 7.0})},
    {"centred dome", 7, 4, placed(zone(0, 90), {1.0, 1.0, 1.0}, {-3.0, 0.25, 100.0})},
    {"scaled sector", 6, 5, placed(sector(-30, 60, zone(-60, 80)), {0.5, 4.0, 1.5}, {1, 2, 3})},
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<testing::RecordedPolygon> polygons;
  std::vector<WholeCount> counts;
  SignedIndex finalCount = 0;
};

Mesh meshOf(const SphereSettings& settings) {
  testing::RecordingMeshWriter writer;
  testing::SilentPreview preview;
  Mesh mesh;
  mesh.finalCount = testing::runVertexPass(settings, writer, preview);
  generatePolygons(settings, writer);
  mesh.vertices = writer.vertices;
  mesh.polygons = writer.polygons;
  mesh.counts = writer.counts;
  return mesh;
}

SphereSettings settingsOf(const ShapeCase& c, float type, bool triangles, bool closed) {
  SphereSettings settings =
      sphereSettings(127.0f, static_cast<float>(c.n), static_cast<float>(c.lines), type);
  settings.triangles = triangles;
  settings.shape = c.shape;
  settings.shape.closed = closed;
  return settings;
}

struct Vec {
  double x, y, z;
};
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec vec(const Vertex& v) {
  return {v.x, v.y, v.z};
}

// The expected counts, straight from the shape's description.
struct Expected {
  std::uint64_t vertices;
  std::uint64_t polygons;
};
Expected expectedCounts(const ShapeCase& c, bool triangles, bool closed) {
  const auto n = static_cast<std::uint64_t>(c.n);
  const auto lines = static_cast<std::uint64_t>(c.lines);
  const std::uint64_t p = (c.shape.south == -90 ? 1u : 0u) + (c.shape.north == 90 ? 1u : 0u);
  const bool whole = c.shape.west == -180 && c.shape.east == 180;
  const std::uint64_t m = whole ? n : n + 1;
  Expected expected{p + (lines + 1 - p) * m, 0};
  if (lines == 1 && p == 2) {
    return expected;
  }
  expected.polygons = triangles ? p * n + 2 * n * (lines - p) : n * lines;
  if (closed && !(whole && p == 2)) {
    expected.vertices += 2 - p;
    expected.polygons += (2 - p) * n + (whole ? 0 : 2 * (lines + 1 - p));
  }
  return expected;
}

// The latitude and longitude, in degrees, of a point brought back to the unit sphere.
struct Geographic {
  double latitude;
  double longitude;
};
Geographic geographicOf(const Vertex& vertex, const ShapeSettings& shape, double radius) {
  const double x = (vertex.x - shape.centre[0]) / shape.scale[0] / radius;
  const double y = (vertex.y - shape.centre[1]) / shape.scale[1] / radius;
  const double z = (vertex.z - shape.centre[2]) / shape.scale[2] / radius;
  const double degrees = 180.0 / std::numbers::pi;
  return {std::asin(std::clamp(z, -1.0, 1.0)) * degrees, std::atan2(x, -y) * degrees};
}
bool inSector(double longitude, const ShapeSettings& shape, double slack) {
  if (shape.west > shape.east) {
    return longitude >= shape.west - slack || longitude <= shape.east + slack;
  }
  // +-180 is one meridian.
  return (longitude >= shape.west - slack && longitude <= shape.east + slack) ||
         (shape.west <= -180 + slack && longitude >= 180 - slack) ||
         (shape.east >= 180 - slack && longitude <= -180 + slack);
}

// The signed volume the polygons enclose, clockwise seen from outside: positive for a closed
// outward mesh.
double enclosedVolume(const Mesh& mesh) {
  double volume = 0.0;
  for (const auto& polygon : mesh.polygons) {
    const Vec first = vec(mesh.vertices[static_cast<std::size_t>(polygon.corners[0])]);
    for (std::size_t c = 1; c + 1 < polygon.corners.size(); ++c) {
      const Vec b = vec(mesh.vertices[static_cast<std::size_t>(polygon.corners[c])]);
      const Vec a = vec(mesh.vertices[static_cast<std::size_t>(polygon.corners[c + 1])]);
      volume += dot(first, cross(a, b)) / 6.0;
    }
  }
  return volume;
}

// The volume of the solid the shape stands for: the slice of the ball between the zone's two
// planes and the sector's two half-planes, scaled; and the least share of it that any inscribed
// mesh of these cells keeps.
double solidVolume(const SphereSettings& settings) {
  const ShapeSettings& shape = settings.shape;
  const double radians = std::numbers::pi / 180.0;
  const double radius = static_cast<double>(settings.precision);
  const auto slab = [&](double latitude) {
    const double z = std::sin(latitude * radians);
    return z - z * z * z / 3.0;
  };
  return shape.scale[0] * shape.scale[1] * shape.scale[2] * radius * radius * radius *
         (slab(shape.north) - slab(shape.south)) * shape.sectorWidth() * radians / 2.0;
}
double leastShare(const SphereSettings& settings) {
  const ShapeSettings& shape = settings.shape;
  const double radians = std::numbers::pi / 180.0;
  const double segment = shape.sectorWidth() / settings.longitudeLines * radians;
  const double band = (shape.north - shape.south) / settings.latitudeLines * radians;
  const double c = std::cos(segment / 2.0) * std::cos(band / 2.0);
  return c * c * c;
}

TEST(ShapeMesh, CountsIndicesPlacesAndClosure) {
  for (const ShapeCase& c : shapeCases) {
    for (const float type : {1.0f, 2.0f, 4.0f}) {
      for (const bool triangles : {false, true}) {
        for (const bool closed : {false, true}) {
          SCOPED_TRACE(::testing::Message() << c.name << " type " << type << " triangles "
                                            << triangles << " closed " << closed);
          const SphereSettings settings = settingsOf(c, type, triangles, closed);
          const Mesh mesh = meshOf(settings);
          const Expected expected = expectedCounts(c, triangles, closed);
          ASSERT_EQ(mesh.vertices.size(), expected.vertices);
          ASSERT_EQ(mesh.polygons.size(), expected.polygons);
          EXPECT_EQ(vertexCount(settings), WholeCount(expected.vertices));
          EXPECT_EQ(polygonTotal(settings), WholeCount(expected.polygons));
          EXPECT_EQ(mesh.counts, std::vector<WholeCount>{WholeCount(expected.polygons)});
          EXPECT_TRUE(mesh.finalCount == static_cast<SignedIndex>(expected.vertices));
          EXPECT_EQ(vertexLineCount(settings), expected.vertices);
          EXPECT_EQ(polygonLineCount(settings), expected.polygons);

          // Every point of the surface within its zone and sector (the poles lie on the axis,
          // beside rounding noise, at no longitude in particular).
          const ShapeLayout layout(settings);
          const auto surface = static_cast<std::size_t>(layout.surfaceVertices());
          if (type != 1.0f) {
            for (std::size_t v = 0; v < surface; ++v) {
              const Geographic place = geographicOf(mesh.vertices[v], c.shape, 127.0);
              EXPECT_GE(place.latitude, c.shape.south - 1e-6) << "vertex " << v;
              EXPECT_LE(place.latitude, c.shape.north + 1e-6) << "vertex " << v;
              if (std::fabs(place.latitude) < 90.0 - 1e-6) {
                EXPECT_TRUE(inSector(place.longitude, c.shape, 1e-6))
                    << "vertex " << v << " at " << place.longitude;
              }
            }
          }

          std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
          for (const auto& polygon : mesh.polygons) {
            EXPECT_EQ(polygon.kind,
                      ShapeLayout::kindOf(polygon.corners.size(), polygon.corners[0]));
            for (std::size_t k = 0; k < polygon.corners.size(); ++k) {
              ASSERT_LT(polygon.corners[k], mesh.vertices.size());
              edges.emplace_back(
                  static_cast<std::uint64_t>(polygon.corners[k]),
                  static_cast<std::uint64_t>(polygon.corners[(k + 1) % polygon.corners.size()]));
            }
          }
          std::sort(edges.begin(), edges.end());
          EXPECT_EQ(std::adjacent_find(edges.begin(), edges.end()), edges.end())
              << "a directed edge used twice";
          const bool wholeSphere = c.shape.wholeZone() && c.shape.wholeTurn();
          if (!closed && !wholeSphere) {
            continue;
          }
          for (const auto& [from, to] : edges) {
            EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), std::make_pair(to, from)))
                << "edge " << from << "-" << to << " has no opposite";
          }
          // Closed and wound alike: the volume is positive only if every face looks outward;
          // and it lies within what the cells' chords can cut off the solid.
          if (type != 1.0f && !mesh.polygons.empty()) {
            const double volume = enclosedVolume(mesh);
            const double solid = solidVolume(settings);
            EXPECT_GE(volume, solid * leastShare(settings) * (1 - 1e-9));
            EXPECT_LE(volume, solid * (1 + 1e-9));
          }
          if (HasFailure()) {
            return;
          }
        }
      }
    }
  }
}

// The stretches of lines that the chunks make, put together, are the passes' own lines.
TEST(ShapeMesh, LineRangesAreThePassesLines) {
  struct Lines {
    std::vector<Vertex> vertices;
    std::vector<testing::RecordedPolygon> polygons;
    bool takeVertexLine(const Vertex& vertex) {
      vertices.push_back(vertex);
      return true;
    }
    bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
      polygons.push_back({kind, {corners.begin(), corners.end()}});
      return true;
    }
  };
  for (const ShapeCase& c : shapeCases) {
    for (const bool triangles : {false, true}) {
      for (const bool closed : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << " triangles " << triangles << " closed " << closed);
        const SphereSettings settings = settingsOf(c, 2.0f, triangles, closed);
        const Mesh mesh = meshOf(settings);
        const MeridianAngles angles(settings);
        for (const std::uint64_t stretch : {1u, 2u, 7u}) {
          Lines lines;
          for (std::uint64_t first = 0; first < mesh.vertices.size(); first += stretch) {
            generateVertexLines(settings, angles, first,
                                std::min<std::uint64_t>(first + stretch, mesh.vertices.size()),
                                lines);
          }
          for (std::uint64_t first = 0; first < mesh.polygons.size(); first += stretch) {
            generatePolygonLines(settings, first,
                                 std::min<std::uint64_t>(first + stretch, mesh.polygons.size()),
                                 lines);
          }
          ASSERT_EQ(lines.vertices, mesh.vertices);
          ASSERT_EQ(lines.polygons.size(), mesh.polygons.size());
          for (std::size_t p = 0; p < mesh.polygons.size(); ++p) {
            EXPECT_EQ(lines.polygons[p].kind, mesh.polygons[p].kind) << "polygon " << p;
            EXPECT_EQ(lines.polygons[p].corners, mesh.polygons[p].corners) << "polygon " << p;
          }
        }
      }
    }
  }
}

// With the whole zone and turn given as ranges the arithmetic is the whole sphere's; a zone
// about the equator keeps each ring and its mirror equal in radius and opposite in height,
// bit for bit.
TEST(ShapeMesh, AnglesReduceToTheWholeSpheresAndMirrorExactly) {
  const ShapeSettings whole = sector(-180, 180, zone(-90, 90));
  const ZoneAngles zoneAngles = zoneAnglesOf(whole);
  const SectorAngles sectorAngles = sectorAnglesOf(whole);
  for (const double halfBands : {0.5, 1.0, 7.5, 12.0}) {
    for (double i = -halfBands; i <= halfBands; i += 1.0) {
      EXPECT_EQ(ringAngle(i, halfBands, zoneAngles), (i / (halfBands * 4.0)) * fullTurn);
    }
  }
  for (const double n : {3.0, 30.0, 1000.0}) {
    for (double j = 1.0; j <= n; j += 1.0) {
      EXPECT_EQ(meridianAngle(j, n, sectorAngles), (j * fullTurn) / n);
    }
  }
  for (const ShapeSettings& symmetric : {zone(-50, 50), zone(-1, 1), zone(-89.5, 89.5)}) {
    const ZoneAngles angles = zoneAnglesOf(symmetric);
    for (const double halfBands : {3.5, 4.0}) {
      for (double i = 0.5 * std::fmod(halfBands * 2, 2.0); i <= halfBands; i += 1.0) {
        const RingShape up = ringShape(i, halfBands, 127.0, angles);
        const RingShape down = ringShape(-i, halfBands, 127.0, angles);
        EXPECT_EQ(up.radius, down.radius) << "ring " << i;
        EXPECT_EQ(up.height, -down.height) << "ring " << i;
      }
    }
  }
}

// A pole the zone reaches is one vertex, written once; the running count starts at minus its
// repeats and ends at the vertices written.
TEST(ShapeMesh, RunningCountEndsAtTheVerticesWritten) {
  struct Case {
    ShapeSettings shape;
    int start;
  };
  const Case cases[] = {
      {zone(0, 90), -5},     // the north pole's 5 repeats
      {zone(-30, 30), 0},    // no pole
      {sector(0, 90), -12},  // two poles of 7 points each
      {sector(0, 90, zone(-90, 10)), -6},
  };
  for (const Case& c : cases) {
    SphereSettings settings = sphereSettings(10.0f, 6.0f, 3.0f, 2.0f);
    settings.shape = c.shape;
    testing::RecordingMeshWriter writer;
    testing::RecordingPreview preview;
    const SignedIndex last = testing::runVertexPass(settings, writer, preview);
    EXPECT_TRUE(preview.points.front().runningVertexCount == c.start + 1);
    EXPECT_TRUE(last == static_cast<SignedIndex>(writer.vertices.size()));
    EXPECT_EQ(static_cast<double>(preview.points.size()), passPointCount(settings));
  }
}

// Scaled, the normal is the ellipsoid's gradient made unit: at right angles to the surface.
TEST(ShapeMesh, ScaledNormalsFollowTheGradient) {
  const std::array<double, 3> scale{2.0, 0.5, 3.0};
  for (const double theta : {-1.2, -0.3, 0.0, 0.7, 1.5}) {
    for (const double phi : {0.0, 0.4, 2.0, 4.5}) {
      const Vertex sphere{std::sin(phi) * std::cos(theta), std::cos(phi) * std::cos(theta),
                          std::sin(theta)};
      const Vertex normal = scaledNormal(sphere, scale);
      EXPECT_NEAR(std::hypot(normal.x, normal.y, normal.z), 1.0, 1e-15);
      // Along (x / a^2, y / b^2, z / c^2) for the point (a u, b v, c w).
      const Vec gradient{sphere.x / scale[0], sphere.y / scale[1], sphere.z / scale[2]};
      const Vec along = cross(vec(normal), gradient);
      EXPECT_NEAR(std::hypot(along.x, along.y, along.z), 0.0, 1e-14);
      EXPECT_GT(dot(vec(normal), gradient), 0.0);
    }
  }
  const Vertex same{0.6, 0.0, 0.8};
  EXPECT_EQ(scaledNormal(same, {1.0, 1.0, 1.0}), same);
}

// The texture grid of a shape: each textured corner stands at its position corner; u and v
// are the point's own longitude and latitude, as the map has them.
TEST(ShapeMesh, TextureGridStaysGeographic) {
  for (const ShapeCase& c : shapeCases) {
    if (c.shape.west > c.shape.east || c.shape.placed()) {
      continue;
    }
    for (const bool triangles : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << " triangles " << triangles);
      const SphereSettings settings = settingsOf(c, 2.0f, triangles, false);
      const Mesh mesh = meshOf(settings);
      const TextureGrid grid(settings);
      const auto count = static_cast<std::uint64_t>(grid.count(settings).toIndex());
      for (std::uint64_t t = 0; t < count; ++t) {
        const auto position = static_cast<std::size_t>(grid.positionOf(t));
        ASSERT_LT(position, mesh.vertices.size());
        const std::array<double, 2> uv = grid.pointOf(t);
        ASSERT_TRUE(uv[0] >= 0.0 && uv[0] <= 1.0 && uv[1] >= 0.0 && uv[1] <= 1.0);
        const Geographic place = geographicOf(mesh.vertices[position], c.shape, 127.0);
        EXPECT_NEAR(uv[1], (place.latitude + 90.0) / 180.0, 1e-6) << "textured " << t;
        if (std::fabs(place.latitude) < 90.0 - 1e-6) {
          const double u = (place.longitude + 180.0) / 360.0;
          // The seam's repeat is the same point at u = 1.
          EXPECT_TRUE(std::fabs(uv[0] - u) < 1e-6 || std::fabs(uv[0] - u - 1.0) < 1e-6 ||
                      std::fabs(uv[0] - u + 1.0) < 1e-6)
              << "textured " << t << " u " << uv[0] << " longitude " << place.longitude;
        }
      }
      for (std::uint64_t p = 0; p < mesh.polygons.size(); ++p) {
        std::array<Index, 4> textured{};
        const std::size_t size = grid.corners(p, textured);
        ASSERT_EQ(size, mesh.polygons[p].corners.size());
        double low = 1.0;
        double high = 0.0;
        for (std::size_t k = 0; k < size; ++k) {
          ASSERT_LT(static_cast<std::uint64_t>(textured[k]), count);
          EXPECT_EQ(grid.positionOf(textured[k]), mesh.polygons[p].corners[k]);
          low = std::min(low, grid.pointOf(textured[k])[0]);
          high = std::max(high, grid.pointOf(textured[k])[0]);
        }
        // No polygon smears across the map.
        EXPECT_LE(high - low, c.shape.sectorWidth() / 360.0 / c.n + 1e-12);
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

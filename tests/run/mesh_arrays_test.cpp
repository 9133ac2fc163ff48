/*
 * Checks that filling plain arrays with a mesh gives the same values, bit for bit, as passing the
 * mesh vertex by vertex to a writer on one thread. makeInOrder runs the vertex and polygon passes
 * into a Sequence, which records what it receives. Arrays lays that record out either as the
 * expected values or as equally sized memory full of markers. fillMeshArrays then fills the marked
 * memory and the two are compared, for several shapes, thread counts and stretch lengths. The
 * remaining tests use the same markers to see what a refused or interrupted filling left alone.
 */
#include "run/mesh_arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/sphere_mesh.h"
#include "support/shape_fixtures.h"

namespace orbiform {
namespace {

// The mesh as the passes hand it to a writer of values in order, on one thread.
struct Sequence final : formats::MeshWriter {
  formats::WriterOptions options;
  // Points at the lookup passed to begin(), which is a local of makeInOrder, so it may be followed
  // only while makeInOrder runs. The recorded vertices and polygons are copies and outlast it.
  const formats::VertexLookup* lookup = nullptr;
  std::vector<VertexValues> vertices;
  std::vector<std::vector<std::uint64_t>> polygons;

  explicit Sequence(const formats::WriterOptions& taken) : options(taken) {}
  formats::WriterNeeds needs() const override { return valueNeeds(options); }
  void begin(const formats::MeshSummary&, const formats::VertexLookup& given) override {
    lookup = &given;
  }
  void vertex(const formats::MeshVertex& vertex) override {
    // Vertices must arrive numbered 0, 1, 2 and so on, since a polygon's corner is later read as a
    // place in this vector.
    EXPECT_EQ(vertex.index, vertices.size());
    vertices.push_back(vertexValuesOf(vertex, *lookup, options));
  }
  void polygon(std::span<const std::uint64_t> corners) override {
    polygons.emplace_back(corners.begin(), corners.end());
  }
  void finish(const formats::MeshSummary&) override {}
};

// Stands between the passes and MeshWriterLines: count lines are dropped, polygons go straight
// through, and points are filtered by role.
struct WrittenLines {
  MeshWriterLines& lines;
  void writeCountLine(const WholeCount&) {}
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    lines.writePolygonLine(kind, corners);
  }
  void acceptPoint(const Vertex& vertex, SignedIndex, PointRole role) {
    // The passes also report points in other roles; passing those on would add vertices that the
    // file numbering does not have.
    if (role == PointRole::written) {
      lines.writeVertexLine(vertex);
    }
  }
};

// Texturing and closing normals are worked out once and given to both the lookup and the line
// writer, so the two agree on which vertices are repeated. begin() has to come before the passes,
// because vertex() follows the lookup it stores. The empty summary does no harm, as Sequence
// ignores it.
void makeInOrder(const SphereSettings& settings, Sequence& sequence) {
  const formats::WriterNeeds needs = sequence.needs();
  const Texturing texturing = texturingOf(sequence.options, needs);
  const ClosingNormals closing = closingNormalsOf(settings, sequence.options, needs);
  const SphereLookup lookup(settings, texturing, closing);
  MeshWriterLines meshLines(sequence, settings, texturing, closing);
  WrittenLines lines{meshLines};
  sequence.begin({}, lookup);
  generateVertices(settings, lines);
  generatePolygons(settings, lines);
}

// Arrays of one index width, as the sequence says they are filled; a stray value where none
// was written is a value the filling never leaves.
template <typename IndexType>
struct Arrays {
  static constexpr double unwritten = -12345.5;

  std::vector<double> positions, normals, uv;
  std::vector<IndexType> triangles, quadrilaterals, others;

  // Both forms walk the same sequence, so the marked arrays have exactly the sizes of the expected
  // ones and differ in values alone.
  Arrays(const Sequence& sequence, bool expected) {
    const double fill = expected ? 0.0 : unwritten;
    // No vertex has a negative number, so -7 left in a corner shows that it was not written.
    const auto idle = static_cast<IndexType>(expected ? 0 : -7);
    for (const VertexValues& vertex : sequence.vertices) {
      if (expected) {
        positions.insert(positions.end(), vertex.position.begin(), vertex.position.end());
        normals.insert(normals.end(), vertex.normal.begin(), vertex.normal.end());
        uv.insert(uv.end(), vertex.uv.begin(), vertex.uv.end());
      } else {
        positions.insert(positions.end(), 3, fill);
        normals.insert(normals.end(), 3, fill);
        uv.insert(uv.end(), 2, fill);
      }
    }
    for (const std::vector<std::uint64_t>& polygon : sequence.polygons) {
      // A polygon goes to one of these two by its corner count, and is also cut into triangles
      // below, so the triangles alone cover the whole mesh as well.
      std::vector<IndexType>& apart = polygon.size() == 4 ? quadrilaterals : others;
      for (const std::uint64_t corner : polygon) {
        apart.push_back(expected ? static_cast<IndexType>(corner) : idle);
      }
      // Fans out from the first corner: 4 5 9 8 becomes 4 5 9 and 4 9 8, while a triangle passes
      // through once unchanged.
      for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        for (const std::uint64_t corner : {polygon[0], polygon[i], polygon[i + 1]}) {
          triangles.push_back(expected ? static_cast<IndexType>(corner) : idle);
        }
      }
    }
  }

  // Counts are rows, not values: 12 position values are 4 vertices. The pointers lead into this
  // object's vectors, so it must outlive the result and its vectors must not grow meanwhile.
  // Dividing the others by three relies on every polygon without four corners being a triangle.
  ArraysToFill to(const formats::WriterOptions& options) {
    ArraysToFill arrays;
    arrays.vertices = positions.size() / 3;
    arrays.positions = positions.data();
    // Null stands for values that were not asked for; the vectors themselves are sized in either
    // case.
    arrays.normals = options.normals ? normals.data() : nullptr;
    arrays.uv = options.uv ? uv.data() : nullptr;
    arrays.wideIndices = sizeof(IndexType) == 8;
    arrays.triangles = triangles.size() / 3;
    arrays.triangleCorners = triangles.data();
    arrays.quadrilaterals = quadrilaterals.size() / 4;
    arrays.quadrilateralCorners = quadrilaterals.data();
    arrays.others = others.size() / 3;
    arrays.otherCorners = others.data();
    return arrays;
  }
};

// Bit for bit: a zero's sign counts.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  // The sizes go first so that memcmp stays within both vectors. Comparing with == would take 0.0
  // and -0.0 for equal.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <typename IndexType>
void expectFilledAsInOrder(const SphereSettings& settings, const formats::WriterOptions& options,
                           const Sequence& sequence, const FillPlan& plan,
                           const std::string& what) {
  const Arrays<IndexType> expected(sequence, true);
  Arrays<IndexType> filled(sequence, false);
  fillMeshArrays(settings, options, filled.to(options), plan, {});
  EXPECT_TRUE(sameBits(filled.positions, expected.positions)) << what;
  // Without the option the filling gets no pointer, so the markers are still there and a
  // comparison would fail.
  if (options.normals) {
    EXPECT_TRUE(sameBits(filled.normals, expected.normals)) << what;
  }
  if (options.uv) {
    EXPECT_TRUE(sameBits(filled.uv, expected.uv)) << what;
  }
  EXPECT_EQ(filled.triangles, expected.triangles) << what;
  EXPECT_EQ(filled.quadrilaterals, expected.quadrilaterals) << what;
  EXPECT_EQ(filled.others, expected.others) << what;
}

// The cases below leave out trailing members, which then mean no normals, no texture points and z
// up.
struct Case {
  std::string what;
  SphereSettings settings;
  bool normals = false;
  bool uv = false;
  formats::UpAxis up = formats::UpAxis::z;
};

ShapeSettings shape(double south, double north, double west, double east, bool closed) {
  return testing::shapeOf(south, north, west, east, closed);
}

// Every stretch's edge is a place the passes carry state over: inside a ring, at a pole's
// copies, at the seam's repeat, between caps and bands, before the closing copies. Stretches
// of one line put an edge at every line.
TEST(MeshArrays, FilledInStretchesOnThreadsTheyHoldThePassesValuesInOrder) {
  const ShapeSettings whole{};
  const ShapeSettings north = shape(0, 90, -180, 180, true);
  const ShapeSettings sector = shape(-30, 45, -90, 120, false);
  // West 150 with east -150 is a sector of 60 degrees running across the 180 meridian.
  const ShapeSettings closedSector = shape(-90, 60, 150, -150, true);
  const ShapeSettings placed = [] {
    ShapeSettings out;
    out.scale = {1, 2, 0.5};
    out.centre = {10, -4, 3};
    return out;
  }();
  using formats::UpAxis;
  const std::vector<Case> cases = {
      {"whole numbers", {127, 30, 15, 1, false, whole}},
      {"triangles", {2.5f, 7, 4, 2, true, whole}},
      {"normals and texture points", {9, 5, 3, 3, false, whole}, true, true},
      {"triangles, texture points, y up", {1e6f, 12, 9, 4, true, whole}, false, true, UpAxis::y},
      {"the poles alone", {3, 3, 1, 2, false, whole}},
      {"the caps alone, normals", {3, 4, 2, 3, false, whole}, true},
      {"the north half closed, normals", {5, 16, 8, 3, false, north}, true},
      {"the north half closed, triangles", {5, 16, 8, 1, true, north}},
      {"zone and sector, texture points", {5, 16, 9, 2, true, sector}, false, true},
      {"a closed sector over the seam, normals", {5, 12, 6, 3, false, closedSector}, true},
      {"a closed sector, triangles, y up",
       {5, 12, 6, 2, true, closedSector},
       false,
       false,
       UpAxis::y},
      {"scaled and moved, normals, texture points", {5, 12, 6, 1, false, placed}, true, true},
  };
  const std::vector<FillPlan> plans = {
      {1, FillPlan::defaultLines, FillPlan::defaultLines}, {3, 1, 1}, {4, 7, 5}, {2, 2, 3}};
  for (const Case& tested : cases) {
    formats::WriterOptions options;
    options.normals = tested.normals;
    options.uv = tested.uv;
    options.up = tested.up;
    Sequence sequence(options);
    makeInOrder(tested.settings, sequence);
    // An empty mesh would make the comparisons below pass without testing anything.
    ASSERT_FALSE(sequence.vertices.empty()) << tested.what;
    for (const FillPlan& plan : plans) {
      const std::string what = tested.what + ", " + std::to_string(plan.threads) + " threads, " +
                               std::to_string(plan.vertexLines) + "/" +
                               std::to_string(plan.polygonLines) + " lines a stretch";
      // Both index widths are filled from the one recorded sequence, which makes eight fillings
      // for a case under the four plans.
      expectFilledAsInOrder<std::int32_t>(tested.settings, options, sequence, plan, what);
      expectFilledAsInOrder<std::int64_t>(tested.settings, options, sequence, plan, what);
    }
  }
}

// A caller's memory is never written past: arrays of another mesh's size, or of values the
// mesh has none of, are refused before a row is written.
TEST(MeshArrays, ArraysThatAreNotTheMeshsAreRefusedUntouched) {
  const SphereSettings settings{127, 8, 4, 3, false, {}};
  formats::WriterOptions options;
  Sequence sequence(options);
  makeInOrder(settings, sequence);
  struct Refused {
    std::string what;
    void (*change)(ArraysToFill&);
  };
  // Each entry spoils one thing in arrays that otherwise fit, so the refusal can be put down to
  // that change.
  const std::vector<Refused> refusals = {
      {"a vertex row short", [](ArraysToFill& a) { --a.vertices; }},
      {"a triangle row more", [](ArraysToFill& a) { ++a.triangles; }},
      {"a quadrilateral row short", [](ArraysToFill& a) { --a.quadrilaterals; }},
      {"another polygon row more", [](ArraysToFill& a) { ++a.others; }},
      {"normals not asked for", [](ArraysToFill& a) { a.normals = a.positions; }},
      {"texture points not asked for", [](ArraysToFill& a) { a.uv = a.positions; }},
  };
  for (const Refused& refused : refusals) {
    // Made anew for each refusal, so that a write in one round cannot hide in the next.
    Arrays<std::int32_t> untouched(sequence, false);
    const Arrays<std::int32_t> before(sequence, false);
    ArraysToFill arrays = untouched.to(options);
    refused.change(arrays);
    EXPECT_THROW(fillMeshArrays(settings, options, arrays, {}, {}), std::invalid_argument)
        << refused.what;
    EXPECT_TRUE(sameBits(untouched.positions, before.positions)) << refused.what;
    EXPECT_EQ(untouched.triangles, before.triangles) << refused.what;
  }
  // 32-bit corners number at most 2^31 vertices; nothing of this mesh is made to find out.
  const SphereSettings huge{127, 70000, 40000, 3, true, {}};
  // A single integer stands behind the corner pointer, so the refusal has to come before the first
  // corner is written.
  std::int32_t never = 0;
  ArraysToFill corners;
  // The ull suffix keeps the product in 64 bits: 5,599,860,000 triangles are more than 32 bits can
  // count.
  corners.triangles = 2 * 70000ull * 39998 + 2 * 70000ull;
  corners.triangleCorners = &never;
  EXPECT_THROW(fillMeshArrays(huge, options, corners, {}, {}), std::invalid_argument);
}

// The calling thread's turn that throws ends the filling with its exception, and the rows
// after it stay as they were.
TEST(MeshArrays, ATurnThatThrowsEndsTheFilling) {
  const SphereSettings settings{127, 40, 20, 3, false, {}};
  formats::WriterOptions options;
  Sequence sequence(options);
  makeInOrder(settings, sequence);
  struct Stop {};
  Arrays<std::int32_t> arrays(sequence, false);
  int lines = 0;
  // Throws on its tenth call. With one thread and stretches of one line, as planned below, that
  // call falls after the tenth vertex is written and before the eleventh.
  const FillTurns turns{[&lines] {
                          if (++lines == 10) {
                            throw Stop{};
                          }
                        },
                        {}};
  EXPECT_THROW(fillMeshArrays(settings, options, arrays.to(options), {1, 1, 1}, turns), Stop);
  // Three values a vertex: 3 * 9 is the tenth vertex's first coordinate, the last one filled, and
  // 3 * 10 begins the first vertex left alone.
  EXPECT_NE(arrays.positions[3 * 9], Arrays<std::int32_t>::unwritten);
  EXPECT_EQ(arrays.positions[3 * 10], Arrays<std::int32_t>::unwritten);
  EXPECT_EQ(arrays.positions.back(), Arrays<std::int32_t>::unwritten);
  // Polygons come after the vertices, so the stop leaves even the first triangle corner at its
  // marker.
  EXPECT_EQ(arrays.triangles.front(), -7);
}

}  // namespace
}  // namespace orbiform

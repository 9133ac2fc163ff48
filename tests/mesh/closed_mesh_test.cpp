// Every mesh the program can make, read back from the bytes of its world file.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "support/recording_mesh.h"
#include "support/recording_sinks.h"
#include "system/byte_sink.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {
namespace {

// Writes one sphere in the file's own order: vertex count, vertices, then polygons with their
// count. The sink holds the record by reference, so the record is declared before the writer and
// outlives it; the bytes are taken only after close.
std::string worldFileOf(const SphereSettings& settings) {
  testing::SinkRecord record;
  WorldFileWriter writer(std::make_unique<testing::RecordingSink>(record));
  writer.writeCountLine(vertexCount(settings));
  testing::SilentPreview preview;
  testing::runVertexPass(settings, writer, preview);
  generatePolygons(settings, writer);
  writer.close();
  return record.bytes;
}

// Splits a line such as " 26 , 123 ,-13 ," into its fields, checking the layout on the way.
std::vector<double> fieldsOf(std::string_view line) {
  std::vector<double> fields;
  EXPECT_EQ(line.back(), ',') << line;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t comma = line.find(',', start);
    std::string_view field = line.substr(start, comma - start);
    // A number has a sign place in front, blank or minus, and a blank behind. Both are cut off
    // before parsing, so "-13 " is read as 13 and then negated, and " 26 " gives 26.
    if (field.size() >= 2 && (field.front() == ' ' || field.front() == '-') &&
        field.back() == ' ') {
      const bool negative = field.front() == '-';
      field = field.substr(1, field.size() - 2);
      double value = 0;
      const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
      EXPECT_EQ(result.ptr, field.data() + field.size()) << line;
      fields.push_back(negative ? -value : value);
    } else {
      // The fixed texts of the polygon lines: a corner count, the south pole, the closing 0.
      EXPECT_TRUE(field == "3" || field == "4" || field == "0") << line;
      fields.push_back(field == "3" ? 3 : (field == "4" ? 4 : 0));
    }
    // The line's closing comma brings start to the line's size, which ends the loop without an
    // empty last field.
    start = comma + 1;
  }
  return fields;
}

// Vertices keep the fields of their line as they come; polygons keep the corner indices alone,
// without the leading corner count and the closing 0.
struct ParsedFile {
  std::vector<std::vector<double>> vertices;
  std::vector<std::vector<std::uint64_t>> polygons;
};

// Splits the bytes into lines first, then walks them with one cursor: a count, that many vertices,
// a second count, that many polygons. A file that is too short makes lines.at throw, which fails
// the test rather than reading past the end.
ParsedFile parse(const std::string& bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // EXPECT_NE records a failure but goes on, so the loop has to be left here: npos + 2 wraps
    // round to 1 and the scan would start again near the beginning.
    if (end == std::string::npos) {
      break;
    }
    lines.push_back(std::string_view(bytes).substr(start, end - start));
    start = end + 2;
  }
  ParsedFile file;
  std::size_t at = 0;
  const auto vertexTotal = static_cast<std::size_t>(fieldsOf(lines.at(at++)).at(0));
  for (std::size_t i = 0; i < vertexTotal; ++i) {
    file.vertices.push_back(fieldsOf(lines.at(at++)));
  }
  const auto polygonTotal = static_cast<std::size_t>(fieldsOf(lines.at(at++)).at(0));
  for (std::size_t i = 0; i < polygonTotal; ++i) {
    const std::vector<double> fields = fieldsOf(lines.at(at++));
    std::vector<std::uint64_t> corners;
    // Skips the first and last field: 3, 0, 2, 1, 0 gives the corners 0, 2, 1.
    for (std::size_t f = 1; f + 1 < fields.size(); ++f) {
      corners.push_back(static_cast<std::uint64_t>(fields[f]));
    }
    EXPECT_EQ(static_cast<double>(corners.size()), fields.front());
    EXPECT_EQ(fields.back(), 0.0);
    file.polygons.push_back(corners);
  }
  EXPECT_EQ(at, lines.size()) << "nothing follows the last polygon";
  return file;
}

struct Vec {
  double x, y, z;
};
Vec minus(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Checks counts, index range, optionally winding, and closure for one sphere. A failed ASSERT
// leaves only this function, so callers look at HasFailure to stop their own loops.
void checkMesh(const SphereSettings& settings, bool checkWinding) {
  const ParsedFile file = parse(worldFileOf(settings));
  const auto n = static_cast<std::uint64_t>(settings.longitudeLines);
  const auto lines = static_cast<std::uint64_t>(settings.latitudeLines);
  // Two poles and lines - 1 rings of n vertices. With n = 4 and 3 lines that is 10 vertices and 12
  // polygons: 4 in each cap and 4 in the band. Split into triangles the band counts twice, giving
  // 16. A single line leaves just the poles and no polygon.
  ASSERT_EQ(file.vertices.size(), (lines - 1) * n + 2);
  ASSERT_EQ(file.polygons.size(),
            lines < 2 ? 0 : (settings.triangles ? 2 * n * (lines - 1) : n * lines));
  EXPECT_EQ(WholeCount(file.polygons.size()), polygonTotal(settings));

  std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
  for (const auto& polygon : file.polygons) {
    for (std::size_t c = 0; c < polygon.size(); ++c) {
      ASSERT_LT(polygon[c], file.vertices.size());
      // The modulo adds the edge from the last corner back to the first.
      edges.emplace_back(polygon[c], polygon[(c + 1) % polygon.size()]);
    }
    if (checkWinding) {
      const auto& p = file.vertices[polygon[0]];
      const auto& q = file.vertices[polygon[1]];
      const auto& r = file.vertices[polygon[2]];
      const Vec pv{p[0], p[1], p[2]}, qv{q[0], q[1], q[2]}, rv{r[0], r[1], r[2]};
      const Vec normal = cross(minus(qv, pv), minus(rv, pv));
      // The sum of three corners points outward, as the sphere is centred on the origin. Corners
      // that run clockwise seen from outside have a right-hand normal pointing inward, so the dot
      // product is negative. Only its sign matters, hence no division by 3.
      const Vec centre{pv.x + qv.x + rv.x, pv.y + qv.y + rv.y, pv.z + qv.z + rv.z};
      EXPECT_LT(dot(normal, centre), 0.0) << "polygon " << polygon[0] << "," << polygon[1];
    }
  }
  // Closed: each directed edge once, and its reverse once.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted = edges;
  // Both adjacent_find, which sees only neighbouring duplicates, and binary_search depend on this
  // order.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "edge used twice";
  for (const auto& [from, to] : edges) {
    EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), std::make_pair(to, from)))
        << "edge " << from << "-" << to << " has no opposite";
  }
}

TEST(ClosedMesh, EverySmallSphereIsClosedAndClockwise) {
  for (const float precision : {127.0f, 0.5f, 127.5f, 1e6f}) {
    for (const float type : {1.0f, 2.0f}) {
      for (int n = 3; n <= 40; ++n) {
        for (int lines = 1; lines <= 40; ++lines) {
          SCOPED_TRACE(::testing::Message() << "precision " << precision << " type " << type
                                            << " n " << n << " L " << lines);
          const SphereSettings settings =
              sphereSettings(precision, static_cast<float>(n), static_cast<float>(lines), type);
          // Whole parts can flatten or flip small polygons: winding is checked on full values.
          checkMesh(settings, type != 1.0f);
          // Stops at the first bad sphere; the loops cover 12160 of them, and one fault could
          // otherwise repeat through thousands of messages.
          if (HasFailure()) {
            return;
          }
        }
      }
    }
  }
}

// Split into triangles, the bands still close up with the caps, each triangle clockwise.
TEST(ClosedMesh, EverySmallSphereOfTrianglesIsClosedAndClockwise) {
  for (const float precision : {127.0f, 0.5f}) {
    for (int n = 3; n <= 12; ++n) {
      for (int lines = 1; lines <= 12; ++lines) {
        SCOPED_TRACE(::testing::Message()
                     << "precision " << precision << " n " << n << " L " << lines);
        SphereSettings settings =
            sphereSettings(precision, static_cast<float>(n), static_cast<float>(lines), 2.0f);
        settings.triangles = true;
        checkMesh(settings, true);
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

// Type 2 is the reference and the others must match it byte for byte, here on a sphere of 5 rings
// of 7 vertices, 37 with the poles, and 42 polygons.
TEST(ClosedMesh, OutputTypesTwoToFourWriteTheSameFile) {
  for (const float precision : {127.0f, 0.5f}) {
    const std::string two = worldFileOf({precision, 7, 6, 2});
    EXPECT_EQ(worldFileOf({precision, 7, 6, 3}), two);
    EXPECT_EQ(worldFileOf({precision, 7, 6, 4}), two);
  }
}

}  // namespace
}  // namespace orbiform

#include "wld/check/mesh_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/memory_source.h"
#include "wld/check/check_report.h"

namespace orbiform::wld {
namespace {

using testing::MemorySource;

CheckReport checkObj(const std::string& obj) {
  MemorySource source(obj);
  return checkMesh(source, formats::Format::obj);
}

// A tetrahedron at the corner of the axes, counter-clockwise seen from outside as OBJ has it.
const std::string tetrahedron =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// The mesh's own reads are told first, by their bytes, then the passes over the world file it
// became, numbered after them; no line of the temporary world file is shown as FILE's.
TEST(MeshCheck, TellsTheMeshsReadsAndThenTheChecksPasses) {
  std::string obj;
  for (int i = 0; i < 70000; ++i) {
    obj += "v " + std::to_string(i) + " 0 0\n";
  }
  obj += "f 1 2 3\n";
  MemorySource source(obj);
  std::vector<CheckProgress> told;
  CheckOptions options;
  options.progress = [&](const CheckProgress& at) { told.push_back(at); };
  checkMesh(source, formats::Format::obj, options);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front().pass, 1u);
  std::uint64_t pass = 0;
  for (const CheckProgress& at : told) {
    EXPECT_FALSE(at.lines);
    EXPECT_GE(at.pass, pass);
    EXPECT_LE(at.pass, at.passes);
    EXPECT_GT(at.passes, 3u);
    if (at.pass <= 3) {
      EXPECT_EQ(at.total, obj.size());
    }
    pass = at.pass;
  }
  EXPECT_GT(pass, 3u);
}

// The facing is judged in the format's own turn, and a fault is told by its polygon's number.
TEST(MeshCheck, FacingInTheFormatsTurnAndFaultsByPolygon) {
  const CheckReport sound = checkObj(tetrahedron);
  EXPECT_TRUE(sound.sound()) << formatCheckTable("t.obj", sound);
  EXPECT_EQ(sound.facing, Facing::outwards);
  const std::string table = formatCheckTable("t.obj", sound);
  EXPECT_NE(table.find("  format              OBJ\n"), std::string::npos) << table;
  EXPECT_NE(table.find("outwards (counter-clockwise seen from outside, OBJ's turn)"),
            std::string::npos)
      << table;

  // Every face turned the other way: sound in every other respect, but inwards.
  const CheckReport inside =
      checkObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 4 2\nf 1 3 4\nf 2 4 3\n");
  EXPECT_EQ(inside.facing, Facing::inwards);
  EXPECT_NE(formatCheckTable("t.obj", inside)
                .find("inwards (clockwise seen from outside, against OBJ's turn)"),
            std::string::npos);

  // The third face left out: its three edges are open, the first of them in polygon 1.
  const CheckReport open =
      checkObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 2 3 4\n");
  EXPECT_FALSE(open.sound());
  EXPECT_EQ(open.openEdges.count, 3u);
  const std::string report = formatCheckTable("t.obj", open);
  EXPECT_NE(report.find("open edges          3 (the first is polygon 1)"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("on line"), std::string::npos) << report;
  EXPECT_NE(formatCheckJson("t.obj", open).find("\"firstPolygon\": "), std::string::npos);
}

// A cube of side k, each face a k×k grid of its own vertices, as a tool writes a flat-shaded
// mesh: along the cube's edges the faces' vertices are at bit-identical positions. The vertices
// carry `extra` (the names of PLY properties, 0 for each); `negativeZero` writes the first
// vertex's x as -0, a position of other bits (the corner's two other copies are still one).
std::string gridCube(int k, const std::string& extra, bool negativeZero = false) {
  using Axis = std::array<int, 3>;
  struct Face {
    Axis origin, a, b;  // a × b points out
  };
  const Face faces[] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, k}, {1, 0, 0}, {0, 1, 0}},
                        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, k, 0}, {0, 0, 1}, {1, 0, 0}},
                        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{k, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::string extraHeader;
  std::string extraValues;
  for (std::size_t at = 0; at < extra.size();) {
    const std::size_t end = std::min(extra.find(' ', at), extra.size());
    extraHeader += "property float " + extra.substr(at, end - at) + "\n";
    extraValues += " 0";
    at = end + 1;
  }
  std::string vertices;
  std::string polygons;
  int base = 0;
  for (const Face& f : faces) {
    for (int j = 0; j <= k; ++j) {
      for (int i = 0; i <= k; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
          const int value = f.origin[axis] + f.a[axis] * i + f.b[axis] * j;
          vertices += (axis == 0 ? "" : " ") +
                      (negativeZero && vertices.empty() ? "-0" : std::to_string(value));
        }
        vertices += extraValues + "\n";
      }
    }
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < k; ++i) {
        const int c = base + j * (k + 1) + i;
        polygons += "4 " + std::to_string(c) + " " + std::to_string(c + 1) + " " +
                    std::to_string(c + k + 2) + " " + std::to_string(c + k + 1) + "\n";
      }
    }
    base += (k + 1) * (k + 1);
  }
  return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(base) +
         "\nproperty double x\nproperty double y\nproperty double z\n" + extraHeader +
         "element face " + std::to_string(6 * k * k) +
         "\nproperty list uchar uint vertex_indices\nend_header\n" + vertices + polygons;
}

CheckReport checkPly(const std::string& ply, std::size_t budget = defaultMemoryBudget) {
  MemorySource source(ply);
  CheckOptions options;
  options.memoryBudget = budget;
  return checkMesh(source, formats::Format::ply, options);
}

// Where the vertices carry normals or texture points, those at one position are one for the
// edges, facing and volume, and the report says how many were joined; where they carry
// neither, or the bits differ (-0 is not 0), each vertex stands alone. A budget far too small
// for the mesh sets the positions, the joins and the map aside on disk: the same verdict.
TEST(MeshCheck, VerticesWithAttributesAreJoinedByPosition) {
  const struct {
    const char* name;
    std::string ply;
    std::size_t budget;
    bool sound;
    std::optional<std::uint64_t> joined;
  } cases[] = {
      {"normals", gridCube(1, "nx ny nz"), defaultMemoryBudget, true, 16},
      {"texture points", gridCube(1, "s t"), defaultMemoryBudget, true, 16},
      {"texture points, other names", gridCube(1, "texture_u texture_v"), defaultMemoryBudget, true,
       16},
      {"no attributes", gridCube(1, "quality"), defaultMemoryBudget, false, std::nullopt},
      {"-0 is not 0", gridCube(1, "nx ny nz", true), defaultMemoryBudget, false, 16 - 1},
      {"a large grid", gridCube(40, "u v"), defaultMemoryBudget, true, 12 * 40 + 4},
      {"a large grid set aside", gridCube(40, "u v"), 16384, true, 12 * 40 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = checkPly(c.ply, c.budget);
    const std::string table = formatCheckTable("c.ply", report);
    EXPECT_EQ(report.sound(), c.sound) << table;
    EXPECT_EQ(report.joinedByPosition, c.joined) << table;
    EXPECT_EQ(report.vertices, c.ply.size() > 4000 ? 6u * 41 * 41 : 24u);
    EXPECT_EQ(table.find("  joined") != std::string::npos, c.joined.has_value()) << table;
    if (c.sound) {
      EXPECT_EQ(report.facing, Facing::outwards) << table;
      EXPECT_EQ(report.edges, c.ply.size() > 4000 ? 2u * 6 * 40 * 40 : 12u);
    }
  }
}

}  // namespace
}  // namespace orbiform::wld

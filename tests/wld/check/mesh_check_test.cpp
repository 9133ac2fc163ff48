#include "wld/check/mesh_check.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace orbiform::wld

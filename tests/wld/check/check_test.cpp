#include "wld/check/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/world_file_bytes.h"
#include "wld/check/check_report.h"

namespace orbiform::wld {
namespace {

using testing::cube;
using testing::cubeFaces;
using testing::cubeWith;
using testing::MemorySource;

CheckReport check(const std::string& bytes, std::size_t budget = defaultMemoryBudget) {
  MemorySource source(bytes);
  CheckOptions options;
  options.memoryBudget = budget;
  return checkWorldFile(source, options);
}

// Every field that judges the mesh, as one text, to compare whole reports.
std::string verdict(const CheckReport& r) {
  std::string text = formatCheckJson("f", r);
  // The passes depend on the budget, nothing else does.
  return text.substr(0, text.find("\"passes\""));
}

TEST(Check, SoundMeshesAreSound) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t edges;
  };
  const Case cases[] = {{"tetrahedron", testing::tetrahedron, 6}, {"cube", cube(), 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = check(c.bytes);
    EXPECT_TRUE(report.sound()) << formatCheckTable(c.name, report);
    EXPECT_EQ(report.edges, c.edges);
    EXPECT_EQ(report.facing, Facing::outwards);
    EXPECT_EQ(report.passes, 1u);
    EXPECT_TRUE(report.warnings.empty());
  }
}

TEST(Check, CountsBoundsCentreAndRadius) {
  const CheckReport report = check(cube());
  EXPECT_EQ(report.vertices, 8u);
  EXPECT_EQ(report.polygons, 6u);
  EXPECT_EQ(report.quadrilaterals, 6u);
  EXPECT_EQ(report.boundsMin, (Vertex{0, 0, 0}));
  EXPECT_EQ(report.boundsMax, (Vertex{1, 1, 1}));
  EXPECT_EQ(report.centre, (Vertex{0.5, 0.5, 0.5}));
  EXPECT_DOUBLE_EQ(report.radiusMin, std::sqrt(0.75));
  EXPECT_DOUBLE_EQ(report.radiusMax, std::sqrt(0.75));
}

TEST(Check, OneLineOfLatitudeIsSound) {
  const CheckReport report = check(testing::twoPoles);
  EXPECT_TRUE(report.sound());
  EXPECT_EQ(report.vertices, 2u);
  EXPECT_EQ(report.polygons, 0u);
  EXPECT_EQ(report.facing, Facing::noPolygons);
  EXPECT_DOUBLE_EQ(report.radiusMax, 127);
}

std::vector<std::string> replaced(std::size_t face, const std::string& with) {
  std::vector<std::string> faces = cubeFaces;
  faces[face] = with;
  return faces;
}

TEST(Check, EachFaultIsCountedWithItsFirstLine) {
  // The cube's polygon lines are lines 11 to 16.
  struct Case {
    const char* name;
    std::string bytes;
    FaultTally CheckReport::*fault;
    FaultTally expected;
    Facing facing;
  };
  std::vector<std::string> hole = cubeFaces;
  hole.pop_back();
  std::vector<std::string> doubled = cubeFaces;
  doubled.push_back(cubeFaces[2]);
  std::vector<std::string> inwards;
  for (const char* face :
       {"4, 2 , 3 , 1 , 0 ,0,", "4, 5 , 7 , 6 , 4 ,0,", "4, 1 , 5 , 4 , 0 ,0,",
        "4, 6 , 7 , 3 , 2 ,0,", "4, 4 , 6 , 2 , 0 ,0,", "4, 3 , 7 , 5 , 1 ,0,"}) {
    inwards.push_back(face);
  }
  const Case cases[] = {
      {"one flipped polygon",
       cubeWith(replaced(3, "4, 6 , 7 , 3 , 2 ,0,")),
       &CheckReport::windingConflicts,
       {4, 11},
       Facing::undetermined},
      {"one hole", cubeWith(hole), &CheckReport::openEdges, {4, 11}, Facing::undetermined},
      {"one index out of range",
       cubeWith(replaced(1, "4, 4 , 6 , 8 , 5 ,0,")),
       &CheckReport::indexErrors,
       {1, 12},
       Facing::undetermined},
      {"a repeated corner",
       cubeWith(replaced(5, "4, 1 , 5 , 5 , 3 ,0,")),
       &CheckReport::repeatedCorners,
       {1, 16},
       Facing::undetermined},
      {"a face used twice",
       cubeWith(doubled),
       &CheckReport::overusedEdges,
       {4, 11},
       Facing::undetermined},
      {"inside out", cubeWith(inwards), &CheckReport::indexErrors, {0, 0}, Facing::inwards},
      {"no area",
       cubeWith({cubeFaces[0], "3, 0 , 1 , 1 ,0,", "4, 0 , 1 , 1 , 0 ,0,"}),
       &CheckReport::repeatedCorners,
       {2, 12},
       Facing::undetermined},
      {"collinear corners",
       cubeWith({"3, 0 , 1 , 0 ,0,"}),
       &CheckReport::repeatedCorners,
       {1, 11},
       Facing::undetermined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = check(c.bytes);
    EXPECT_FALSE(report.sound()) << formatCheckTable(c.name, report);
    EXPECT_EQ((report.*c.fault).count, c.expected.count);
    EXPECT_EQ((report.*c.fault).firstLine, c.expected.firstLine);
    EXPECT_EQ(report.facing, c.facing);
  }
}

TEST(Check, ATriangleOfCollinearCornersHasNoArea) {
  const std::string bytes =
      " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 1 , 1 ,\r\n 2 , 2 , 2 ,\r\n 1 ,\r\n3,0, 1 , 2 ,0,\r\n";
  const CheckReport report = check(bytes);
  EXPECT_EQ(report.zeroArea.count, 1u);
  EXPECT_EQ(report.zeroArea.firstLine, 6u);
  EXPECT_EQ(report.openEdges.count, 3u);
}

TEST(Check, AnEdgeUsedFourTimesCountsFour) {
  // Two copies of the tetrahedron's faces: every edge used four times, twice each way. A
  // check that only paired directions off would call it closed.
  std::string doubled = testing::tetrahedron;
  doubled.replace(doubled.find(" 4 ,\r\n3,0,"), 4, " 8 ,");
  const std::string faces = doubled.substr(doubled.find("3,0,"));
  doubled += faces;
  const CheckReport report = check(doubled);
  EXPECT_EQ(report.overusedEdges.count, 6u);
  EXPECT_FALSE(report.sound());
}

TEST(Check, LineFeedAloneIsAWarningOnly) {
  std::string bytes = cube();
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
    bytes.erase(at, 1);
  }
  const CheckReport report = check(bytes);
  EXPECT_TRUE(report.sound());
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_EQ(report.warnings[0], "16 lines end with LF alone, not CR LF (the first is line 1)");
}

TEST(Check, ASmallBudgetTakesMorePassesAndFindsTheSame) {
  std::vector<std::string> files = {
      testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2)),
      testing::worldFileBytes(testing::sphereSettings(127, 40, 40, 1)),
      cubeWith(replaced(3, "4, 6 , 7 , 3 , 2 ,0,")),
  };
  for (const std::string& bytes : files) {
    const CheckReport whole = check(bytes);
    const CheckReport parts = check(bytes, 16384);
    EXPECT_EQ(whole.passes, 1u);
    if (bytes.size() > 10000) {
      EXPECT_GT(parts.passes, 2u);
    }
    EXPECT_EQ(verdict(parts), verdict(whole));
  }
}

TEST(Check, ReadsAgainFromTheStartForEachPass) {
  MemorySource source(testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 1)));
  CheckOptions options;
  options.memoryBudget = 16384;
  const CheckReport report = checkWorldFile(source, options);
  EXPECT_EQ(static_cast<std::uint64_t>(source.rewinds()) + 1, report.passes);
}

TEST(Check, OrbiformsOwnFilesAreSound) {
  for (const float type : {1.0f, 2.0f}) {
    for (int n = 3; n <= 40; ++n) {
      for (int lines = 1; lines <= 40; ++lines) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " n " << n << " L " << lines);
        const CheckReport report =
            check(testing::worldFileBytes(testing::sphereSettings(127, n, lines, type)));
        ASSERT_TRUE(report.sound()) << formatCheckTable("DAZAZOVO.WLD", report);
        ASSERT_TRUE(report.warnings.empty());
        ASSERT_EQ(report.facing, lines == 1 ? Facing::noPolygons : Facing::outwards);
      }
    }
  }
}

}  // namespace
}  // namespace orbiform::wld

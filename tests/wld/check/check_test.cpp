/*
 * These tests hand world files built in memory to checkWorldFile and compare the report's counts,
 * facing, warnings and printed text with values worked out by hand. The check helper builds the
 * source and the options, so that a test need only supply the text and, where it matters, a memory
 * budget. A small budget splits the work into several passes; the budget tests run the same text
 * both ways and compare through verdict, which leaves the passes out. The broken meshes are the
 * cube or the tetrahedron with a line changed, dropped or added, so the expected line numbers
 * follow from the fixture's layout.
 */
#include "wld/check/check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/error_message.h"
#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/world_file_bytes.h"
#include "wld/check/check_report.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {
namespace {

using testing::cube;
using testing::cubeFaces;
using testing::cubeWith;
using testing::MemorySource;

// The source lives only for this call, so the report must stand without it. Tests pass 16384 as
// the budget to force several passes over a larger mesh, and leave it out for the single pass.
CheckReport check(const std::string& bytes, std::size_t budget = defaultMemoryBudget) {
  MemorySource source(bytes, 4096);
  CheckOptions options;
  options.memoryBudget = budget;
  return checkWorldFile(source, options);
}

// Every field that judges the mesh, as one text, to compare whole reports.
std::string verdict(const CheckReport& r) {
  // Both reports get the same name, so a difference in the text can only come from the findings.
  // The cut drops the passes and whatever is printed after them, so a field that should be
  // compared must be printed before that key.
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
  // In a closed mesh two polygons share each edge: four triangles give 4 x 3 / 2 = 6 edges, six
  // quadrilaterals give 6 x 4 / 2 = 12.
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
  // Each corner of the unit cube is 0.5 from the centre on all three axes, so the nearest and the
  // farthest are both at the root of 3 x 0.25.
  EXPECT_DOUBLE_EQ(static_cast<double>(report.radiusMin), std::sqrt(0.75));
  EXPECT_DOUBLE_EQ(static_cast<double>(report.radiusMax), std::sqrt(0.75));
}

TEST(Check, TheCentreIsTheMeanOfTheVertices) {
  // Three of the tetrahedron's corners lie on the box's lower faces: the mean is not the box's
  // middle.
  const CheckReport report = check(testing::tetrahedron);
  // One corner in four has a 1 on each axis, hence 0.25; the middle of the box would be 0.5. The
  // origin is then the nearest corner, 0.25 away on each axis, and the other three are 0.75 away
  // on one axis and 0.25 on two.
  EXPECT_EQ(report.centre, (Vertex{0.25, 0.25, 0.25}));
  EXPECT_DOUBLE_EQ(static_cast<double>(report.radiusMin), std::sqrt(3 * 0.25 * 0.25));
  EXPECT_DOUBLE_EQ(static_cast<double>(report.radiusMax), std::sqrt(0.75 * 0.75 + 2 * 0.25 * 0.25));
}

TEST(Check, OneLineOfLatitudeIsSound) {
  const CheckReport report = check(testing::twoPoles);
  // A mesh without polygons has no edge to leave open and no facing to get wrong, so it counts as
  // sound and has a facing value of its own.
  EXPECT_TRUE(report.sound());
  EXPECT_EQ(report.vertices, 2u);
  EXPECT_EQ(report.polygons, 0u);
  EXPECT_EQ(report.facing, Facing::noPolygons);
  EXPECT_DOUBLE_EQ(static_cast<double>(report.radiusMax), 127);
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
    // A pointer to member lets one loop read a different tally for each case. The facing is
    // compared as well, since a fault can leave it undetermined.
    FaultTally CheckReport::*fault;
    FaultTally expected;
    Facing facing;
  };
  std::vector<std::string> hole = cubeFaces;
  hole.pop_back();
  std::vector<std::string> doubled = cubeFaces;
  doubled.push_back(cubeFaces[2]);
  // The cube's faces with their corners in reverse. As all six are turned, neighbours still agree
  // along their edges, and the facing alone makes the mesh unsound.
  std::vector<std::string> inwards;
  for (const char* face :
       {"4, 2 , 3 , 1 , 0 ,0,", "4, 5 , 7 , 6 , 4 ,0,", "4, 1 , 5 , 4 , 0 ,0,",
        "4, 6 , 7 , 3 , 2 ,0,", "4, 4 , 6 , 2 , 0 ,0,", "4, 3 , 7 , 5 , 1 ,0,"}) {
    inwards.push_back(face);
  }
  // Corners count from zero, so 8 is the first index beyond eight vertices. A polygon is tallied
  // once however often it repeats: "4, 0 , 1 , 1 , 0" has two equal pairs, one of them from the
  // last corner round to the first, and with the triangle before it the count is 2. "3, 0 , 1 , 0"
  // repeats only across that same wrap, and is counted as a repeated corner.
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

TEST(Check, TheTableSaysWhyTheFacingIsUndetermined) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* row;
  };
  std::vector<std::string> hole = cubeFaces;
  hole.pop_back();
  std::vector<std::string> twice = cubeFaces;
  twice.push_back(cubeFaces.front());
  // Several causes can hold at once, and the row gives one. The face that names vertex 9 also
  // keeps the mesh from closing, yet the row must blame the corner, as the open edges only follow
  // from it.
  const Case cases[] = {
      {"one flipped polygon", cubeWith(replaced(3, "4, 6 , 7 , 3 , 2 ,0,")),
       "  facing              undetermined (winding conflicts)\n"},
      {"one hole", cubeWith(hole), "  facing              undetermined (the mesh is not closed)\n"},
      {"a face twice", cubeWith(twice),
       "  facing              undetermined (edges used by more than two polygons)\n"},
      {"a corner beyond the vertices", cubeWith(replaced(3, "4, 6 , 7 , 3 , 9 ,0,")),
       "  facing              undetermined (corners name no vertex)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = check(c.bytes);
    // The row ends in its line feed, so the match fails if anything follows the reason.
    EXPECT_NE(formatCheckTable("f", report).find(c.row), std::string::npos)
        << formatCheckTable("f", report);
    EXPECT_NE(formatCheckJson("f", report).find("\"facing\": \"undetermined\""), std::string::npos);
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
  // The vertex count is also written " 4 ,", so the search takes in the start of the first polygon
  // to land on the polygon count. Only the four characters of the count are replaced.
  doubled.replace(doubled.find(" 4 ,\r\n3,0,"), 4, " 8 ,");
  const std::string faces = doubled.substr(doubled.find("3,0,"));
  doubled += faces;
  const CheckReport report = check(doubled);
  // The tally counts edges, not their uses: the tetrahedron's six edges give 6, though each has
  // four users.
  EXPECT_EQ(report.overusedEdges.count, 6u);
  EXPECT_FALSE(report.sound());
}

TEST(Check, LineFeedAloneIsAWarningOnly) {
  std::string bytes = cube();
  // Erasing the CR moves its LF to the same position, so the next search can go on from there. All
  // 16 lines change: two counts, eight vertices and six polygons, reported in one warning.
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
    // Only the spheres are large enough to have to be split. The flipped cube is there so that a
    // mesh with faults is compared too.
    if (bytes.size() > 10000) {
      EXPECT_GT(parts.passes, 2u);
    }
    EXPECT_EQ(verdict(parts), verdict(whole));
  }
}

TEST(Check, ReadsTheTextOnceWhateverTheBudget) {
  // More lines than the first pass's progress interval.
  MemorySource source(testing::worldFileBytes(testing::sphereSettings(127, 120, 300, 1)));
  CheckOptions options;
  options.memoryBudget = 16384;
  std::vector<CheckProgress> seen;
  options.progress = [&](const CheckProgress& at) { seen.push_back(at); };
  const CheckReport report = checkWorldFile(source, options);
  // The later passes must work without going back to the start of the text, even though there are
  // more than two of them.
  EXPECT_EQ(source.rewinds(), 0);
  EXPECT_GT(report.passes, 2u);
  // An assertion and not an expectation, because seen.back() below needs at least one element.
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_LE(seen[i].pass, seen[i].passes);
    if (i > 0) {
      // Progress is ordered by pass first and by the amount done second: the amount may start
      // again when a new pass begins, but must not fall within one.
      EXPECT_GE(seen[i].pass, seen[i - 1].pass);
      if (seen[i].pass == seen[i - 1].pass) {
        EXPECT_GE(seen[i].done, seen[i - 1].done);
      }
    }
  }
  EXPECT_EQ(seen.back().pass, report.passes);
}

// The file with its vertices in another order (vertex v written where order(v) says) and the
// polygons renumbered to match: the same mesh, without the locality of the program's files.
std::string reordered(const std::string& bytes,
                      const std::function<std::uint64_t(std::uint64_t, std::uint64_t)>& order) {
  std::vector<std::string> lines;
  // Each line, the last included, has to end with CR LF, since the next search starts from the end
  // just found.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  const std::uint64_t vertices = std::stoull(lines[0]);
  std::vector<std::string> out(lines.size());
  out[0] = lines[0];
  // The order has to be a permutation of 0 to vertices - 1; if two vertices shared a place, one
  // line would be lost and another left empty. The 1 skips the count on the first line.
  for (std::uint64_t v = 0; v < vertices; ++v) {
    out[1 + order(v, vertices)] = lines[1 + v];
  }
  for (std::size_t i = vertices + 1; i < lines.size(); ++i) {
    if (i == vertices + 1) {
      out[i] = lines[i];
      continue;
    }
    std::string line;
    std::size_t field = 0;
    std::uint64_t corners = 0;
    // The first field is the number of corners, the next ones are the corners, and the closing 0
    // is not an index and must stay. With four vertices in reverse order, "3,0, 1 , 2 ,0," becomes
    // "3,3,2,1,0,".
    for (std::size_t at = 0; at < lines[i].size(); ++field) {
      const std::size_t comma = lines[i].find(',', at);
      const std::uint64_t value = std::stoull(lines[i].substr(at, comma - at));
      if (field == 0) {
        corners = value;
      }
      const bool corner = field >= 1 && field <= corners;
      line += std::to_string(corner ? order(value, vertices) : value) + ",";
      at = comma + 1;
    }
    out[i] = line;
  }
  std::string text;
  for (const std::string& line : out) {
    text += line + "\r\n";
  }
  return text;
}

TEST(Check, ASmallBudgetFindsTheSameInAnyVertexOrder) {
  const std::string sphere = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  // A cone over a 300-gon: 300 edges at its apex, more than a vertex's own places hold.
  std::string cone = " 301 ,\r\n 0 , 0 , 5 ,\r\n";
  for (int i = 0; i < 300; ++i) {
    const double angle = 6.283185307179586 * i / 300;
    cone += " " + std::to_string(std::cos(angle)) + " , " + std::to_string(std::sin(angle)) +
            " , 0 ,\r\n";
  }
  cone += " 301 ,\r\n";
  for (int i = 0; i < 300; ++i) {
    // The apex is vertex 0 and the rim is 1 to 300; the remainder leads the last triangle back to
    // vertex 1. Each triangle runs along its rim edge from the next vertex to this one, while the
    // base below runs upwards through the rim, so the two directions are opposite and the mesh
    // closes.
    cone +=
        "3,0, " + std::to_string(1 + (i + 1) % 300) + " , " + std::to_string(1 + i) + " ,0,\r\n";
  }
  cone += "300,";
  for (int i = 0; i < 300; ++i) {
    cone += " " + std::to_string(1 + i) + " ,";
  }
  cone += "0,\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Multiplying by the prime 97 gives a permutation as long as the vertex count is not a multiple
  // of 97. With 422 vertices, for instance, vertex 5 goes to 485 % 422 = 63, far from its
  // neighbours.
  const Case cases[] = {
      {"reversed", reordered(sphere, [](std::uint64_t v, std::uint64_t n) { return n - 1 - v; })},
      {"shuffled", reordered(sphere, [](std::uint64_t v, std::uint64_t n) { return v * 97 % n; })},
      {"a cone", cone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport whole = check(c.bytes);
    const CheckReport parts = check(c.bytes, 16384);
    EXPECT_TRUE(whole.sound()) << formatCheckTable(c.name, whole);
    EXPECT_EQ(whole.facing, Facing::outwards);
    EXPECT_GT(parts.passes, 1u);
    EXPECT_EQ(verdict(parts), verdict(whole));
  }
}

// The tetrahedron with every coordinate c written as c x scale + shift.
std::string tetrahedronAt(double scale, double shift) {
  const auto text = [&](int c) {
    char number[64];
    // Seventeen significant digits bring a double back exactly when it is read, so the reader sees
    // the very coordinate computed here.
    std::snprintf(number, sizeof number, "%.17g", c * scale + shift);
    return std::string(number);
  };
  const int corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::string bytes = " 4 ,\r\n";
  for (const auto& v : corners) {
    bytes += " " + text(v[0]) + " , " + text(v[1]) + " , " + text(v[2]) + " ,\r\n";
  }
  // The polygons come from the fixture, so the corners above must be in its vertex order.
  // Searching up to the "3," finds the polygon count and not the equal vertex count.
  return bytes + testing::tetrahedron.substr(testing::tetrahedron.find(" 4 ,\r\n3,"));
}

TEST(Check, JudgesTheSameAtAnyFiniteScale) {
  struct Case {
    double scale;
    double shift;
  };
  // Squares of 1e200 overflow a double and squares of 1e-200 vanish to zero, and 1e-320 is already
  // subnormal. The shifted cases put a mesh far from the origin compared with its size, or spread
  // it over most of the double range.
  const Case cases[] = {{1, 0},      {1e200, 0},          {1e300, 0},     {1e-200, 0}, {1e-300, 0},
                        {1e-320, 0}, {1.7e308, -0.8e308}, {1e290, 1e300}, {1e-5, 1e6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " shift " << c.shift);
    const CheckReport report = check(tetrahedronAt(c.scale, c.shift));
    EXPECT_TRUE(report.sound()) << formatCheckTable("f", report);
    EXPECT_EQ(report.zeroArea.count, 0u);
    EXPECT_EQ(report.facing, Facing::outwards);
    const double centre = 0.25 * c.scale + c.shift;
    // The tolerance is relative, so it shrinks with the mesh; at 1e-320 it underflows to zero and
    // the centre must match exactly.
    EXPECT_NEAR(report.centre.x, centre, std::abs(centre) * 1e-15);
    EXPECT_TRUE(std::isfinite(report.radiusMin) && std::isfinite(report.radiusMax));
    // The distances differ by construction, so this fails if both overflow to infinity or collapse
    // to zero.
    EXPECT_GT(report.radiusMax, report.radiusMin);
  }
}

TEST(Check, AMeshAcrossTheWholeRangeShowsItsRadiusAsANumber) {
  // Corners near the largest double: the farthest lies beyond the double range from the
  // centre, and is still a number in both reports.
  const std::string mesh =
      " 3 ,\r\n 1.7e308 , 1.7e308 , 1.7e308 ,\r\n-1.7e308 ,-1.7e308 ,-1.7e308 ,\r\n"
      " 1.7e308 ,-1.7e308 , 0 ,\r\n 1 ,\r\n3, 0 , 1 , 2 ,0,\r\n";
  // The mean is about (0.567, -0.567, 0) x 1e308. The second corner is off by (2.267, 1.133, 1.7)
  // x 1e308, which makes 3.05e308, while a double ends near 1.8e308.
  const CheckReport report = check(mesh);
  const std::string table = formatCheckTable("f", report);
  const std::string json = formatCheckJson("f", report);
  EXPECT_NE(table.find("1.6027753706895075e+308 to 3.0515933907095523302e+308 from the centre"),
            std::string::npos)
      << table;
  EXPECT_NE(
      json.find(R"("radius": {"min": 1.6027753706895075e+308, "max": 3.0515933907095523302e+308})"),
      std::string::npos)
      << json;
  for (const std::string& text : {table, json}) {
    EXPECT_EQ(text.find("inf"), std::string::npos);
  }
  EXPECT_EQ(json.find("\"max\": null"), std::string::npos);
}

TEST(Check, HostileCountsAreRefusedAtTheEndOfTheText) {
  // Counts no file of this size can hold: the text ends first, and nothing is sized by them.
  const std::string counts[] = {"2305843009213693952", "4611686018427387903",
                                "18446744073709551615"};
  for (const std::string& count : counts) {
    for (const std::size_t budget : {defaultMemoryBudget, std::size_t{16384}}) {
      SCOPED_TRACE(count);
      const std::string manyVertices = " " + count + " ,\r\n 0 , 0 , 0 ,\r\n";
      EXPECT_THROW(check(manyVertices, budget), WorldFileSyntaxError);
      // Keeps the four vertices and puts the huge count in place of the fixture's own. One polygon
      // line follows, so the error has to name the second.
      const std::string manyPolygons =
          testing::tetrahedron.substr(0, testing::tetrahedron.find(" 4 ,\r\n3,")) + " " + count +
          " ,\r\n3,0, 1 , 2 ,0,\r\n";
      EXPECT_THROW_MSG(check(manyPolygons, budget), WorldFileSyntaxError,
                       "expected polygon line 2 of " + count + ", found the end of the file");
    }
  }
}

TEST(Check, OrbiformsOwnFilesAreSound) {
  for (const float type : {1.0f, 2.0f}) {
    for (int n = 3; n <= 40; ++n) {
      for (int lines = 1; lines <= 40; ++lines) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " n " << n << " L " << lines);
        const CheckReport report =
            check(testing::worldFileBytes(testing::sphereSettings(127, n, lines, type)));
        // Assertions stop at the first bad file instead of repeating a failure over the 2 x 38 x
        // 40 combinations; the trace names the one that failed.
        ASSERT_TRUE(report.sound()) << formatCheckTable("DAZAZOVO.WLD", report);
        ASSERT_TRUE(report.warnings.empty());
        // With a single line of latitude the file holds no polygons, so there is no facing to
        // judge.
        ASSERT_EQ(report.facing, lines == 1 ? Facing::noPolygons : Facing::outwards);
      }
    }
  }
}

}  // namespace
}  // namespace orbiform::wld

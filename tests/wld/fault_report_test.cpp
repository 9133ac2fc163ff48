/*
 * Checks how a fault held in a std::exception_ptr turns into a report for an input of a given name
 * and format. The first test runs a table of faults and compares the report's lines, status, line
 * and column with the row's. The second hands over exceptions that reportOf has to throw again
 * instead of reporting them.
 */
#include "wld/fault_report.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/convert_error.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "system/file_error.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {
namespace {

using formats::Format;

// The two formats differ only in the flag for a guess, so the first two rows, with the same fault
// under each, show what the guess alone changes.
constexpr InputFormat guessed{Format::world, true};
constexpr InputFormat named{Format::world, false};

// What each fault says on standard error and in JSON; a world file refused at its first line
// under a guessed format says how to name another.
TEST(FaultReport, SaysEachFaultOnceForBothCommands) {
  const std::string hint =
      "wld: ball.dat was read as a world file; name another format with --from (obj, ply, stl, "
      "glb or gltf)";
  const struct {
    std::string what;
    // An exception_ptr keeps the type of what it holds, so one table can carry faults of different
    // classes.
    std::exception_ptr fault;
    InputFormat input;
    std::vector<std::string> lines;
    std::string_view status;
    std::uint64_t line;
    std::uint64_t column;
  } cases[] = {
      {"a first line that is no count, guessed",
       std::make_exception_ptr(WorldFileSyntaxError(1, 1, "expected a count, found 'ply'")),
       guessed,
       {"ball.dat:1:1: expected a count, found 'ply'", hint},
       "malformed",
       1,
       1},
      {"a first line that is no count, named",
       std::make_exception_ptr(WorldFileSyntaxError(1, 1, "expected a count, found 'ply'")),
       named,
       {"ball.dat:1:1: expected a count, found 'ply'"},
       "malformed",
       1,
       1},
      {"a later line",
       std::make_exception_ptr(WorldFileSyntaxError(7, 3, "expected a number, found 'x'")),
       guessed,
       {"ball.dat:7:3: expected a number, found 'x'"},
       "malformed",
       7,
       3},
      {"an empty file is only empty",
       std::make_exception_ptr(
           WorldFileSyntaxError(1, 1, "expected the vertex count, found the end of the file")),
       guessed,
       {"ball.dat:1:1: expected the vertex count, found the end of the file"},
       "malformed",
       1,
       1},
      {"a mesh's text",
       std::make_exception_ptr(formats::MeshSyntaxError::atText(4, 9, "expected a corner")),
       named,
       {"ball.dat:4:9: expected a corner"},
       "malformed",
       4,
       9},
      {"a mesh's bytes",
       std::make_exception_ptr(formats::MeshSyntaxError::atByte(84, "a facet cut short")),
       named,
       {"ball.dat: byte 84: a facet cut short"},
       "malformed",
       0,
       84},
      {"a mesh the output cannot hold",
       std::make_exception_ptr(formats::ConvertError("5000000000 triangles are too many")),
       named,
       {"wld: ball.dat: 5000000000 triangles are too many"},
       "malformed",
       0,
       0},
      {"a changed input",
       std::make_exception_ptr(formats::InputChanged()),
       named,
       {"wld: ball.dat changed while it was read"},
       "unreadable",
       0,
       0},
      {"a file error",
       std::make_exception_ptr(FileError::fromErrno("Cannot open", "ball.dat", ENOENT)),
       named,
       {"wld: Cannot open ball.dat: No such file or directory"},
       "unreadable",
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FaultReport report = reportOf("ball.dat", c.input, c.fault);
    // The whole list is compared, so a hint too many, one missing or a changed order fails.
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.line, c.line);
    EXPECT_EQ(report.column, c.column);
  }
}

// An interrupt or a want of memory is no fault of the file: it passes on.
TEST(FaultReport, PassesOnWhatIsNoFaultOfTheFiles) {
  EXPECT_THROW(reportOf("ball.dat", named, std::make_exception_ptr(std::bad_alloc())),
               std::bad_alloc);
  // A reportOf that caught every std::exception and made a report of it would fail here.
  EXPECT_THROW(reportOf("ball.dat", named, std::make_exception_ptr(std::logic_error("x"))),
               std::logic_error);
}

}  // namespace
}  // namespace orbiform::wld

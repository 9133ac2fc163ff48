// The built program from outside, as a user runs it: answers on standard input, no display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/mesh_fixtures.h"
#include "support/program_runner.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

using testing::answering;
using testing::ProgramOptions;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::writeFile;

ProgramOptions withFileSizeLimit(ProgramOptions options, long bytes) {
  options.fileSizeLimit = bytes;
  return options;
}

ProgramOptions asNobody(ProgramOptions options) {
  options.asNobody = true;
  return options;
}

const std::string prompts[] = {
    "Enter precision value [ 127 ] (Positive, non-zero value): ",
    "Enter lines of longitude [ 30 ] (Positive number, minimum of 3): ",
    "Enter lines of latitude [ 15 ] (Positive number, minimum of 1): ",
    "Enter output type [ 1 ] (1=char/int/long 2=float 3=double 4=long double): ",
};

TEST(Program, DefaultRunFromAPipe) {
  ScratchFolder directory;
  const auto run = runProgramIn(directory.path(), answering("\n\n\n\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output,
            "Orbiform - v1.0 / August 1997 - Written by Tallowmere\n\n" + prompts[0] + "\n\n" +
                prompts[1] + "\n\n" + prompts[2] + "\n\n" + prompts[3] +
                "\n\n"
                "    Vertex:  X -1  Y  0  Z  127" +
                std::string(79 - 31, ' ') +
                "\n"
                "    Total vertices saved:        422        Total polygons saved:        450\n"
                "    Total vertices saved:        422        Total polygons saved:        450\n"
                "\n"
                "    File saved as DAZAZOVO.WLD!\n"
                "\n"
                "\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"),
            readFile(testing::goldenPath("default.wld")));
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
}

TEST(Program, RejectionKeepsAnEarlierFile) {
  const std::string inputs[] = {"abc\n", "\n2\n", "\n\n0\n", "\n\n\n9\n", "", "\n\n"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE("input '" + input + "'");
    ScratchFolder directory;
    writeFile(directory.path() / "DAZAZOVO.WLD", testing::earlierMesh);
    const auto run = runProgramIn(directory.path(), answering(input));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output.substr(run.output.size() - 18), "\nProgram aborted!\n");
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), testing::earlierMesh);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
  }
}

TEST(Program, AnswersReachTheFile) {
  ScratchFolder directory;
  const auto run = runProgramIn(directory.path(), answering("1\r\n3\r\n2\r\n1\r\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"),
            // The poles' tiny negative y and the last meridian's tiny negative x go down to -1.
            " 5 ,\r\n 0 ,-1 ,-1 ,\r\n 0 ,-1 , 0 ,\r\n-1 ,-1 , 0 ,\r\n-1 , 1 , 0 ,\r\n"
            " 0 ,-1 , 1 ,\r\n 6 ,\r\n3,0, 2 , 1 ,0,\r\n3,0, 3 , 2 ,0,\r\n3,0, 1 , 3 ,0,\r\n"
            "3, 1 , 2 , 4 ,0,\r\n3, 2 , 3 , 4 ,0,\r\n3, 3 , 1 , 4 ,0,\r\n");
}

// With --triangles the file holds the passes' triangles, whether the lines are made ahead on
// worker threads (the larger mesh) or not, and the totals count them: 2 x n x (L - 1).
TEST(Program, TrianglesReachTheFileAndTheTotals) {
  struct Case {
    const char* answers;
    SphereSettings settings;
    const char* totals;
  };
  const Case cases[] = {
      {"127\n3\n3\n1\n", testing::sphereSettings(127, 3, 3, 1),
       "    Total vertices saved:          8        Total polygons saved:         12\n"},
      {"100\n300\n250\n2\n", testing::sphereSettings(100, 300, 250, 2),
       "    Total vertices saved:      74702        Total polygons saved:     149400\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    ScratchFolder directory;
    ProgramOptions options = answering(c.answers);
    options.arguments = {"--triangles"};
    const auto run = runProgramIn(directory.path(), options);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find(c.totals), std::string::npos) << run.output;
    SphereSettings settings = c.settings;
    settings.triangles = true;
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), testing::worldFileBytes(settings));
  }
}

struct FaultCase {
  const char* name;
  ProgramOptions options;
  const char* message;
  std::filesystem::perms folderMode = std::filesystem::perms(0755);
  bool anotherUsersFile = false;  // the earlier file belongs to root, the run to nobody
};

TEST(Program, FileFaultsKeepAnEarlierFile) {
  const FaultCase cases[] = {
      {"write cut short", withFileSizeLimit(answering("\n200\n200\n2\n"), 100000),
       "Cannot write DAZAZOVO.WLD: File too large\n"},
      {"unwritable directory", asNobody(answering("\n\n\n\n")),
       "Cannot create DAZAZOVO.WLD: Permission denied\n", std::filesystem::perms(0555)},
      // Its sync after the rename needs it open: refused before anything is replaced.
      {"writable but unreadable directory", asNobody(answering("\n\n\n\n")),
       "Cannot create DAZAZOVO.WLD: Permission denied\n", std::filesystem::perms(0333)},
      // A shared folder such as /tmp keeps each file for its owner: the rename at the end would
      // fail, so the run is refused before its passes.
      {"another user's file in a sticky folder", asNobody(answering("\n\n\n\n")),
       "Cannot create DAZAZOVO.WLD: Operation not permitted\n", std::filesystem::perms(01777),
       true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anotherUsersFile && ::geteuid() != 0) {
      continue;  // the test's own file in its own folder: nothing to refuse
    }
    ScratchFolder directory;
    writeFile(directory.path() / "DAZAZOVO.WLD", testing::earlierMesh);
    std::filesystem::permissions(directory.path(), c.folderMode);
    const auto run = runProgramIn(directory.path(), c.options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("File saved"), std::string::npos);
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), testing::earlierMesh);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
  }
}

}  // namespace
}  // namespace orbiform

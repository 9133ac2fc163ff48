// Where the built program looks for its window module: beside its own file, and only in a
// folder that no one else may write to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/module_planting.h"
#include "support/program_runner.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;

// The program looks for its module beside its own file (as a build leaves it), whatever its
// current directory or environment: a copy of it in a folder that others may write to never
// runs the module there, and says why when a window was asked for.
TEST(ProgramWindowModule, FoundBesideTheProgramAndLoadedOnlyFromATrustedFolder) {
  struct Case {
    const char* folder;
    fs::perms mode;
    const char* refusal;  // after the module's path
    bool runs;
  };
  const Case cases[] = {
      // This build's stamp, but no entry point: loaded, then found to be no window module.
      {"lib", fs::perms(0755), "is not of this build", true},
      {"open", fs::perms(0777), "is not trusted: {}/open is writable by others", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    testing::ScratchFolder scratch;
    const fs::path folder = fs::canonical(scratch.path());
    const fs::path program = folder / c.folder / "orbiform";
    fs::create_directory(folder / c.folder);
    fs::copy_file(ORBIFORM_BINARY, program);
    const fs::path module = testing::plantIn(folder / c.folder, c.mode, PLANTED_MODULE);
    const fs::path marker = folder / "marker";
    testing::ProgramOptions options;
    options.program = program.string();
    options.arguments = {"--window"};
    options.environment = {{"DISPLAY", ":1"}, {"ORBIFORM_PLANTED_MARKER", marker.string()}};
    const testing::ProgramRun run = testing::runProgramIn(folder, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "orbiform: cannot use the window: " +
                              testing::moduleRefusal(module, c.refusal, folder) + "\n");
    EXPECT_EQ(fs::exists(marker), c.runs);
  }
}

}  // namespace
}  // namespace orbiform

// The program's command line from outside: what it prints, its statuses and what it writes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "support/mesh_fixtures.h"
#include "support/program_runner.h"
#include "system/build_commit.h"

namespace orbiform {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::writeFile;

// Fills only the arguments and the standard input. Tests that need another environment or program
// set those fields on the result before the run. Leaving input out means the program finds no
// typed line to read.
ProgramOptions with(std::vector<std::string> arguments, std::string input = "") {
  ProgramOptions options;
  options.arguments = std::move(arguments);
  options.input = std::move(input);
  return options;
}

using testing::earlierMesh;

// One scratch folder serves all four runs, so the single listing check at the end shows that
// neither the long nor the short spellings left a file behind.
TEST(ProgramCommandLine, HelpAndVersionWriteNothingElse) {
  ScratchFolder directory;
  const ProgramRun help = runProgramIn(directory.path(), with({"--help"}));
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: orbiform [OPTION]...\n")) << help.output;
  for (const char* named : {"--radius=VALUE", "--precision=VALUE", "--longitude=COUNT",
                            "--latitude=COUNT", "--type=TYPE", "--output=PATH", "--window",
                            "--text", "DAZAZOVO.WLD", "Exit status:", "64"}) {
    EXPECT_NE(help.output.find(named), std::string::npos) << named;
  }
  EXPECT_EQ(help.errors, "");
  // Readable on an 80-column terminal, and the same by its short name.
  std::istringstream lines(help.output);
  // getline drops the newline, so the size is the visible width: 79 characters pass and 80 fail.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
  }
  EXPECT_EQ(runProgramIn(directory.path(), with({"-h"})).output, help.output);

  // A long option may be cut short while it still fits one name only, so --vers is taken as
  // --version.
  const ProgramRun version = runProgramIn(directory.path(), with({"--vers"}));
  EXPECT_EQ(version.exitStatus, 0);
  // The commit line is the build's own: a build outside git says so.
  EXPECT_EQ(version.output, versionText("orbiform"));
  // Only the opening is spelled out here, because what follows varies with the build. The
  // comparison with versionText covers the whole text.
  EXPECT_TRUE(version.output.starts_with("orbiform 1.1\n")) << version.output;
  EXPECT_EQ(version.errors, "");
  EXPECT_EQ(runProgramIn(directory.path(), with({"-V"})).output, version.output);
  EXPECT_EQ(directory.listing(), "");
}

// The input holds four blank lines, enough to accept every offered answer, so a run that got past
// its arguments would show prompts and replace the earlier mesh. Status 64, empty output and an
// unchanged file together show that it stopped first. In the fourth case a valid --precision=5
// comes before the faulty option and still starts nothing.
TEST(ProgramCommandLine, AnArgumentNotUnderstoodEndsTheRunBeforeAnything) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--raduis=20"}, "unrecognized option '--raduis'; did you mean '--radius'?"},
      {{"sphere.wld"}, "unexpected argument 'sphere.wld'"},
      {{"--precision=5", "--type"}, "option '--type' requires an argument"},
      {{"--te"}, "option '--te' is ambiguous; possibilities: '--text' '--terminal'"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    ScratchFolder directory;
    writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
    const ProgramRun run = runProgramIn(directory.path(), with(arguments, "\n\n\n\n"));
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "orbiform: " + error + "\nTry 'orbiform --help' for more information.\n");
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
  }
}

// Given on the command line or typed: the same transcript and the same file.
TEST(ProgramCommandLine, GivenAnswersRunAsTypedOnes) {
  // The typed lines answer the prompts in order: precision 64, longitude 8, a blank line for the
  // offered latitude, type 2. Every later run is compared with this one, so a failure here has to
  // stop the test.
  ScratchFolder typedFolder;
  const ProgramRun typed = runProgramIn(typedFolder.path(), with({}, "64\n8\n\n2\n"));
  ASSERT_EQ(typed.exitStatus, 0) << typed.output;

  // Between them these cover a value after = or as the next argument, the short forms --lo and
  // --la, and --radius standing for --precision. An empty latitude value counts as a blank typed
  // line. Where --type is given twice the last one wins, so 3 and then 2 gives type 2.
  const std::vector<std::vector<std::string>> ways = {
      {"--precision=64", "--longitude=8", "--latitude=", "--type=2"},
      {"--precision", "64", "--lo", "8", "--la", "", "--type=3", "--type=2"},
      {"--radius=64", "--longitude=8", "--latitude=", "--type=2"},
  };
  for (const auto& arguments : ways) {
    ScratchFolder directory;
    // No input is passed, so all four answers can come only from the arguments.
    const ProgramRun given = runProgramIn(directory.path(), with(arguments));
    EXPECT_EQ(given.exitStatus, 0) << given.errors;
    EXPECT_EQ(given.output, typed.output);
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"),
              readFile(typedFolder.path() / "DAZAZOVO.WLD"));
  }
  // Those not given are asked for, from the input.
  ScratchFolder directory;
  // Longitude is already answered, so the three lines go to precision, latitude and type. If the
  // program still read a line for longitude, each later answer would move up by one prompt.
  const ProgramRun mixed = runProgramIn(directory.path(), with({"--longitude=8"}, "64\n\n2\n"));
  EXPECT_EQ(mixed.exitStatus, 0) << mixed.errors;
  EXPECT_EQ(mixed.output, typed.output);
}

// The option is understood but its value is not accepted, so the status is 1 rather than 64, and
// the run gets far enough to print its abort message. Longitude 2 and type 5 lie just outside
// their ranges of 3 or more and 1 to 4. A value that reads as a number is quoted bare in the
// reason, while abc appears in quotation marks.
TEST(ProgramCommandLine, ARejectedGivenAnswerAbortsAsATypedOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"--precision=0", "the precision value must be a number greater than 0; 0 was given"},
      {"--longitude=2", "lines of longitude must be a whole number, 3 or more; 2 was given"},
      {"--latitude=1.5", "lines of latitude must be a whole number, 1 or more; 1.5 was given"},
      {"--type=5", "the output type must be 1, 2, 3 or 4; 5 was given"},
      {"--type=abc", "the output type must be 1, 2, 3 or 4; 'abc' was given"},
  };
  for (const auto& [answer, reason] : cases) {
    SCOPED_TRACE(answer);
    ScratchFolder directory;
    writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
    // Blank lines take the offered value at the other prompts, so the given answer is the only one
    // that can be refused.
    const ProgramRun run = runProgramIn(directory.path(), with({answer}, "\n\n\n\n"));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.output.ends_with("\nProgram aborted!\n")) << run.output;
    EXPECT_EQ(run.errors, "orbiform: " + std::string(reason) + "\n");
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
  }
}

TEST(ProgramCommandLine, OutputSavesUnderAnotherName) {
  ScratchFolder directory;
  // The folder has to exist beforehand: the second run below names a missing one and is refused
  // rather than having it created.
  std::filesystem::create_directory(directory.path() / "meshes");
  writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
  const ProgramRun run =
      runProgramIn(directory.path(), with({"--output=meshes/ball.wld"}, "\n\n\n\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(run.output.ends_with("\n    File saved as meshes/ball.wld!\n\n\n")) << run.output;
  // Four blank answers accept all the offered values, so the mesh must equal the golden default
  // file whatever name it is saved under.
  EXPECT_EQ(readFile(directory.path() / "meshes/ball.wld"),
            readFile(testing::goldenPath("default.wld")));
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);
  // The listing names entries of the top folder only, so ball.wld is seen through meshes and not
  // by its own name.
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\nmeshes\n");

  const ProgramRun missing =
      runProgramIn(directory.path(), with({"--output", "nowhere/ball.wld"}, "\n\n\n\n"));
  // Refused before anything is shown or asked.
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors,
            "orbiform: Cannot create nowhere/ball.wld: No such file or directory\n");
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\nmeshes\n");
}

// --keep: a name already there (the world file's own too) refuses the run before anything
// is shown or asked, and is left as it was; a free name is saved as ever.
TEST(ProgramCommandLine, KeepRefusesANameAlreadyThere) {
  ScratchFolder directory;
  writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
  // The first element spells out its type because the list's element type is deduced from it; the
  // second, a bare braced list, is then converted. The first run reaches DAZAZOVO.WLD as the
  // default name and the second by naming it, and both must get the same refusal.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--keep"}, {"--keep", "--output=DAZAZOVO.WLD"}}) {
    const ProgramRun kept = runProgramIn(directory.path(), with(arguments, "\n\n\n\n"));
    EXPECT_EQ(kept.exitStatus, 2);
    EXPECT_EQ(kept.output, "");
    EXPECT_EQ(kept.errors, "orbiform: Cannot create DAZAZOVO.WLD: File exists\n");
  }
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);

  const ProgramRun saved =
      runProgramIn(directory.path(), with({"--ke", "--output=ball.wld"}, "\n\n\n\n"));
  EXPECT_EQ(saved.exitStatus, 0) << saved.errors;
  EXPECT_EQ(readFile(directory.path() / "ball.wld"), readFile(testing::goldenPath("default.wld")));
  // Names are listed in byte order, which puts capitals before small letters.
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\nball.wld\n");
}

// The expected message holds only when neither variable reaches the program, so this test relies
// on the environment the runner gives when none is set here.
TEST(ProgramCommandLine, AWindowAskedForWithoutADisplayEndsTheRun) {
  ScratchFolder directory;
  const ProgramRun run = runProgramIn(directory.path(), with({"--window"}, "\n\n\n\n"));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(
      run.errors,
      "orbiform: cannot use the window: neither DISPLAY nor WAYLAND_DISPLAY names a display\n");
  EXPECT_EQ(directory.listing(), "");
}

// The starting folder and HOME are separate scratch folders, so the two listings tell where the
// file went.
TEST(ProgramCommandLine, FromTheDesktopTheFileGoesHome) {
  ScratchFolder started;
  ScratchFolder home;
  ProgramOptions options = with({"--desktop", "--text"}, "\n\n\n\n");
  options.environment = {{"HOME", home.path().string()}};
  const ProgramRun run = runProgramIn(started.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(home.listing(), "DAZAZOVO.WLD\n");
  EXPECT_EQ(started.listing(), "");
}

// From the desktop's menu a textured OBJ and its .mtl take one number, the first that neither
// holds, and the OBJ names that .mtl: no earlier file of either kind is replaced or named.
TEST(ProgramCommandLine, FromTheDesktopATexturedObjAndItsMaterialShareANumber) {
  // The number is added even in an empty folder, and an unnumbered globe pair does not use one up.
  // One half of a pair is enough to take a number: in the last row 001 has both files and 002 only
  // its .mtl, so the new pair gets 003.
  const struct {
    const char* earlier;  // files there before, each line a name
    const char* saved;    // the pair's name, without its extension
  } cases[] = {
      {"", "globe-001"},
      {"globe.mtl\nglobe.obj\n", "globe-001"},
      {"globe-001.obj\n", "globe-002"},
      {"globe-001.mtl\n", "globe-002"},
      {"globe-001.mtl\nglobe-001.obj\nglobe-002.mtl\n", "globe-003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("earlier: ") + c.earlier);
    ScratchFolder home;
    // Just the eight-byte PNG signature, with no image behind it, is enough for this run to
    // succeed and for the material to name the map.
    writeFile(home.path() / "map.png", "\x89PNG\r\n\x1a\n");
    std::istringstream earlier(c.earlier);
    for (std::string name; std::getline(earlier, name);) {
      // Each earlier file holds its own name, so one that was overwritten or swapped with another
      // shows up when it is read back.
      writeFile(home.path() / name, "earlier " + name);
    }
    ProgramOptions options = with(
        {"--desktop", "--text", "--image=map.png", "--output=globe.obj", "--type=2"}, "\n\n\n\n");
    options.environment = {{"HOME", home.path().string()}};
    const ProgramRun run = runProgramIn(home.path(), options);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    const std::string saved = c.saved;
    EXPECT_NE(run.output.find("File saved as " + saved + ".obj!"), std::string::npos);
    EXPECT_TRUE(readFile(home.path() / (saved + ".obj"))
                    .starts_with("mtllib " + saved + ".mtl\nusemtl globe\n"));
    EXPECT_NE(readFile(home.path() / (saved + ".mtl")).find("\nmap_Kd map.png\n"),
              std::string::npos);
    // The set drops duplicates and keeps the names sorted, the order the listing uses. For the
    // last row it ends as globe-001.mtl, globe-001.obj, globe-002.mtl, globe-003.mtl,
    // globe-003.obj, map.png.
    std::set<std::string> names{"map.png", saved + ".obj", saved + ".mtl"};
    // Reading to the end left the stream in a failed state, in which seekg does nothing, so the
    // state must be cleared before rewinding.
    earlier.clear();
    earlier.seekg(0);
    for (std::string name; std::getline(earlier, name);) {
      EXPECT_EQ(readFile(home.path() / name), "earlier " + name);
      names.insert(name);
    }
    std::string listing;
    for (const std::string& name : names) {
      listing += name + "\n";
    }
    EXPECT_EQ(home.listing(), listing);
  }
}

// Both programs judge a writer's options by one rule and say the same sentence: every format
// with every option either program takes, refused by both or by neither.
TEST(ProgramCommandLine, BothProgramsRefuseAnOptionInTheSameWords) {
  // No run here can finish its work: orbiform gets no typed answers, and neither a.wld nor m.glb
  // is ever created for wld. An accepted option therefore also leaves the folder empty, and only
  // status 64 marks a refusal of the option.
  ScratchFolder directory;
  for (const formats::FormatRow& row : formats::formatTable()) {
    for (const std::string option : {"--up=y", "--normals", "--binary"}) {
      const std::string out = "out." + std::string(row.name);
      SCOPED_TRACE(option + " into " + out);
      const ProgramRun orbiform = runProgramIn(directory.path(), with({option, "--output=" + out}));
      // Into a world file wld reads a mesh, of a format that takes none of them.
      ProgramOptions convert =
          with({"convert", option, row.fromWorldFile ? "a.wld" : "m.glb", out});
      convert.program = WLD_BINARY;
      const ProgramRun wld = runProgramIn(directory.path(), convert);
      // Only whether each status is 64 is compared, since accepted options let the two programs
      // end in different ways. A disagreement stops the whole test, as the messages could not be
      // compared.
      ASSERT_EQ(orbiform.exitStatus == 64, wld.exitStatus == 64) << orbiform.errors << wld.errors;
      if (orbiform.exitStatus == 64) {
        // Only the first line is compared. The program's name at its start is swapped, so
        // "orbiform: reason" is expected from wld as "wld: reason".
        const std::string said = orbiform.errors.substr(0, orbiform.errors.find('\n'));
        EXPECT_EQ("wld" + said.substr(std::string("orbiform").size()),
                  wld.errors.substr(0, wld.errors.find('\n')));
      }
    }
  }
  EXPECT_EQ(directory.listing(), "");
}

}  // namespace
}  // namespace orbiform

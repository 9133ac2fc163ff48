// The program from outside: statuses, messages, standard input, files left on disk, and the
// converted meshes opened by tools that no one here wrote (assimp, the Khronos glTF validator).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/mesh_fixtures.h"
#include "support/preload.h"
#include "support/program_runner.h"
#include "support/scratch_folder.h"
#include "support/world_file_bytes.h"
#include "system/build_commit.h"

namespace orbiform {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

struct WldRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Whether a command starts at `at`: the line's start, or after "| ", "& " or an environment
// assignment ("TMPDIR=spill ").
bool commandStartsAt(const std::string& line, std::size_t at) {
  if (at == 0) {
    return true;
  }
  if (at < 2 || line[at - 1] != ' ') {
    return false;
  }
  const std::size_t space = line.rfind(' ', at - 2);
  const std::size_t start = space == std::string::npos ? 0 : space + 1;
  const std::string word = line.substr(start, at - 1 - start);
  const std::size_t equals = word.find('=');
  return word == "|" || word == "&" ||
         (equals != std::string::npos && equals > 0 && std::isupper(word[0]));
}

// The command line with the program's path for each "wld" that starts a command.
std::string withProgram(const std::string& commandLine) {
  std::string out;
  std::size_t at = 0;
  while (at < commandLine.size()) {
    const bool commandStart = commandStartsAt(commandLine, at);
    if (commandStart && commandLine.compare(at, 3, "wld") == 0 &&
        (at + 3 == commandLine.size() || commandLine[at + 3] == ' ')) {
      out += "'" WLD_BINARY "'";
      at += 3;
    } else {
      out += commandLine[at++];
    }
  }
  return out;
}

// Runs a shell command line in `directory`, "wld" standing for the program.
WldRun run(const ScratchFolder& directory, const std::string& commandLine,
           const std::string& input = "") {
  const auto& dir = directory.path();
  writeFile(dir / ".stdin", input);
  const std::string script = dir / ".command";
  // The command's own redirections come after, and win over, the script's.
  writeFile(script, "cd '" + dir.string() + "' && exec <.stdin >.stdout 2>.stderr\n" +
                        withProgram(commandLine) + "\n");
  const int raw = std::system(("sh '" + script + "'").c_str());
  WldRun result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.output = readFile(dir / ".stdout");
  result.errors = readFile(dir / ".stderr");
  for (const char* name : {".stdout", ".stderr", ".stdin", ".command"}) {
    std::filesystem::remove(dir / name);
  }
  return result;
}

std::string sphere(int longitude, int latitude, float type) {
  return testing::worldFileBytes(testing::sphereSettings(127, longitude, latitude, type));
}

TEST(WldProgram, CheckStatuses) {
  ScratchFolder dir;
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 1));
  writeFile(dir.path() / "open.wld", testing::triangleVertices + " 1 ,\r\n3,0, 1 , 2 ,0,\r\n");
  writeFile(dir.path() / "bad.wld", " 1 ,\r\n 1 ,, 2 ,\r\n");
  writeFile(dir.path() / "lf.wld", " 0 ,\n 0 ,\n");

  const WldRun sound = run(dir, "wld check DAZAZOVO.WLD");
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.output.substr(0, sound.output.find('\n')), "DAZAZOVO.WLD: sound");
  EXPECT_NE(sound.output.find("  vertices            422\n"), std::string::npos);
  EXPECT_NE(sound.output.find("  facing              outwards"), std::string::npos);

  const WldRun faults = run(dir, "wld check open.wld");
  EXPECT_EQ(faults.status, 1);
  EXPECT_NE(faults.output.find("  open edges          3 (the first on line 6)\n"),
            std::string::npos)
      << faults.output;

  const WldRun bad = run(dir, "wld check bad.wld");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "bad.wld:2:5: expected a number before ','\n");
  EXPECT_EQ(bad.output, "");

  const WldRun json = run(dir, "wld check --json bad.wld");
  EXPECT_EQ(json.status, 2);
  EXPECT_NE(json.output.find(
                R"("error": {"line": 2, "column": 5, "message": "expected a number before ','"})"),
            std::string::npos)
      << json.output;

  const WldRun warned = run(dir, "wld check lf.wld");
  EXPECT_EQ(warned.status, 0);
  EXPECT_NE(warned.output.find("warning: 2 lines end with LF alone"), std::string::npos);

  const WldRun missing = run(dir, "wld check none.wld");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.errors, "wld: Cannot open none.wld: No such file or directory\n");
}

// A mesh of every format wld writes is checked in its own format, and sound; a glTF comes back
// as a world file; a malformed mesh is told where its fault is.
TEST(WldProgram, CheckReadsEveryMeshFormat) {
  ScratchFolder dir;
  writeFile(dir.path() / "ball.wld", sphere(30, 15, 1));
  const std::pair<const char*, const char*> formats[] = {
      {"obj", "OBJ"}, {"ply", "PLY"}, {"stl", "STL"}, {"glb", "glTF"}, {"gltf", "glTF"}};
  for (const auto& [extension, name] : formats) {
    SCOPED_TRACE(extension);
    const std::string file = std::string("ball.") + extension;
    ASSERT_EQ(run(dir, "wld convert ball.wld " + file).status, 0);
    const WldRun checked = run(dir, "wld check " + file);
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    EXPECT_NE(checked.output.find("  format              " + std::string(name) + "\n"),
              std::string::npos)
        << checked.output;
    EXPECT_NE(checked.output.find("  facing              outwards (counter-clockwise"),
              std::string::npos)
        << checked.output;
    // Without a name to tell it, --from names the format; else a world file is expected, and
    // the refusal says how to name another.
    const WldRun piped = run(dir, std::string("wld check --from=") + extension + " - <" + file);
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output.substr(piped.output.find('\n')),
              checked.output.substr(checked.output.find('\n')));
    const WldRun guessed = run(dir, "wld check - <" + file);
    EXPECT_EQ(guessed.status, 2);
    EXPECT_NE(guessed.errors.find("\nwld: standard input was read as a world file; name another "
                                  "format with --from (obj, ply, stl, glb or gltf)\n"),
              std::string::npos)
        << guessed.errors;
  }
  ASSERT_EQ(run(dir, "wld convert ball.glb back.wld").status, 0);
  const WldRun back = run(dir, "wld check back.wld");
  EXPECT_EQ(back.status, 0);
  EXPECT_NE(back.output.find("  polygons            840 (840 triangles, 0 quadrilaterals)"),
            std::string::npos)
      << back.output;
  writeFile(dir.path() / "bad.obj", "v 0 0 0\nf 1 2 3\n");
  const WldRun bad = run(dir, "wld check bad.obj");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "bad.obj:2:5: face corner 2 names no vertex (the file has 1)\n");
}

TEST(WldProgram, CheckReadsAPipeOnceAndLeavesNothingBehind) {
  ScratchFolder dir;
  writeFile(dir.path() / "big.wld", sphere(1200, 1200, 2));
  std::filesystem::create_directory(dir.path() / "spill");
  // More than the budget holds: the later passes read back what the first set aside.
  const WldRun piped = run(dir, "cat big.wld | TMPDIR=spill wld check --json -");
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_NE(piped.output.find("\"file\": \"standard input\""), std::string::npos);
  EXPECT_EQ(piped.output.find("\"passes\": 1,"), std::string::npos) << piped.output;
  EXPECT_EQ(dir.listing(), "big.wld\nspill\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "spill"));

  const WldRun beside = run(dir, "wld check big.wld");
  EXPECT_EQ(beside.status, 0) << beside.errors;
  EXPECT_EQ(dir.listing(), "big.wld\nspill\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "spill"));

  const WldRun nowhere = run(dir, "TMPDIR=none wld check big.wld");
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.errors,
            "wld: Cannot make a temporary file in none: No such file or directory\n");
  EXPECT_EQ(nowhere.output, "");
}

TEST(WldProgram, CheckFailsWhenItsReportCannotBeWritten) {
  ScratchFolder dir;
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 1));
  for (const char* options : {"", "--json "}) {
    SCOPED_TRACE(options);
    const WldRun full = run(dir, std::string("wld check ") + options + "DAZAZOVO.WLD >/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.errors,
              "wld: Cannot write the report to standard output: No space left on device\n");
  }
}

TEST(WldProgram, UsageErrorsExitWith64) {
  ScratchFolder dir;
  struct Case {
    const char* commandLine;
    const char* message;
  };
  const Case cases[] = {
      {"wld", "wld: a command is needed: check or convert\n"},
      {"wld frobnicate", "wld: unknown command 'frobnicate'\n"},
      {"wld --verbose", "wld: unrecognized option '--verbose'\n"},
      {"wld -x check A.WLD", "wld: invalid option -- 'x'\n"},
      {"wld check --fast A.WLD", "wld: unrecognized option '--fast'\n"},
      {"wld check --jsno A.WLD", "wld: unrecognized option '--jsno'; did you mean '--json'?\n"},
      {"wld convert --nromals A.WLD out.obj",
       "wld: unrecognized option '--nromals'; did you mean '--normals'?\n"},
      {"wld check --json=yes A.WLD", "wld: option '--json' doesn't allow an argument\n"},
      {"wld convert A.WLD out.obj --to", "wld: option '--to' requires an argument\n"},
      {"wld check", "wld: check needs a FILE\n"},
      {"wld convert A.WLD", "wld: convert needs FILE and OUT\n"},
      {"wld convert A.WLD out.fbx",
       "wld: cannot tell the format of 'out.fbx': name it .obj, .ply, .stl, .glb, .gltf or "
       ".wld\n"},
      {"wld convert --binary A.WLD out.obj", "wld: --binary is for .ply output\n"},
      {"wld convert --normals A.WLD out.stl",
       "wld: --normals is for .obj, .ply, .glb and .gltf output\n"},
      {"wld convert --up=y A.WLD out.glb",
       "wld: --up is for .obj, .ply and .stl output: glTF is always Y up\n"},
      {"wld convert --up=z m.glb out.WLD", "wld: --up is for .obj, .ply and .stl output\n"},
      {"wld convert --up=x A.WLD out.obj", "wld: --up takes y or z, not 'x'\n"},
      {"wld check --from=fbx A.WLD",
       "wld: --from takes obj, ply, stl, glb, gltf or wld, not 'fbx'\n"},
      {"wld check --from=obj A.glb", "wld: --from names another format than 'A.glb'\n"},
      {"wld convert --from=ply A.obj out.wld", "wld: --from names another format than 'A.obj'\n"},
      {"wld convert --up=y --from=wld - out.wld", "wld: --up is for .obj, .ply and .stl output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const WldRun result = run(dir, c.commandLine);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.errors, std::string(c.message) + "Try 'wld --help' for more information.\n");
  }
  const WldRun help = run(dir, "wld --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.substr(0, 59),
            "Usage: wld check [--json] [--open] [--from=FORMAT] FILE\n   ");
  // Readable on an 80-column terminal; the same by the short name and after a command.
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
  }
  for (const char* other : {"wld -h", "wld check -h", "wld convert --he A.WLD"}) {
    EXPECT_EQ(run(dir, other).output, help.output) << other;
  }
  EXPECT_EQ(run(dir, "wld -V").output, run(dir, "wld --version").output);
  // Any unambiguous abbreviation, and a value after its option as the next word.
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 1));
  EXPECT_EQ(run(dir, "wld check --js DAZAZOVO.WLD").output,
            run(dir, "wld check --json DAZAZOVO.WLD").output);
  ASSERT_EQ(run(dir, "wld convert --up y --norm DAZAZOVO.WLD a.obj").status, 0);
  ASSERT_EQ(run(dir, "wld convert --up=y --normals DAZAZOVO.WLD b.obj").status, 0);
  EXPECT_EQ(readFile(dir.path() / "a.obj"), readFile(dir.path() / "b.obj"));
  const WldRun version = run(dir, "wld --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, versionText("wld"));
  EXPECT_TRUE(version.output.starts_with("wld (orbiform) 1.1\n")) << version.output;
}

TEST(WldProgram, ConvertWritesWholeFilesOrNone) {
  ScratchFolder dir;
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 1));
  writeFile(dir.path() / "bad.wld", " 1 ,\r\n 1 , 2 , 3 ,\r\n 1 ,\r\n3,0, 1 , 2 ,0,\r\n");
  writeFile(dir.path() / "kept.obj", "earlier");
  for (const char* out : {"d.obj", "d.ply", "d.stl", "d.glb"}) {
    EXPECT_EQ(run(dir, std::string("wld convert DAZAZOVO.WLD ") + out).status, 0) << out;
  }
  const WldRun bad = run(dir, "wld convert bad.wld kept.obj");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "bad.wld:4:6: corner 1 names no vertex (the file has 1)\n");
  EXPECT_EQ(readFile(dir.path() / "kept.obj"), "earlier");
  EXPECT_EQ(run(dir, "wld convert d.obj back.WLD").status, 0);
  EXPECT_EQ(readFile(dir.path() / "back.WLD"), readFile(dir.path() / "DAZAZOVO.WLD"));
  EXPECT_EQ(dir.listing(),
            "DAZAZOVO.WLD\nback.WLD\nbad.wld\nd.glb\nd.obj\nd.ply\nd.stl\nkept.obj\n");

  const WldRun unwritable = run(dir, "wld convert DAZAZOVO.WLD no/such/dir.obj");
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.errors.find("wld: Cannot create no/such/dir.obj"), std::string::npos)
      << unwritable.errors;
}

// A world file converts into a world file as its copy, byte for byte, in one read (standard
// input needs no copy of its own); a file that is no world file is refused and an earlier
// output kept.
TEST(WldProgram, AWorldFileIntoAWorldFileIsItsCopy) {
  ScratchFolder dir;
  writeFile(dir.path() / "F.WLD", sphere(30, 15, 1));
  writeFile(dir.path() / "bad.wld", " 1 ,\r\n 1 , 2 , 3 ,\r\n 1 ,\r\n3,0, 1 , 2 ,0,\r\n");
  writeFile(dir.path() / "kept.wld", "earlier");
  const WldRun copied = run(dir, "wld convert F.WLD copy.wld");
  EXPECT_EQ(copied.status, 0) << copied.errors;
  EXPECT_EQ(copied.errors, "");
  EXPECT_TRUE(readFile(dir.path() / "copy.wld") == readFile(dir.path() / "F.WLD"));
  const WldRun piped =
      run(dir, "cat F.WLD | TMPDIR=no-such-folder wld convert --to=wld - - >piped.wld");
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_TRUE(readFile(dir.path() / "piped.wld") == readFile(dir.path() / "F.WLD"));
  const WldRun bad = run(dir, "wld convert bad.wld kept.wld");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "bad.wld:4:6: corner 1 names no vertex (the file has 1)\n");
  EXPECT_EQ(readFile(dir.path() / "kept.wld"), "earlier");
  EXPECT_EQ(dir.listing(), "F.WLD\nbad.wld\ncopy.wld\nkept.wld\npiped.wld\n");
}

TEST(WldProgram, StandardInputIsCopiedOnlyWhereASecondReadWillReadTheCopy) {
  ScratchFolder dir;
  writeFile(dir.path() / "F.WLD", sphere(30, 15, 2));
  // No folder for a copy: what reads its input once into a file needs none.
  for (const char* format : {"obj", "ply", "stl", "glb"}) {
    SCOPED_TRACE(format);
    const WldRun once =
        run(dir, std::string("cat F.WLD | TMPDIR=no-such-folder wld convert - out.") + format);
    EXPECT_EQ(once.status, 0) << once.errors;
  }
  // A second read needs the copy: into a pipe, or with normals.
  const WldRun twice = run(dir, "cat F.WLD | TMPDIR=no-such-folder wld convert --normals - n.ply");
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.errors, "wld: Cannot make a copy of standard input: No such file or directory\n");
  EXPECT_EQ(dir.listing(), "F.WLD\nout.glb\nout.obj\nout.ply\nout.stl\n");
}

// The input rewritten in place between its reads (a preload shim does it at the program's
// first seek back to the start): status 2 and the message, never a crash nor a file whose
// header disagrees with its body; a file being made removed and an earlier one kept.
TEST(WldProgram, AnInputChangedBetweenItsReadsIsRefused) {
  ScratchFolder dir;
  const std::string shim =
      "LD_PRELOAD='" + testing::preloading(WLD_REWRITE_SHIM) + "' ORBIFORM_REWRITE_WITH=other ";
  const struct {
    const char* commandLine;
    const char* input;
    const char* output;
  } cases[] = {
      {"wld convert --normals F.WLD out.obj", "F.WLD", "out.obj"},
      {"wld convert --binary F.WLD out.ply", "F.WLD", "out.ply"},
      {"wld convert --normals F.WLD out.glb", "F.WLD", "out.glb"},
      {"wld convert F.obj out.WLD", "F.obj", "out.WLD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // A larger sphere over a smaller one: the second read finds more of everything.
    writeFile(dir.path() / "F.WLD", sphere(30, 15, 2));
    writeFile(dir.path() / "F.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    writeFile(dir.path() / "other", std::string(c.input) == "F.obj"
                                        ? "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nf 1 2 4\n"
                                        : sphere(200, 100, 2));
    writeFile(dir.path() / c.output, "earlier");
    const WldRun changed = run(dir, shim + c.commandLine);
    EXPECT_EQ(changed.status, 2);
    EXPECT_EQ(changed.errors, std::string("wld: ") + c.input + " changed while it was read\n");
    EXPECT_EQ(readFile(dir.path() / c.output), "earlier");
    std::filesystem::remove(dir.path() / c.output);
    EXPECT_EQ(dir.listing(), "F.WLD\nF.obj\nother\n");
  }
  // Into standard output, what was written stays; the status says it is not a file.
  writeFile(dir.path() / "F.WLD", sphere(30, 15, 2));
  writeFile(dir.path() / "other", sphere(200, 100, 2));
  const WldRun piped = run(dir, shim + "wld convert --to=stl F.WLD - >out.stl");
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.errors, "wld: F.WLD changed while it was read\n");
}

TEST(WldProgram, TheInputIsNeverAlsoTheOutput) {
  ScratchFolder dir;
  const std::string world = sphere(30, 15, 2);
  const struct {
    const char* commandLine;
    const char* message;
  } cases[] = {
      {"wld convert --to=ply F.WLD - 1<>F.WLD", "wld: F.WLD is both the input and the output\n"},
      {"wld convert --to=ply F.WLD - >>F.WLD", "wld: F.WLD is both the input and the output\n"},
      {"wld convert --to=stl F.WLD /dev/stdout >>F.WLD",
       "wld: F.WLD is both the input and the output\n"},
      {"wld convert --to=obj - F.obj <F.obj",
       "wld: standard input is both the input and the output\n"},
      {"wld convert F.obj link.WLD", "wld: F.obj is both the input and the output\n"},
      {"wld convert F.obj hard.WLD", "wld: F.obj is both the input and the output\n"},
      {"wld convert F.WLD F.WLD", "wld: F.WLD is both the input and the output\n"},
      {"wld convert --triangles F.WLD ./F.WLD", "wld: F.WLD is both the input and the output\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    writeFile(dir.path() / "F.WLD", world);
    writeFile(dir.path() / "F.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    std::filesystem::remove(dir.path() / "link.WLD");
    std::filesystem::remove(dir.path() / "hard.WLD");
    std::filesystem::create_symlink("F.obj", dir.path() / "link.WLD");
    std::filesystem::create_hard_link(dir.path() / "F.obj", dir.path() / "hard.WLD");
    const WldRun refused = run(dir, c.commandLine);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors, c.message);
    EXPECT_EQ(readFile(dir.path() / "F.WLD"), world);
    EXPECT_EQ(readFile(dir.path() / "F.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(dir.listing(), "F.WLD\nF.obj\nhard.WLD\nlink.WLD\n");
  }
  // A device is no file to keep: the same one may stand on both sides (and, empty, is no
  // world file).
  EXPECT_EQ(run(dir, "wld convert --to=ply /dev/null - >/dev/null").errors,
            "/dev/null:1:1: expected the vertex count, found the end of the file\n");
}

TEST(WldProgram, PipesAndFifosAreReadLikeFiles) {
  ScratchFolder dir;
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 2));
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // One read will do for OBJ; the others read a private copy again.
  for (const std::string out : {"obj", "ply", "stl", "glb", "gltf"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(run(dir, "wld convert DAZAZOVO.WLD named." + out).status, 0);
    const WldRun piped = run(dir, "cat DAZAZOVO.WLD | wld convert - piped." + out);
    EXPECT_EQ(piped.status, 0) << piped.errors;
    const WldRun devStdin = run(dir, "cat DAZAZOVO.WLD | wld convert /dev/stdin dev." + out);
    EXPECT_EQ(devStdin.status, 0) << devStdin.errors;
    const WldRun fifo = run(dir, "cat DAZAZOVO.WLD >fifo & wld convert fifo through." + out);
    EXPECT_EQ(fifo.status, 0) << fifo.errors;
    const std::string named = readFile(dir.path() / ("named." + out));
    EXPECT_EQ(readFile(dir.path() / ("piped." + out)), named);
    EXPECT_EQ(readFile(dir.path() / ("dev." + out)), named);
    EXPECT_EQ(readFile(dir.path() / ("through." + out)), named);
  }
  // And the way back, which reads the mesh four times.
  ASSERT_EQ(::mkfifo((dir.path() / "mesh.ply").c_str(), 0600), 0);
  const WldRun back = run(dir, "cat named.ply >mesh.ply & wld convert mesh.ply back.WLD");
  EXPECT_EQ(back.status, 0) << back.errors;
  EXPECT_EQ(readFile(dir.path() / "back.WLD"), readFile(dir.path() / "DAZAZOVO.WLD"));
  const WldRun check = run(dir, "cat DAZAZOVO.WLD >fifo & wld check fifo");
  EXPECT_EQ(check.status, 0) << check.errors;
}

TEST(WldProgram, StandardOutputTakesTheFormatNamed) {
  ScratchFolder dir;
  writeFile(dir.path() / "DAZAZOVO.WLD", sphere(30, 15, 2));
  for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
    SCOPED_TRACE(format);
    // A file being made may take placeholders written over at the end; a pipe cannot, and a
    // redirected standard output is written the same way as a pipe.
    const WldRun piped = run(dir, "wld convert --to=" + format + " DAZAZOVO.WLD - | cat >out");
    EXPECT_EQ(piped.status, 0) << piped.errors;
    ASSERT_EQ(run(dir, "wld convert --to=" + format + " DAZAZOVO.WLD - >redirected").status, 0);
    EXPECT_EQ(readFile(dir.path() / "out"), readFile(dir.path() / "redirected"));
    if (format != "glb") {
      std::filesystem::rename(dir.path() / "out", dir.path() / ("out." + format));
      ASSERT_EQ(run(dir, "wld convert out." + format + " back.WLD").status, 0);
      ASSERT_EQ(run(dir, "wld convert DAZAZOVO.WLD named." + format).status, 0);
      ASSERT_EQ(run(dir, "wld convert named." + format + " named.WLD").status, 0);
      EXPECT_EQ(readFile(dir.path() / "back.WLD"), readFile(dir.path() / "named.WLD"));
      // The world file goes to standard output too, and a mesh comes from standard input.
      const WldRun world = run(dir, "wld convert --to=wld named." + format + " - | cat >world");
      EXPECT_EQ(world.status, 0) << world.errors;
      EXPECT_EQ(readFile(dir.path() / "world"), readFile(dir.path() / "named.WLD"));
      const WldRun both =
          run(dir, "wld convert --from=" + format + " --to=wld - - <named." + format + " >both");
      EXPECT_EQ(both.status, 0) << both.errors;
      EXPECT_EQ(readFile(dir.path() / "both"), readFile(dir.path() / "named.WLD"));
    }
    // A name without a known extension takes the format named too.
    EXPECT_EQ(run(dir, "wld convert --to=" + format + " DAZAZOVO.WLD mesh").status, 0);
    EXPECT_EQ(readFile(dir.path() / "mesh").substr(0, 3),
              readFile(dir.path() / "redirected").substr(0, 3));
  }
  const struct {
    std::string command;
    std::string errors;
  } refused[] = {
      {"wld convert DAZAZOVO.WLD -",
       "wld: standard output needs the format: --to=obj, ply, stl, glb or gltf\n"},
      {"wld convert --to=fbx m.obj -",
       "wld: --to takes obj, ply, stl, glb, gltf or wld, not 'fbx'\n"},
      {"wld convert --to=ply DAZAZOVO.WLD x.obj", "wld: --to names another format than 'x.obj'\n"},
  };
  for (const auto& r : refused) {
    const WldRun usage = run(dir, r.command);
    EXPECT_EQ(usage.status, 64) << r.command;
    EXPECT_EQ(usage.errors, r.errors + "Try 'wld --help' for more information.\n");
    EXPECT_EQ(usage.output, "");
  }
  // A standard output that fails is a failed conversion.
  const WldRun full = run(dir, "wld convert --to=obj DAZAZOVO.WLD - >/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.errors, "wld: Cannot write standard output: No space left on device\n");
}

TEST(WldProgram, AnInterruptRemovesTheUnfinishedOutputAndEndsBySignal) {
  ScratchFolder input;
  ScratchFolder dir;
  const std::filesystem::path fifo = input.path() / "in.wld";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  writeFile(dir.path() / "out.ply", "earlier");
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    testing::ProgramOptions options;
    options.program = WLD_BINARY;
    options.arguments = {"convert", fifo.string(), "out.ply"};
    // Half a file, then the writer waits, holding the FIFO open: so does wld, its output begun.
    int writer = -1;
    options.whileRunning = [&](pid_t child) {
      ASSERT_TRUE(testing::waitUntilCatching(child, signalNumber));
      writer = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      const std::string half = " 4 ,\r\n 0 , 0 , 0 ,\r\n";
      ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
      ASSERT_TRUE(testing::waitUntilWritingIn(child, dir.path()));
      ::kill(child, signalNumber);
    };
    const testing::ProgramRun ran = testing::runProgramIn(dir.path(), options);
    ::close(writer);
    EXPECT_EQ(ran.signalNumber, signalNumber);
    EXPECT_EQ(ran.errors, "");
    EXPECT_EQ(dir.listing(), "out.ply\n");
    EXPECT_EQ(readFile(dir.path() / "out.ply"), "earlier");
  }
}

// The tools judge; where one is missing, the test says which and why it is skipped.
bool haveAssimp() {
  return std::system("command -v assimp >/dev/null 2>&1") == 0;
}

// The text after "Name" (and a colon, if there is one) and its blanks in assimp's report.
std::string field(const std::string& report, const std::string& name) {
  std::size_t at = report.find(name);
  if (at == std::string::npos) {
    return "";
  }
  at += name.size();
  if (at < report.size() && report[at] == ':') {
    ++at;
  }
  const std::size_t value = report.find_first_not_of(' ', at);
  return report.substr(value, report.find('\n', value) - value);
}

TEST(WldProgram, AssimpOpensEveryConvertedSphere) {
  if (!haveAssimp()) {
    GTEST_SKIP() << "assimp (Debian's assimp-utils) is not installed";
  }
  ScratchFolder dir;
  struct Sphere {
    int n, lines;
    float type;
    std::uint64_t vertices, polygons, triangles;
  };
  for (const Sphere s :
       {Sphere{30, 15, 1, 422, 450, 840}, Sphere{200, 100, 2, 19802, 20000, 39600}}) {
    SCOPED_TRACE(s.n);
    writeFile(dir.path() / "S.WLD", sphere(s.n, s.lines, s.type));
    for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
      SCOPED_TRACE(format);
      const std::string out = "s." + format;
      ASSERT_EQ(run(dir, "wld convert S.WLD " + out).status, 0);
      const bool raw = format == "obj" || format == "ply";
      const bool gltf = format == "glb" || format == "gltf";
      const WldRun info = run(dir, "assimp info " + out + (raw ? " --raw" : ""));
      ASSERT_EQ(info.status, 0) << info.errors;
      if (raw) {
        EXPECT_EQ(field(info.output, "Faces"), std::to_string(s.polygons));
      } else {
        EXPECT_EQ(field(info.output, "Faces"), std::to_string(s.triangles));
        EXPECT_EQ(field(info.output, "Primitive Types"), "triangles");
      }
      // assimp's OBJ and STL loaders give each face corners of its own.
      if (format == "ply" || gltf) {
        EXPECT_EQ(field(info.output, "Vertices"), std::to_string(s.vertices));
      }
      // Bounds: Z up in the world file and STL, Y up in glTF.
      const std::string low = field(info.output, "Minimum point");
      const std::string high = field(info.output, "Maximum point");
      if (gltf) {
        EXPECT_NE(low.find("-127.000000 -"), std::string::npos) << low;
        EXPECT_NE(high.find(" 127.000000 "), std::string::npos) << high;
      } else {
        EXPECT_NE(low.find("-127.000000)"), std::string::npos) << low;
        EXPECT_NE(high.find("127.000000)"), std::string::npos) << high;
      }
    }
  }
}

TEST(WldProgram, TheGltfValidatorFindsNoErrorNorWarning) {
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (std::system("command -v node >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "node is not installed";
  }
  if (!std::filesystem::exists(validator)) {
    const std::filesystem::path why = WLD_GLTF_DIR "/not-installed";
    GTEST_SKIP() << "gltf-validator is not installed: "
                 << (std::filesystem::exists(why) ? readFile(why)
                                                  : "npm ci in " WLD_GLTF_DIR " did not run");
  }
  ScratchFolder dir;
  writeFile(dir.path() / "default.WLD", sphere(30, 15, 1));
  writeFile(dir.path() / "large.WLD", sphere(200, 100, 2));
  writeFile(dir.path() / "poles.WLD", sphere(30, 1, 1));
  writeFile(dir.path() / "empty.WLD", " 0 ,\r\n 0 ,\r\n");
  for (const char* name : {"default", "large", "poles", "empty"}) {
    ASSERT_EQ(run(dir, std::string("wld convert ") + name + ".WLD " + name + ".glb").status, 0);
    ASSERT_EQ(
        run(dir, std::string("wld convert --normals ") + name + ".WLD " + name + "-n.glb").status,
        0);
  }
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR
                                 "/validate.js' default.glb default-n.glb large.glb large-n.glb "
                                 "poles.glb poles-n.glb empty.glb empty-n.glb");
  EXPECT_EQ(report.status, 0) << report.output << report.errors;
  EXPECT_EQ(report.output,
            "default.glb errors=0 warnings=0\ndefault-n.glb errors=0 warnings=0\n"
            "large.glb errors=0 warnings=0\nlarge-n.glb errors=0 warnings=0\n"
            "poles.glb errors=0 warnings=0\npoles-n.glb errors=0 warnings=0\n"
            "empty.glb errors=0 warnings=0\nempty-n.glb errors=0 warnings=0\n");
}

// Spheres of every size and type, tiny and huge, through every writer: each file whole; each
// glTF (its JSON parsed) valid with no warning, into a file and into a pipe alike.
TEST(WldProgram, EverySphereConvertsToAValidFileInEveryFormat) {
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  const bool validating =
      std::system("command -v node >/dev/null 2>&1") == 0 && std::filesystem::exists(validator);
  ScratchFolder dir;
  const struct {
    float radius;
    int longitude, latitude;
    float type;
  } spheres[] = {{1e-30f, 3, 1, 2},     {1e-30f, 30, 15, 3},     {0.0033f, 30, 15, 2},
                 {0.0033f, 7, 9, 4},    {127.3f, 1000, 1000, 2}, {127.3f, 3, 2, 1},
                 {98765.43f, 12, 6, 3}, {3e38f, 30, 15, 1},      {3e38f, 8, 5, 4},
                 {1.5e-7f, 5, 3, 4}};
  std::string glbs;
  std::string expected;
  int index = 0;
  for (const auto& s : spheres) {
    const std::string name = "s" + std::to_string(index++);
    SCOPED_TRACE(name);
    writeFile(dir.path() / (name + ".WLD"), testing::worldFileBytes(testing::sphereSettings(
                                                s.radius, s.longitude, s.latitude, s.type)));
    for (const char* options : {"", "--normals ", "--binary "}) {
      for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
        const std::string option = options;
        if ((option == "--normals " && format == "stl") ||
            (option == "--binary " && format != "ply")) {
          continue;
        }
        const std::string out = name + (option.empty() ? "" : option.substr(2, 1)) + "." + format;
        const WldRun file = run(dir, "wld convert " + option + name + ".WLD " + out);
        ASSERT_EQ(file.status, 0) << out << ": " << file.errors;
        const WldRun pipe =
            run(dir, "wld convert " + option + "--to=" + format + " " + name + ".WLD - | cat >p");
        EXPECT_EQ(readFile(dir.path() / "p"), readFile(dir.path() / out)) << out;
        if (format == "glb" || format == "gltf") {
          glbs += " " + out;
          expected += out + " errors=0 warnings=0\n";
        }
      }
    }
  }
  if (!validating) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR "/validate.js'" + glbs);
  EXPECT_EQ(report.status, 0) << report.output << report.errors;
  EXPECT_EQ(report.output, expected);
}

}  // namespace
}  // namespace orbiform

namespace orbiform {
namespace {

// orbiform with these options and answers in `dir`, its status.
int runOrbiform(const ScratchFolder& dir, const std::string& options, const std::string& answers) {
  return run(dir, "'" ORBIFORM_BINARY "' --text " + options + " >/dev/null", answers).status;
}

// The mesh orbiform writes straight from its passes is the file wld convert makes of its
// world file, byte for byte, for every type, format and option both programs take; assimp
// opens each, the glTF validator finds nothing in any glTF.
TEST(DirectMesh, OrbiformWritesWhatWldConvertMakesOfItsWorldFile) {
  ScratchFolder dir;
  struct Option {
    const char* orbiform;  // the options orbiform takes
    const char* convert;   // wld's, the world file having its triangles already
    bool triangles;
  };
  const Option optionSets[] = {{"", "", false},
                               {"--up=y ", "--up=y ", false},
                               {"--binary ", "--binary ", false},
                               {"--triangles ", "", true},
                               {"--triangles ", "--triangles ", false},
                               {"--triangles --up=y --binary ", "--up=y --binary ", true}};
  const bool assimp = haveAssimp();
  std::string glbs;
  std::string expected;
  int index = 0;
  for (const char* answers : {"100\n13\n7\n1\n", "0.0033\n30\n15\n2\n", "127.3\n9\n4\n3\n",
                              "1e20\n8\n5\n1\n", "3e38\n8\n5\n4\n", "\n3\n1\n\n"}) {
    for (const Option& option : optionSets) {
      const std::string world = "w" + std::to_string(index) + ".wld";
      ASSERT_EQ(runOrbiform(
                    dir, std::string(option.triangles ? "--triangles " : "") + "--output=" + world,
                    answers),
                0);
      for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
        const std::string opts = option.orbiform;
        const bool gltf = format == "glb" || format == "gltf";
        if ((gltf && opts.find("--up") != std::string::npos) ||
            (format != "ply" && opts.find("--binary") != std::string::npos)) {
          continue;
        }
        const std::string name = "d" + std::to_string(index++) + "." + format;
        SCOPED_TRACE(answers + opts + name);
        ASSERT_EQ(runOrbiform(dir, opts + "--output=" + name, answers), 0);
        ASSERT_EQ(
            run(dir, "wld convert " + std::string(option.convert) + world + " c." + format).status,
            0);
        // Compared whole, without showing binary bytes.
        EXPECT_TRUE(readFile(dir.path() / name) == readFile(dir.path() / ("c." + format)));
        // assimp drops a mesh of no face (the poles alone); it reads the largest coordinates
        // right (its bounds are the sphere's, a pole at the top).
        if (assimp && std::string(answers) != "\n3\n1\n\n") {
          const WldRun info = run(dir, "assimp info " + name);
          EXPECT_EQ(info.status, 0) << info.output << info.errors;
          const double radius = std::stod(answers);
          const std::string high = field(info.output, "Maximum point");
          const bool yUp = gltf || opts.find("--up=y") != std::string::npos;
          double top = 0;
          ASSERT_EQ(std::sscanf(high.c_str(), yUp ? "(%*f %lf" : "(%*f %*f %lf", &top), 1) << high;
          EXPECT_NEAR(top / radius, 1.0, 1e-6) << high;
        }
        if (gltf) {
          glbs += " " + name;
          expected += name + " errors=0 warnings=0\n";
        }
      }
    }
  }
  // Written into a pipe, the same bytes.
  ASSERT_EQ(run(dir, "'" ORBIFORM_BINARY "' --text --to=glb --output=- 2>/dev/null | cat >p.glb",
                "\n\n\n\n")
                .status,
            0);
  ASSERT_EQ(runOrbiform(dir, "--output=f.glb", "\n\n\n\n"), 0);
  EXPECT_TRUE(readFile(dir.path() / "p.glb") == readFile(dir.path() / "f.glb"));
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (std::system("command -v node >/dev/null 2>&1") != 0 || !std::filesystem::exists(validator)) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR "/validate.js'" + glbs);
  EXPECT_EQ(report.status, 0) << report.errors;
  EXPECT_EQ(report.output, expected);
}

// wld convert --triangles of a mesh with quadrilaterals gives the world file of orbiform
// --triangles: the same diagonal, the same winding.
TEST(DirectMesh, TrianglesIntoAWorldFileAreOrbiformsOwn) {
  ScratchFolder dir;
  const std::string answers = "100\n13\n7\n2\n";
  ASSERT_EQ(runOrbiform(dir, "--triangles --output=t.wld", answers), 0);
  for (const char* mesh : {"q.obj", "q.ply", "q.wld"}) {
    SCOPED_TRACE(mesh);
    ASSERT_EQ(runOrbiform(dir, std::string("--output=") + mesh, answers), 0);
    ASSERT_EQ(run(dir, std::string("wld convert --triangles ") + mesh + " back.wld").status, 0);
    EXPECT_EQ(readFile(dir.path() / "back.wld"), readFile(dir.path() / "t.wld"));
  }
}

// Written Y up and read back with --up=y, the world file comes back byte for byte, through
// OBJ, ASCII PLY and binary PLY alike, its largest whole digits too.
TEST(DirectMesh, UpYAndBackIsTheSameWorldFile) {
  ScratchFolder dir;
  for (const char* answers : {"100\n13\n7\n1\n", "0.0033\n30\n15\n2\n", "127.3\n9\n4\n3\n",
                              "1e20\n8\n5\n1\n", "3e38\n9\n4\n2\n"}) {
    SCOPED_TRACE(answers);
    ASSERT_EQ(runOrbiform(dir, "--output=w.wld", answers), 0);
    for (const char* out :
         {"--up=y --output=u.obj", "--up=y --output=u.ply", "--up=y --binary --output=b.ply"}) {
      SCOPED_TRACE(out);
      ASSERT_EQ(runOrbiform(dir, out, answers), 0);
      const std::string mesh = std::string(out).substr(std::string(out).rfind('=') + 1);
      ASSERT_EQ(run(dir, "wld convert --up=y " + mesh + " back.wld").status, 0);
      EXPECT_EQ(readFile(dir.path() / "back.wld"), readFile(dir.path() / "w.wld"));
    }
  }
}

// One face's corners and texture points, north up, as a file holds them.
struct TexturedFace {
  std::vector<std::array<double, 3>> corners;
  std::vector<std::array<double, 2>> texture;
  std::vector<std::array<double, 3>> normals;  // where the file has them

  friend bool operator==(const TexturedFace&, const TexturedFace&) = default;
};

std::vector<TexturedFace> objFaces(const std::string& obj) {
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<double, 2>> points;
  std::vector<std::array<double, 3>> normals;
  std::vector<TexturedFace> faces;
  std::istringstream lines(obj);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v") {
      std::array<double, 3>& v = vertices.emplace_back();
      words >> v[0] >> v[1] >> v[2];
    } else if (kind == "vt") {
      std::array<double, 2>& t = points.emplace_back();
      words >> t[0] >> t[1];
    } else if (kind == "vn") {
      std::array<double, 3>& n = normals.emplace_back();
      words >> n[0] >> n[1] >> n[2];
    } else if (kind == "f") {
      TexturedFace& face = faces.emplace_back();
      for (std::string corner; words >> corner;) {
        const std::size_t slash = corner.find('/');
        const std::size_t second = corner.find('/', slash + 1);
        face.corners.push_back(vertices.at(std::stoul(corner.substr(0, slash)) - 1));
        if (slash != std::string::npos && second != slash + 1) {
          face.texture.push_back(points.at(std::stoul(corner.substr(slash + 1)) - 1));
        }
        if (slash != std::string::npos && second != std::string::npos) {
          face.normals.push_back(normals.at(std::stoul(corner.substr(second + 1)) - 1));
        }
      }
    }
  }
  return faces;
}

// An ASCII PLY's faces, the texture point under the names `u` and `v` (the vertex's other
// properties skipped by their names).
std::vector<TexturedFace> plyFaces(const std::string& ply, const std::string& u,
                                   const std::string& v) {
  std::istringstream header(ply.substr(0, ply.find("end_header\n")));
  std::vector<std::string> names;
  for (std::string line; std::getline(header, line);) {
    if (line.rfind("property float ", 0) == 0 || line.rfind("property double ", 0) == 0) {
      names.push_back(line.substr(line.rfind(' ') + 1));
    }
  }
  const auto column = [&names](const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    EXPECT_NE(at, names.end()) << name;
    return static_cast<std::size_t>(at - names.begin());
  };
  const bool normals = std::find(names.begin(), names.end(), "nx") != names.end();
  const bool texture = std::find(names.begin(), names.end(), u) != names.end();
  const std::array<std::size_t, 8> columns = {column("x"),
                                              column("y"),
                                              column("z"),
                                              texture ? column(u) : 0,
                                              texture ? column(v) : 0,
                                              normals ? column("nx") : 0,
                                              normals ? column("ny") : 0,
                                              normals ? column("nz") : 0};
  std::istringstream lines(ply.substr(ply.find("end_header\n") + 11));
  const std::size_t countAt = ply.find("element vertex ") + 15;
  const std::size_t vertexCount = std::stoul(ply.substr(countAt));
  std::vector<std::array<double, 8>> vertices(vertexCount);
  std::vector<double> values(names.size());
  for (std::array<double, 8>& vertex : vertices) {
    for (double& value : values) {
      lines >> value;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      vertex[i] = columns[i] < values.size() ? values[columns[i]] : 0;
    }
  }
  std::vector<TexturedFace> faces;
  for (std::size_t size; lines >> size;) {
    TexturedFace& face = faces.emplace_back();
    for (std::size_t i = 0, corner; i < size && lines >> corner; ++i) {
      const std::array<double, 8>& vertex = vertices.at(corner);
      face.corners.push_back({vertex[0], vertex[1], vertex[2]});
      if (texture) {
        face.texture.push_back({vertex[3], vertex[4]});
      }
      if (normals) {
        face.normals.push_back({vertex[5], vertex[6], vertex[7]});
      }
    }
  }
  return faces;
}

// The faces as glTF holds them: each position the nearest 32-bit float, each texture point's v
// counted from the image's top (a float's rounding of 1 - v) and read back.
std::vector<TexturedFace> asGltfHoldsThem(std::vector<TexturedFace> faces) {
  for (TexturedFace& face : faces) {
    for (std::array<double, 3>& corner : face.corners) {
      for (double& value : corner) {
        value = static_cast<float>(value);
      }
    }
    for (std::array<double, 2>& point : face.texture) {
      const float fromTop = 1.0f - static_cast<float>(point[1]);
      point = {static_cast<float>(point[0]), 1.0f - fromTop};
    }
    for (std::array<double, 3>& normal : face.normals) {
      for (double& value : normal) {
        value = static_cast<float>(value);
      }
    }
  }
  return faces;
}

// The bytes a .gltf's base64 digits stand for.
std::string decodedBase64(const std::string& digits) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char digit : digits) {
    if (digit == '=') {
      break;
    }
    group = group << 6 | static_cast<std::uint32_t>(alphabet.find(digit));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xff);
    }
  }
  return bytes;
}

// A textured .gltf holds the glb's binary chunk, byte for byte, in its data: URI.
void expectTheGlbsData(const std::string& gltf, const std::string& glb) {
  const std::string start = "base64,";
  const std::size_t at = gltf.find(start) + start.size();
  std::uint32_t jsonBytes = 0;
  std::memcpy(&jsonBytes, glb.data() + 12, 4);
  EXPECT_TRUE(decodedBase64(gltf.substr(at, gltf.find('"', at) - at)) ==
              glb.substr(20 + jsonBytes + 8));
}

// Every texture point inside the image; no face spans more than one meridian's width in u, so
// none smears across the seam or a pole; each face, counter-clockwise seen from outside as the
// file holds it, counter-clockwise in the image too (north up): the image is not mirrored; a
// pole's corners at the image's top or bottom row. The OBJ keeps its vertices apart from its
// texture points, so its mesh stays closed; glTF and PLY open in the validator and assimp.
TEST(DirectMesh, TextureCoordinatesCoverTheImageUnmirrored) {
  ScratchFolder dir;
  for (const char* options : {"", "--triangles "}) {
    SCOPED_TRACE(options);
    const std::string answers = "10\n12\n6\n2\n";
    ASSERT_EQ(runOrbiform(dir, std::string(options) + "--uv --output=t.obj", answers), 0);
    ASSERT_EQ(runOrbiform(dir, std::string(options) + "--uv --output=t.ply", answers), 0);
    // PLY's texture point under each pair of names its readers take.
    const std::string ply = readFile(dir.path() / "t.ply");
    for (const auto& faces : {objFaces(readFile(dir.path() / "t.obj")), plyFaces(ply, "s", "t"),
                              plyFaces(ply, "texture_u", "texture_v")}) {
      ASSERT_EQ(faces.size(), std::string(options).empty() ? 72u : 120u);
      for (const TexturedFace& face : faces) {
        double low = 1;
        double high = 0;
        double area = 0;
        for (std::size_t c = 0; c < face.texture.size(); ++c) {
          const auto& p = face.texture[c];
          const auto& q = face.texture[(c + 1) % face.texture.size()];
          EXPECT_TRUE(p[0] >= 0 && p[0] <= 1 && p[1] >= 0 && p[1] <= 1);
          low = std::min(low, p[0]);
          high = std::max(high, p[0]);
          area += p[0] * q[1] - q[0] * p[1];
          // A pole (x and y next to nothing) at v = 0 below, 1 above.
          if (std::abs(face.corners[c][0]) < 1e-6 && std::abs(face.corners[c][1]) < 1e-6) {
            EXPECT_EQ(p[1], face.corners[c][2] > 0 ? 1.0 : 0.0);
          }
        }
        EXPECT_LE(high - low, 1.0 / 12 + 1e-6);
        EXPECT_GT(area, 0);
      }
    }
  }
  ASSERT_EQ(run(dir, "wld check t.obj").status, 0);
  ASSERT_EQ(runOrbiform(dir, "--uv --output=t.glb", "\n\n\n\n"), 0);
  ASSERT_EQ(runOrbiform(dir, "--uv --normals --binary --output=n.ply", "\n\n\n\n"), 0);
  if (haveAssimp()) {
    ASSERT_EQ(runOrbiform(dir, "--uv --output=t.gltf", "\n\n\n\n"), 0);
    for (const char* file : {"t.glb", "n.ply", "t.obj", "t.gltf"}) {
      EXPECT_EQ(run(dir, std::string("assimp info ") + file).status, 0) << file;
    }
  }
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (std::system("command -v node >/dev/null 2>&1") != 0 || !std::filesystem::exists(validator)) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  ASSERT_EQ(runOrbiform(dir, "--uv --normals --output=n.glb", "1e-30\n3\n1\n2\n"), 0);
  ASSERT_EQ(runOrbiform(dir, "--uv --output=t.gltf", "\n\n\n\n"), 0);
  ASSERT_EQ(runOrbiform(dir, "--uv --normals --output=n.gltf", "1e-30\n3\n1\n2\n"), 0);
  expectTheGlbsData(readFile(dir.path() / "t.gltf"), readFile(dir.path() / "t.glb"));
  expectTheGlbsData(readFile(dir.path() / "n.gltf"), readFile(dir.path() / "n.glb"));
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR "/validate.js' t.glb n.glb t.gltf n.gltf");
  EXPECT_EQ(report.output,
            "t.glb errors=0 warnings=0\nn.glb errors=0 warnings=0\nt.gltf errors=0 "
            "warnings=0\nn.gltf errors=0 warnings=0\n");
}

// orbiform's own files check sound in every format with every option: a PLY's or glTF's copies
// of a point (the seam and the poles of --uv) are joined by position, and the report says how
// many; without texture points or normals nothing is joined.
TEST(DirectMesh, OrbiformsOwnFilesCheckSound) {
  ScratchFolder dir;
  const char* const optionSets[] = {"",
                                    "--normals ",
                                    "--uv ",
                                    "--uv --normals ",
                                    "--triangles --uv ",
                                    "--up=y --uv --normals ",
                                    "--binary --uv --normals "};
  int index = 0;
  for (const char* answers : {"10\n12\n6\n2\n", "1\n3\n2\n1\n", "127.3\n9\n4\n4\n"}) {
    for (const std::string options : optionSets) {
      for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
        const bool gltf = format == "glb" || format == "gltf";
        if ((format == "stl" && (options.find("--uv") != std::string::npos ||
                                 options.find("--normals") != std::string::npos)) ||
            (gltf && options.find("--up") != std::string::npos) ||
            (format != "ply" && options.find("--binary") != std::string::npos)) {
          continue;
        }
        const std::string name = "o" + std::to_string(index++) + "." + format;
        SCOPED_TRACE(answers + options + name);
        ASSERT_EQ(runOrbiform(dir, options + "--output=" + name, answers), 0);
        const WldRun check = run(dir, "wld check " + name);
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output.substr(0, check.output.find('\n')), name + ": sound");
        const bool joins = options.find("--uv") != std::string::npos ||
                           options.find("--normals") != std::string::npos;
        EXPECT_EQ(check.output.find("\n  joined") != std::string::npos, joins) << check.output;
      }
    }
  }
  // n meridians and L lines: each pole's n copies are one, and each ring's seam copy.
  ASSERT_EQ(runOrbiform(dir, "--uv --output=j.glb", "\n30\n15\n\n"), 0);
  EXPECT_NE(run(dir, "wld check j.glb")
                .output.find("  joined              72 vertices at the position of an earlier one"),
            std::string::npos);
}

// An image goes with every format that takes it: inside a glTF, unchanged (the validator then
// finds every texture point used); in NAME.mtl beside an OBJ; in PLY's TextureFile comment;
// both named from the mesh's folder. The readers at hand find it. The image is the tree's own
// test map.
TEST(DirectMesh, AnImageGoesWithEveryFormatThatTakesIt) {
  ScratchFolder dir;
  ASSERT_EQ(run(dir, "'" ORBIFORM_PICTURES "' map map.png").status, 0);
  const std::string png = readFile(dir.path() / "map.png");
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string answers = "10\n12\n6\n2\n";
  std::string gltfs;
  std::string expected;
  for (const std::string options : {"", "--normals --triangles "}) {
    for (const std::string name : {"g.glb", "g.gltf", "sub/g.glb", "sub/g.gltf"}) {
      SCOPED_TRACE(options + name);
      ASSERT_EQ(runOrbiform(dir, options + "--image=map.png --output=" + name, answers), 0);
      const std::string file = readFile(dir.path() / name);
      if (name.ends_with(".glb")) {
        EXPECT_NE(file.find(png), std::string::npos) << "the image's bytes are not in the glb";
      } else {
        const std::size_t at = file.find("base64,") + 7;
        EXPECT_NE(decodedBase64(file.substr(at, file.find('"', at) - at)).find(png),
                  std::string::npos);
      }
      const std::string copy = "v" + std::to_string(gltfs.size()) + name.substr(name.rfind('.'));
      std::filesystem::copy_file(dir.path() / name, dir.path() / copy);
      gltfs += " " + copy;
      expected += copy + " errors=0 warnings=0 infos=0\n";
    }
  }
  ASSERT_EQ(runOrbiform(dir, "--image=map.png --output=sub/g.ply", answers), 0);
  const std::string ply = readFile(dir.path() / "sub/g.ply");
  EXPECT_EQ(ply.substr(0, ply.find("element")),
            "ply\nformat ascii 1.0\ncomment TextureFile ../map.png\n");
  ASSERT_EQ(runOrbiform(dir, "--image=map.png --output=sub/g.obj", answers), 0);
  const std::string obj = readFile(dir.path() / "sub/g.obj");
  EXPECT_EQ(obj.substr(0, obj.find("\nv ") + 1), "mtllib g.mtl\nusemtl globe\n");
  const std::string mtl = readFile(dir.path() / "sub/g.mtl");
  EXPECT_NE(mtl.find("\nnewmtl globe\n"), std::string::npos) << mtl;
  EXPECT_TRUE(mtl.ends_with("\nmap_Kd ../map.png\n")) << mtl;
  for (const char* file : {"sub/g.obj", "sub/g.ply", "sub/g.glb", "sub/g.gltf"}) {
    EXPECT_EQ(run(dir, std::string("wld check ") + file).status, 0) << file;
  }
  if (haveAssimp()) {
    for (const char* file : {"sub/g.obj", "sub/g.glb", "sub/g.gltf"}) {
      const WldRun info = run(dir, std::string("assimp info ") + file);
      EXPECT_EQ(field(info.output, "Materials"), "1") << file << info.output;
    }
  }
  if (std::system("command -v blender >/dev/null") == 0) {
    writeFile(
        dir.path() / "script",
        "import sys, bpy, numpy\n"
        "numpy.bool = bool  # named by Blender 3.4's importer, gone from its numpy\n"
        "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
        "f = sys.argv[-1]\n"
        "if f.endswith('.obj'):\n"
        "    bpy.ops.import_scene.obj(filepath=f)\n"
        "else:\n"
        "    bpy.ops.import_scene.gltf(filepath=f)\n"
        "o = [o for o in bpy.data.objects if o.type == 'MESH'][0]\n"
        "m = o.active_material\n"
        "i = [n.image for n in m.node_tree.nodes if n.type == 'TEX_IMAGE' and n.image]\n"
        "print('RESULT', len(o.data.uv_layers), '%dx%d' % tuple(i[0].size) if i else 'none')\n");
    for (const char* file : {"sub/g.obj", "sub/g.glb", "sub/g.gltf"}) {
      const WldRun read =
          run(dir, std::string("blender -b --factory-startup --python script -- ") + file);
      const std::size_t at = read.output.find("RESULT ");
      ASSERT_NE(at, std::string::npos) << read.output << read.errors;
      EXPECT_EQ(read.output.substr(at, read.output.find('\n', at) - at), "RESULT 1 1024x512")
          << file;
    }
  }
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (std::system("command -v node >/dev/null 2>&1") != 0 || !std::filesystem::exists(validator)) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR "/validate.js' --infos" + gltfs);
  EXPECT_EQ(report.output, expected) << report.errors;
}

// An image that cannot be used is refused before anything is written, with its reason; so is
// an OBJ's image where no .mtl can stand beside it.
TEST(DirectMesh, AnImageThatCannotServeIsRefusedFirst) {
  ScratchFolder dir;
  writeFile(dir.path() / "map.gif", "GIF89a");
  writeFile(dir.path() / "map.png", readFile(ORBIFORM_GOLDEN_DIR "/default-pass.png"));
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.obj").c_str(), 0600), 0);
  const struct {
    const char* options;
    int status;
    const char* message;
  } cases[] = {
      {"--image=none.png --output=g.obj", 2,
       "orbiform: Cannot open none.png: No such file or directory\n"},
      {"--image=map.gif --output=g.glb", 2,
       "orbiform: Cannot use map.gif as the texture: by its first bytes it is neither PNG nor "
       "JPEG\n"},
      {"--image=map.png --output=fifo.obj", 64,
       "orbiform: --image with OBJ writes a .mtl file beside the OBJ, which fifo.obj (not a "
       "regular file) has not\nTry 'orbiform --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    writeFile(dir.path() / "g.obj", "earlier");
    writeFile(dir.path() / "g.glb", "earlier");
    const WldRun refused =
        run(dir, "'" ORBIFORM_BINARY "' --text " + std::string(c.options), "\n\n\n\n");
    EXPECT_EQ(refused.status, c.status);
    EXPECT_EQ(refused.errors, c.message);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(readFile(dir.path() / "g.obj"), "earlier");
    EXPECT_EQ(readFile(dir.path() / "g.glb"), "earlier");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "g.mtl"));
  }
}

// The counts a file holds, as its format counts them: vertices as written (three a facet in
// STL), faces as written (glTF's triangles).
std::pair<std::uint64_t, std::uint64_t> countsInFile(const std::string& name,
                                                     const std::string& bytes) {
  const auto number = [&](const std::string& after) {
    const std::size_t at = bytes.find(after);
    return at == std::string::npos ? 0 : std::stoull(bytes.substr(at + after.size()));
  };
  if (name.ends_with(".ply")) {
    return {number("element vertex "), number("element face ")};
  }
  if (name.ends_with(".stl")) {
    std::uint32_t facets = 0;
    std::memcpy(&facets, bytes.data() + 80, 4);
    return {3u * facets, facets};
  }
  if (name.ends_with(".obj")) {
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
      vertices += line.starts_with("v ") ? 1u : 0u;
      faces += line.starts_with("f ") ? 1u : 0u;
    }
    return {vertices, faces};
  }
  // glTF: the positions' count and the indices' count over three.
  const std::size_t accessors = bytes.find(R"("accessors":)");
  const std::uint64_t vertices =
      std::stoull(bytes.substr(bytes.find(R"("count":)", accessors) + 8));
  const std::size_t scalar = bytes.find(R"("type":"SCALAR")");
  const std::size_t count = bytes.rfind(R"("count":)", scalar);
  return {vertices, scalar == std::string::npos ? 0 : std::stoull(bytes.substr(count + 8)) / 3};
}

// The final totals line and the end screen show the counts of the file written, in every
// format, with the options that change them.
TEST(DirectMesh, TheTotalsAreTheFilesCounts) {
  ScratchFolder dir;
  int index = 0;
  for (const std::string options : {"", "--uv ", "--uv --triangles ", "--normals --binary ",
                                    "--zone=north --closed --normals ", "--zone=north --closed "}) {
    for (const std::string format : {"obj", "ply", "stl", "glb", "gltf"}) {
      if ((format == "stl" && options.find("--uv") != std::string::npos) ||
          (format == "stl" && options.find("--normals") != std::string::npos) ||
          (format != "ply" && options.find("--binary") != std::string::npos)) {
        continue;
      }
      const std::string name = "c" + std::to_string(index++) + "." + format;
      SCOPED_TRACE(options + name);
      const WldRun ran =
          run(dir, "'" ORBIFORM_BINARY "' --text " + options + "--output=" + name, "1\n13\n7\n2\n");
      ASSERT_EQ(ran.status, 0) << ran.errors;
      const auto [vertices, faces] = countsInFile(name, readFile(dir.path() / name));
      const std::string expected =
          "Total vertices saved:" + std::string(11 - std::to_string(vertices).size(), ' ') +
          std::to_string(vertices) +
          "        Total polygons saved:" + std::string(11 - std::to_string(faces).size(), ' ') +
          std::to_string(faces);
      int shown = 0;
      std::istringstream lines(ran.output);
      for (std::string line; std::getline(lines, line);) {
        if (line.find("Total vertices saved:") != std::string::npos) {
          EXPECT_NE(line.find(expected), std::string::npos) << line << "\n" << expected;
          ++shown;
        }
      }
      EXPECT_EQ(shown, 2);  // the pass's last totals line, and the end screen's
    }
  }
}

// Any format converts to any in one step, as through the world file of the input: from OBJ and
// PLY (the world file's digits) the very file a world file converts to; from the float formats
// the file their world file converts to. What the input holds beyond positions and faces is
// named in a warning, and the output is written all the same.
TEST(WldProgram, AnyFormatConvertsToAnyOther) {
  ScratchFolder dir;
  ASSERT_EQ(runOrbiform(dir, "--output=w.wld", "100\n13\n7\n2\n"), 0);
  const std::string formats[] = {"obj", "ply", "stl", "glb", "gltf"};
  for (const std::string& from : formats) {
    ASSERT_EQ(run(dir, "wld convert w.wld in." + from).status, 0);
    ASSERT_EQ(run(dir, "wld convert in." + from + " in-" + from + ".wld").status, 0);
    for (const std::string& to : formats) {
      if (to == from) {
        continue;
      }
      SCOPED_TRACE(from + " to " + to);
      const std::string options = to == "stl" ? "--triangles " : "--normals --triangles ";
      const WldRun once = run(dir, "wld convert " + options + "in." + from + " out." + to);
      EXPECT_EQ(once.status, 0) << once.errors;
      EXPECT_EQ(once.errors, "");
      const std::string world = from == "obj" || from == "ply" ? "w.wld" : "in-" + from + ".wld";
      ASSERT_EQ(run(dir, "wld convert " + options + world + " ref." + to).status, 0);
      EXPECT_TRUE(readFile(dir.path() / ("out." + to)) == readFile(dir.path() / ("ref." + to)));
    }
  }
}

// Where a file stands a point as several vertices for its texture points or normals (the seam
// and the poles of --uv, the rims of --closed with --normals), an output that no longer tells
// them apart holds the point once: every such file of orbiform's, and an OBJ made from its
// PLY, converts into every format to a file that checks sound; from the PLY and the OBJ, which
// keep the world file's digits, the world file is orbiform's own, byte for byte.
TEST(WldProgram, CopiesOfAPointAreOneWhereTheOutputDropsWhatSetThemApart) {
  ScratchFolder dir;
  const std::string answers = "10\n12\n6\n2\n";
  const struct {
    const char* made;  // orbiform's options for in.FORMAT, and for its world file
    const char* world;
  } sets[] = {{"--uv", ""},
              {"--normals", ""},
              {"--uv --normals", ""},
              {"--normals --zone=north --closed", "--zone=north --closed"}};
  const std::string outputs[] = {"wld", "obj", "ply", "stl", "glb", "gltf"};
  int index = 0;
  for (const auto& set : sets) {
    ASSERT_EQ(runOrbiform(dir, std::string(set.world) + " --output=own.wld", answers), 0);
    for (const std::string input : {"obj", "ply", "binary.ply", "glb", "gltf", "made.obj"}) {
      const std::string in = "in" + std::to_string(index++) + "." + input;
      if (input == "made.obj") {
        ASSERT_EQ(runOrbiform(dir, std::string(set.made) + " --output=made.ply", answers), 0);
        ASSERT_EQ(run(dir, "wld convert made.ply " + in).status, 0);
      } else {
        const std::string binary = input == "binary.ply" ? " --binary" : "";
        ASSERT_EQ(runOrbiform(dir, std::string(set.made) + binary + " --output=" + in, answers), 0);
      }
      for (const std::string& to : outputs) {
        const std::string out = in + "." + to;
        SCOPED_TRACE(std::string(set.made) + ": " + in + " to " + to);
        const WldRun converted = run(dir, "wld convert " + in + " " + out);
        ASSERT_EQ(converted.status, 0) << converted.errors;
        const WldRun check = run(dir, "wld check " + out);
        EXPECT_EQ(check.status, 0) << check.output;
        const bool digits = input.find("ply") != std::string::npos || input == "made.obj";
        if (to == "wld" && digits) {
          EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / "own.wld"));
        }
      }
    }
  }
}

// Between two formats other than the world file, the texture points and normals of a PLY's,
// glTF's or OBJ's vertices go wherever the output takes them: the glTF, the PLY of the other
// encoding and the OBJ of normals alone are the very files orbiform writes with those options,
// from a PLY and from an OBJ (a vertex for each distinct corner); a textured OBJ holds each
// face's corners with the same positions, texture points and normals; from glTF, which holds
// floats and triangles, each face is orbiform's own of --triangles, its corners the nearest
// floats. The OBJ is sound by position, the glTF valid. What the output cannot hold is named in
// a warning, the output then the world file's.
TEST(WldProgram, TexturePointsAndNormalsAreCarriedWhereTheOutputHoldsThem) {
  ScratchFolder dir;
  const std::string answers = "10\n12\n6\n2\n";
  const std::string never = " (materials and images are never carried)\n";
  enum class Same { direct, faces, floats, world };
  const struct {
    const char* made;  // orbiform's options for in.FROM
    const char* from;
    const char* to;
    const char* options;  // wld convert's
    Same same;
    std::string warning;  // after "wld: in.FROM: "
  } cases[] = {
      {"--uv --normals", "ply", "glb", "", Same::direct, ""},
      {"--uv --normals", "ply", "gltf", "", Same::direct, ""},
      {"--uv --normals", "ply", "ply", "--binary ", Same::direct, ""},
      {"--uv --normals --binary", "ply", "ply", "", Same::direct, ""},
      {"--uv --normals --binary", "ply", "glb", "", Same::direct, ""},
      {"--uv --normals", "ply", "obj", "", Same::faces, ""},
      {"--uv", "ply", "gltf", "", Same::direct, ""},
      {"--uv", "ply", "obj", "", Same::faces, ""},
      {"--uv --binary", "ply", "obj", "", Same::faces, ""},
      {"--normals", "ply", "glb", "", Same::direct, ""},
      {"--normals", "ply", "obj", "", Same::direct, ""},
      // --normals with normals of the input's own: the input's are carried.
      {"--normals", "ply", "obj", "--normals ", Same::direct, ""},
      // The input's normals turned with the output's axes; split with its faces.
      {"--normals", "ply", "obj", "--up=y ", Same::direct, ""},
      {"--uv --normals", "ply", "glb", "--triangles ", Same::direct, ""},
      {"--uv --normals", "ply", "stl", "", Same::world,
       "its texture coordinates and normals are not carried: STL holds neither" + never},
      {"--uv", "ply", "stl", "", Same::world,
       "its texture coordinates are not carried: STL holds none" + never},
      {"--normals --binary", "ply", "stl", "", Same::world,
       "its normals are not carried: STL holds none" + never},
      // glTF holds floats and triangles: the faces of orbiform's own file of the output's
      // format, with --triangles, each position the nearest float.
      {"--uv --normals", "glb", "ply", "", Same::floats, ""},
      {"--uv --normals", "gltf", "obj", "", Same::floats, ""},
      {"--uv", "glb", "obj", "--up=y ", Same::floats, ""},
      {"--normals", "gltf", "ply", "--up=y ", Same::floats, ""},
      {"--normals", "glb", "obj", "", Same::floats, ""},
      {"--uv --normals", "glb", "gltf", "", Same::direct, ""},
      {"--uv", "gltf", "glb", "", Same::direct, ""},
      {"--normals", "glb", "gltf", "", Same::direct, ""},
      {"--uv --normals", "glb", "stl", "", Same::world,
       "its texture coordinates and normals are not carried: STL holds neither" + never},
      // An OBJ's vertex for each distinct corner, in the order of its vertices, then texture
      // points, then normals: the order of orbiform's own PLY and glTF.
      {"--uv --normals", "obj", "glb", "", Same::direct, ""},
      {"--uv --normals", "obj", "ply", "--binary ", Same::direct, ""},
      {"--uv", "obj", "gltf", "", Same::direct, ""},
      {"--uv", "obj", "ply", "--up=y ", Same::direct, ""},
      {"--normals", "obj", "ply", "", Same::direct, ""},
      {"--normals", "obj", "glb", "--triangles ", Same::direct, ""},
      {"--uv --normals", "obj", "obj", "", Same::faces, ""},
      {"--uv", "obj", "stl", "", Same::world,
       "its texture coordinates are not carried: STL holds none" + never},
      {"", "ply", "obj", "", Same::world, ""},
  };
  std::string glbs;
  std::string valid;
  int index = 0;
  for (const auto& c : cases) {
    const std::string made = c.made;
    const std::string in = "in." + std::string(c.from);
    const std::string out = "out" + std::to_string(index) + "." + c.to;
    const std::string direct = "direct" + std::to_string(index++) + "." + c.to;
    SCOPED_TRACE(made + " " + in + " to " + out);
    ASSERT_EQ(runOrbiform(dir, made + " --output=" + in, answers), 0);
    const WldRun converted = run(dir, "wld convert " + std::string(c.options) + in + " " + out);
    ASSERT_EQ(converted.status, 0) << converted.errors;
    EXPECT_EQ(converted.errors, c.warning.empty() ? "" : "wld: " + in + ": " + c.warning);
    if (c.same == Same::direct) {
      // orbiform's own file of the same options, its encoding, axes and faces the output's.
      std::string options = made.substr(0, made.find(" --binary"));
      for (const char* option : {"--binary", "--up=y", "--triangles"}) {
        if (std::string(c.options).find(option) != std::string::npos) {
          options += std::string(" ") + option;
        }
      }
      ASSERT_EQ(runOrbiform(dir, options + " --output=" + direct, answers), 0);
      EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / direct));
    } else if (c.same == Same::faces) {
      ASSERT_EQ(
          runOrbiform(dir, made.substr(0, made.find(" --binary")) + " --output=a.ply", answers), 0);
      const std::vector<TexturedFace> faces = objFaces(readFile(dir.path() / out));
      EXPECT_EQ(faces.size(), 72u);
      EXPECT_TRUE(faces == plyFaces(readFile(dir.path() / "a.ply"), "s", "t"));
      const WldRun check = run(dir, "wld check " + out);
      EXPECT_EQ(check.status, 0) << check.output;
      if (haveAssimp()) {
        EXPECT_EQ(run(dir, "assimp info " + out).status, 0);
      }
    } else if (c.same == Same::floats) {
      std::string options = made + " --triangles";
      if (std::string(c.options).find("--up=y") != std::string::npos) {
        options += " --up=y";
      }
      ASSERT_EQ(runOrbiform(dir, options + " --output=" + direct, answers), 0);
      const auto faces = [&](const std::string& name) {
        const std::string bytes = readFile(dir.path() / name);
        return std::string(c.to) == "obj" ? objFaces(bytes) : plyFaces(bytes, "s", "t");
      };
      EXPECT_EQ(faces(out).size(), 120u);
      // Read back as the floats they stand for (twice from the top is once).
      EXPECT_TRUE(asGltfHoldsThem(faces(out)) == asGltfHoldsThem(faces(direct)));
    } else {
      // The file the input's own world file converts to.
      ASSERT_EQ(run(dir, "wld convert " + in + " in.wld").status, 0);
      ASSERT_EQ(run(dir, "wld convert " + std::string(c.options) + "in.wld " + direct).status, 0);
      EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / direct));
    }
    if (std::string(c.to) == "glb" || std::string(c.to) == "gltf") {
      glbs += " " + out;
      valid += out + " errors=0 warnings=0\n";
    }
  }
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (std::system("command -v node >/dev/null 2>&1") != 0 || !std::filesystem::exists(validator)) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  const WldRun report = run(dir, "node '" WLD_GLTF_DIR "/validate.js'" + glbs);
  EXPECT_EQ(report.output, valid);
}

// Every format orbiform writes with --uv, --normals or both, into every format: where the
// output holds them, the texture points and normals are the input's as the output reads them
// and nothing is said: from OBJ and PLY (the world file's digits) and between glTF files, the
// very file orbiform writes of those options; from glTF into OBJ or PLY, each face orbiform's
// own of --triangles as glTF holds it (floats, v counted from the top). Where it holds none, a
// warning names what is left out, and the output is the one the input's world file makes.
TEST(WldProgram, EachFormatsTexturePointsAndNormalsGoIntoEachFormat) {
  ScratchFolder dir;
  const std::string answers = "10\n12\n6\n2\n";
  const struct {
    const char* options;
    const char* named;  // in the warning
    const char* holds;  // "none" or "neither"
  } sets[] = {{"--uv", "texture coordinates", "none"},
              {"--normals", "normals", "none"},
              {"--uv --normals", "texture coordinates and normals", "neither"}};
  const std::string inputs[] = {"obj", "ply", "glb", "gltf"};
  const std::string outputs[] = {"obj", "ply", "glb", "gltf", "stl", "wld"};
  const auto faces = [&](const std::string& name, bool obj) {
    const std::string bytes = readFile(dir.path() / name);
    return obj ? objFaces(bytes) : plyFaces(bytes, "s", "t");
  };
  ASSERT_EQ(runOrbiform(dir, "--output=orbiform.wld", answers), 0);
  for (const auto& set : sets) {
    const std::string made = set.options;
    for (const std::string& to : outputs) {
      if (to != "wld" && to != "stl") {
        ASSERT_EQ(runOrbiform(dir, made + " --output=direct." + to, answers), 0);
        ASSERT_EQ(runOrbiform(dir, made + " --triangles --output=split." + to, answers), 0);
      }
    }
    for (const std::string& from : inputs) {
      const std::string in = "in." + from;
      ASSERT_EQ(runOrbiform(dir, made + " --output=" + in, answers), 0);
      ASSERT_EQ(run(dir, "wld convert " + in + " own.wld").status, 0);
      const bool floats = from == "glb" || from == "gltf";
      for (const std::string& to : outputs) {
        SCOPED_TRACE(made + ": " + from + " to " + to);
        const std::string out = "out." + to;
        const WldRun converted = run(dir, "wld convert " + in + " " + out);
        ASSERT_EQ(converted.status, 0) << converted.errors;
        if (to == "stl" || to == "wld") {
          EXPECT_EQ(converted.errors,
                    "wld: " + in + ": its " + set.named +
                        " are not carried: " + (to == "stl" ? "STL" : "a world file") + " holds " +
                        set.holds + " (materials and images are never carried)\n");
          if (to == "stl") {
            ASSERT_EQ(run(dir, "wld convert own.wld own.stl").status, 0);
            EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / "own.stl"));
          } else if (!floats) {
            EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / "orbiform.wld"));
          }
          continue;
        }
        EXPECT_EQ(converted.errors, "");
        if (floats && (to == "obj" || to == "ply")) {
          EXPECT_TRUE(asGltfHoldsThem(faces(out, to == "obj")) ==
                      asGltfHoldsThem(faces("split." + to, to == "obj")));
        } else if (to == "obj") {
          // One vertex a corner's texture point: orbiform's own OBJ holds each point once.
          EXPECT_TRUE(faces(out, true) == faces("direct.obj", true));
        } else {
          EXPECT_TRUE(readFile(dir.path() / out) == readFile(dir.path() / ("direct." + to)));
        }
      }
    }
  }
}

// A mesh its format cannot hold is refused before the passes, with its size; an earlier file
// stays as it was.
TEST(DirectMesh, AFormatsLimitsAreJudgedBeforeThePasses) {
  ScratchFolder dir;
  const struct {
    const char* options;
    const char* answers;
    const char* message;
  } cases[] = {
      {"--output=big.stl", "1\n70000\n70000\n1\n",
       "Cannot save big.stl: 9799860000 triangles are more than STL can count (2^32 - 1)"},
      {"--output=big.glb", "1\n40000\n40000\n1\n",
       "Cannot save big.glb: the mesh needs 19199520764 bytes, more than a binary glTF file can "
       "hold (4 GiB)"},
      {"--binary --output=big.ply", "1\n70000\n70000\n1\n",
       "Cannot save big.ply: 4899930002 vertices are more than binary PLY can name (2^32)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string name = std::string(c.options).substr(std::string(c.options).find('=') + 1);
    writeFile(dir.path() / name, "earlier");
    const WldRun refused =
        run(dir, "'" ORBIFORM_BINARY "' --text " + std::string(c.options), c.answers);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors, "orbiform: " + std::string(c.message) + "\n");
    EXPECT_EQ(readFile(dir.path() / name), "earlier");
  }
}

// A tally of wld check's JSON report.
std::uint64_t reportedCount(const std::string& json, const std::string& tally) {
  const std::string key = "\"" + tally + "\": {\"count\": ";
  const std::size_t at = json.find(key);
  return at == std::string::npos ? ~std::uint64_t{0}
                                 : std::stoull(json.substr(at + key.size(), 20));
}

// Type 1's whole numbers collapse the faces of small spheres: orbiform says how many of the
// file's faces have no area, as wld check finds them in each format (where a check joins
// corners by position, as it does STL's, a face whose corners meet counts as repeated corners
// rather than no area), and says nothing where there are none or the type writes fractions.
// The run and its status are the same either way.
TEST(DirectMesh, AWarningCountsTheFacesWithoutAreaAsTheCheckDoes) {
  ScratchFolder dir;
  const struct {
    const char* settings;
    bool someFlat;
  } cases[] = {
      {"--radius=1 --longitude=30 --latitude=15 --type=1", true},
      {"--radius=20 --longitude=64 --latitude=32 --type=1", true},
      {"--radius=2 --longitude=16 --latitude=8 --type=1 --triangles", true},
      {"--radius=2 --longitude=30 --latitude=15 --type=1 --zone=north --closed", true},
      {"--radius=127 --longitude=30 --latitude=15 --type=1", false},
      {"--radius=1 --longitude=30 --latitude=15 --type=2", false},
      // Rings of more points than are kept a ring at a time.
      {"--radius=1 --longitude=8193 --latitude=3 --type=1", true},
      // Odd meridians, an even count of bands; a sector's fans and discs.
      {"--radius=1 --longitude=7 --latitude=4 --type=1", true},
      {"--radius=3 --longitude=31 --latitude=16 --type=1 --sector=-90,45 --closed", true},
      {"--radius=3 --longitude=12 --latitude=6 --type=1 --sector=0,90 --closed --triangles", true},
      // Whole values past 2^24 (the corners on both sides of it), past 2^53 and past 2^63; a
      // tall sphere whose huge heights and small rings leave faces in a line.
      {"--radius=16777216 --longitude=30 --latitude=15 --type=1", false},
      {"--radius=1e17 --longitude=30 --latitude=15 --type=1", false},
      {"--radius=1e20 --longitude=30 --latitude=15 --type=1 --closed --zone=0,90", false},
      {"--radius=1 --longitude=30 --latitude=15 --type=1 --scale=1,1,1e20", true},
      {"--radius=4 --longitude=30 --latitude=15 --type=1 --scale=1,1,3e6", true},
  };
  for (const auto& c : cases) {
    for (const char* name : {"a.wld", "a.obj", "a.ply", "a.stl", "a.glb", "a.gltf"}) {
      SCOPED_TRACE(std::string(c.settings) + " " + name);
      const WldRun made =
          run(dir, "'" ORBIFORM_BINARY "' --text " + std::string(c.settings) + " --output=" + name);
      ASSERT_EQ(made.status, 0) << made.errors;
      EXPECT_NE(made.output.find(std::string("    File saved as ") + name + "!\n"),
                std::string::npos);
      const WldRun checked = run(dir, std::string("wld check --json ") + name);
      const std::uint64_t flat = reportedCount(checked.output, "noArea") +
                                 reportedCount(checked.output, "repeatedCorners");
      EXPECT_EQ(flat > 0, c.someFlat) << checked.output;
      EXPECT_EQ(made.errors, flat == 0 ? std::string()
                                       : "orbiform: warning: " + std::to_string(flat) +
                                             " faces of " + name +
                                             " have no area: output type 1 takes every "
                                             "coordinate down to a whole number; --type=2 "
                                             "writes floats\n");
    }
  }
}

// The normals are of unit length and along the vertex, outwards, for float output, where the
// vertex is the pass's own point.
TEST(DirectMesh, NormalsAreExactUnitVectorsAlongTheVertex) {
  ScratchFolder dir;
  ASSERT_EQ(runOrbiform(dir, "--normals --output=n.obj", "50\n12\n6\n2\n"), 0);
  std::istringstream lines(readFile(dir.path() / "n.obj"));
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("v ", 0) != 0) {
      continue;
    }
    double v[3];
    double n[3];
    std::string normalLine;
    ASSERT_TRUE(std::getline(lines, normalLine));
    ASSERT_EQ(std::sscanf(line.c_str(), "v %lf %lf %lf", &v[0], &v[1], &v[2]), 3);
    ASSERT_EQ(std::sscanf(normalLine.c_str(), "vn %lf %lf %lf", &n[0], &n[1], &n[2]), 3);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-6) << normalLine;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(n[axis] * 50.0, v[axis], 1e-4) << line << " / " << normalLine;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 62);
}

}  // namespace
}  // namespace orbiform

namespace orbiform {
namespace {

// The PLY readers of the tools at hand find the texture points, ASCII and binary alike: Debian's
// VTK through its Python module, Blender's importer, assimp; each says how many vertices, and the
// texture point of the first vertex (the south pole's first copy, in the middle of its column).
TEST(DirectMesh, OutsideReadersFindThePlysTexturePoints) {
  ScratchFolder dir;
  ASSERT_EQ(runOrbiform(dir, "--uv --output=a.ply", "\n6\n4\n\n"), 0);
  ASSERT_EQ(runOrbiform(dir, "--uv --normals --binary --output=b.ply", "\n6\n4\n\n"), 0);
  const std::string expected = "33 0.75 0\n";
  struct Reader {
    const char* name;
    const char* present;  // a command that succeeds where the reader is installed
    std::string script;   // prints the vertex count, u and v of vertex 0
    std::string run;      // runs the script on the file named last
  };
  const Reader readers[] = {
      {"VTK (Debian's python3-vtk9)", "/usr/bin/python3 -c 'import vtk' 2>/dev/null",
       "import sys, vtk\n"
       "r = vtk.vtkPLYReader()\n"
       "r.SetFileName(sys.argv[-1])\n"
       "r.Update()\n"
       "o = r.GetOutput()\n"
       "t = o.GetPointData().GetTCoords()\n"
       "print(o.GetNumberOfPoints(), '%g %g' % t.GetTuple2(0) if t else 'none')\n",
       "/usr/bin/python3 script"},
      {"Blender", "command -v blender >/dev/null",
       "import sys, bpy\n"
       "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
       "bpy.ops.import_mesh.ply(filepath=sys.argv[-1])\n"
       "m = bpy.context.selected_objects[0].data\n"
       "uv = [tuple(m.uv_layers[0].data[l.index].uv) for l in m.loops if l.vertex_index == 0]\n"
       "print('RESULT', len(m.vertices), '%g %g' % uv[0] if m.uv_layers and uv else 'none')\n",
       "blender -b --factory-startup --python script --"},
      // assimp holds its vertices in its own order: the point is looked for among them all.
      {"assimp", "command -v assimp >/dev/null",
       "assimp export \"$1\" out.obj >/dev/null &&\n"
       "awk '/^vt /{n++; if ($2 + 0 == 0.75 && $3 + 0 == 0) t = \"0.75 0\"} END{print n, t}' "
       "out.obj\n",
       "sh script"},
  };
  std::string missing;
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    if (std::system(reader.present) != 0) {
      missing += std::string(missing.empty() ? "" : ", ") + reader.name;
      continue;
    }
    writeFile(dir.path() / "script", reader.script);
    for (const char* file : {"a.ply", "b.ply"}) {
      SCOPED_TRACE(file);
      const WldRun read = run(dir, reader.run + " " + file);
      ASSERT_EQ(read.status, 0) << read.output << read.errors;
      const std::size_t result = read.output.find("RESULT ");
      const std::string said =
          result == std::string::npos ? read.output : read.output.substr(result + 7);
      EXPECT_EQ(said.substr(0, said.find('\n') + 1), expected) << read.output;
    }
  }
  if (!missing.empty()) {
    GTEST_SKIP() << "not installed, so not tried: " << missing;
  }
}

}  // namespace
}  // namespace orbiform

// The shapes from outside: every format of every shape is what wld converts the world file of
// the same settings into, wld judges the closed ones sound, and tools that no one here wrote
// open them (assimp, the glTF validator, admesh).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

struct Shell {
  int status = -1;
  std::string output;
};

// Runs a shell command line in `directory`, "orbiform" and "wld" standing for the programs.
Shell run(const ScratchFolder& directory, const std::string& commandLine,
          const std::string& input = "") {
  const auto& dir = directory.path();
  writeFile(dir / ".stdin", input);
  const std::string script = dir / ".command";
  writeFile(script, "orbiform() { '" ORBIFORM_BINARY "' \"$@\"; }\nwld() { '" WLD_BINARY
                    "' \"$@\"; }\ncd '" +
                        dir.string() + "' && exec <.stdin >.stdout 2>&1\n" + commandLine + "\n");
  const int raw = std::system(("sh '" + script + "'").c_str());
  Shell result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.output = readFile(dir / ".stdout");
  return result;
}

bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

struct ShapeCase {
  const char* options;
  const char* answers;
  bool closed;
};

// Domes, bowls and bands; sectors narrow, wide and across +-180; the smallest; placed; every
// output type.
const ShapeCase shapeCases[] = {
    {"--zone=north --closed", "50\n24\n6\n2\n", true},
    {"--zone=south --closed", "10\n3\n1\n3\n", true},
    {"--zone=-30,45 --closed", "127\n9\n5\n1\n", true},
    {"--zone=-20,20", "20\n8\n3\n4\n", false},
    {"--sector=10,40 --closed", "5\n3\n4\n2\n", true},
    {"--sector=150,-150 --zone=-60,70 --closed", "100\n7\n5\n3\n", true},
    {"--sector=-170,160", "100\n11\n4\n2\n", false},
    {"--zone=0,90 --sector=-90,90 --scale=2,0.5,3 --centre=10,-5,7 --closed", "30\n10\n6\n2\n",
     true},
    {"--scale=1,1,0.25 --center=0,0,1e6", "1000\n16\n9\n3\n", true},
};

// Every format of every shape: the bytes of wld's conversion of its world file (with the same
// --up, --binary and --triangles), a sound mesh where it is closed, and one that the tools open.
TEST(ShapeProgram, EveryFormatIsTheConvertedWorldFileAndOpens) {
  ScratchFolder dir;
  const bool assimp = have("assimp");
  const bool admesh = have("admesh");
  std::string glbs;
  std::string expected;
  int index = 0;
  for (const ShapeCase& c : shapeCases) {
    for (const char* extra : {"", "--triangles ", "--up=y --binary ", "--normals ", "--uv "}) {
      const std::string more = extra;
      const bool normals = more.find("--normals") != std::string::npos;
      const bool uv = more.find("--uv") != std::string::npos;
      if (uv && (c.closed || std::string(c.options).find("150,-150") != std::string::npos)) {
        continue;
      }
      const std::string triangles =
          more.find("--triangles") != std::string::npos ? "--triangles " : "";
      const std::string world = "w" + std::to_string(index) + ".wld";
      SCOPED_TRACE(std::string(c.options) + " " + more + c.answers);
      ASSERT_EQ(
          run(dir, "orbiform --text " + triangles + c.options + " --output=" + world, c.answers)
              .status,
          0);
      if (c.closed) {
        const Shell check = run(dir, "wld check " + world);
        EXPECT_EQ(check.status, 0) << check.output;
      }
      for (const std::string format : {"obj", "ply", "stl", "glb"}) {
        if ((format == "glb" && more.find("--up") != std::string::npos) ||
            (format != "ply" && more.find("--binary") != std::string::npos) ||
            (format == "stl" && (normals || uv))) {
          continue;
        }
        const std::string name = "d" + std::to_string(index++) + "." + format;
        SCOPED_TRACE(name);
        const Shell made =
            run(dir, "orbiform --text " + more + c.options + " --output=" + name, c.answers);
        ASSERT_EQ(made.status, 0) << made.output;
        if (!normals && !uv) {
          std::string convert;
          if (more.find("--up") != std::string::npos) {
            convert += "--up=y ";
          }
          if (format == "ply" && more.find("--binary") != std::string::npos) {
            convert += "--binary ";
          }
          ASSERT_EQ(run(dir, "wld convert " + convert + world + " c." + format).status, 0);
          EXPECT_TRUE(readFile(dir.path() / name) == readFile(dir.path() / ("c." + format)));
        }
        // A closed shape is sound; where a format repeats vertices for their normals, by
        // position.
        if (c.closed) {
          const Shell check = run(dir, "wld check " + name);
          EXPECT_EQ(check.status, 0) << check.output;
        }
        if (assimp) {
          const Shell info = run(dir, "assimp info " + name);
          EXPECT_EQ(info.status, 0) << info.output;
        }
        if (admesh && format == "stl" && c.closed) {
          const Shell report = run(dir, "admesh " + name);
          EXPECT_NE(report.output.find("Number of parts       :     1"), std::string::npos)
              << report.output;
          for (const char* none : {"Backwards edges       :     0", "Edges fixed           :     0",
                                   "Facets with 1 disconnected edge  :     0"}) {
            EXPECT_NE(report.output.find(none), std::string::npos) << report.output;
          }
        }
        if (format == "glb") {
          glbs += " " + name;
          expected += name + " errors=0 warnings=0\n";
        }
      }
    }
  }
  const std::filesystem::path validator = WLD_GLTF_DIR "/node_modules/gltf-validator";
  if (!have("node") || !std::filesystem::exists(validator)) {
    GTEST_SKIP() << "node or the gltf-validator is not installed";
  }
  const Shell report = run(dir, "node '" WLD_GLTF_DIR "/validate.js'" + glbs);
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(report.output, expected);
}

// A shape beyond the 32-bit floats that a format holds is refused before anything is written;
// the same shape in a format of 64-bit values is written, through the chunks too.
TEST(ShapeProgram, BeyondTheFloatRangeIsRefusedWhereFloatsHoldIt) {
  ScratchFolder dir;
  const std::string far = "--scale=3,1,1 --text --output=";
  for (const char* name : {"f.stl", "f.glb", "f2.wld"}) {
    SCOPED_TRACE(name);
    const Shell refused = run(dir, "orbiform " + far + name, "2e38\n5\n4\n2\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find("beyond the 32-bit floats of"), std::string::npos)
        << refused.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
  }
  for (const char* name : {"f.obj", "f3.wld"}) {
    EXPECT_EQ(run(dir, "orbiform " + far + name, "2e38\n5\n4\n3\n").status, 0) << name;
  }
  // Placed near the float limit: written, and the same by every path.
  const std::string limit = "--scale=1e30,1,1 --centre=-3e38,0,0 --text ";
  ASSERT_EQ(run(dir, "orbiform " + limit + "--output=l.obj", "127\n40\n30\n2\n").status, 0);
  ASSERT_EQ(
      run(dir, "orbiform " + limit + "--output=- --to=obj | cat >p.obj", "127\n40\n30\n2\n").status,
      0);
  EXPECT_TRUE(readFile(dir.path() / "l.obj") == readFile(dir.path() / "p.obj"));
}

// An open shape's only faults are its open edges: wld check finds them, and with --open takes
// the mesh as sound and counts the loops they make; any other fault still counts.
TEST(ShapeProgram, CheckOpenCountsTheBoundaryLoops) {
  ScratchFolder dir;
  const struct {
    const char* options;
    const char* loops;
  } cases[] = {
      {"--zone=north", "1"},
      {"--zone=-30,45", "2"},
      {"--sector=-30,60", "1"},
      {"--sector=170,-170 --zone=-20,20 --triangles", "1"},
      {"", "0"},
      {"--zone=north --closed", "0"},
  };
  int index = 0;
  for (const auto& c : cases) {
    for (const char* format : {"wld", "obj", "glb"}) {
      const std::string name = "o" + std::to_string(index++) + "." + format;
      SCOPED_TRACE(std::string(c.options) + " " + name);
      ASSERT_EQ(run(dir, "orbiform --text " + std::string(c.options) + " --output=" + name,
                    "10\n12\n6\n2\n")
                    .status,
                0);
      const bool closed = std::string(c.loops) == "0";
      EXPECT_EQ(run(dir, "wld check " + name).status, closed ? 0 : 1);
      const Shell open = run(dir, "wld check --open " + name);
      EXPECT_EQ(open.status, 0) << open.output;
      EXPECT_NE(open.output.find(": sound\n"), std::string::npos) << open.output;
      EXPECT_NE(open.output.find("  boundary loops      " + std::string(c.loops) + "\n"),
                std::string::npos)
          << open.output;
      const Shell json = run(dir, "wld check --json --open " + name);
      EXPECT_NE(json.output.find("\"boundaryLoops\": " + std::string(c.loops) + ","),
                std::string::npos)
          << json.output;
    }
  }
  // A face turned is still a fault.
  writeFile(dir.path() / "turned.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 3 4\n");
  const Shell turned = run(dir, "wld check --open turned.obj");
  EXPECT_EQ(turned.status, 1) << turned.output;
}

}  // namespace
}  // namespace orbiform

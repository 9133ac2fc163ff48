// liborbiform against the programs: the same files byte for byte, the same refusals, the
// counts of the files they write, and a stopped call that leaves the earlier file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "library_settings.h"
#include "orbiform/orbiform.h"
#include "support/mesh_fixtures.h"
#include "support/program_runner.h"

namespace {

using orbiform::testing::ProgramOptions;
using orbiform::testing::ProgramRun;
using orbiform::testing::readFile;
using orbiform::testing::runProgramIn;
using orbiform::testing::ScratchFolder;
using orbiform::testing::writeFile;

struct Case {
  const char* name;  // the file's name, which tells its format
  std::vector<std::string> options;
  orbiform::Settings settings;
};

using orbiform::testing::settingsOf;

template <typename Change>
orbiform::Settings with(orbiform::Settings settings, Change change) {
  change(settings);
  return settings;
}

std::vector<std::string> answers(const orbiform::Settings& s, const std::string& path) {
  const auto text = [](double value) {
    std::string shown = std::to_string(value);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
      shown.pop_back();
    }
    return shown;
  };
  return {"--precision=" + text(s.radius), "--longitude=" + text(s.longitude),
          "--latitude=" + text(*s.latitude), "--type=" + text(s.type), "--output=" + path};
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = [] {
    const orbiform::Settings base = settingsOf(127, 30, 15, 1);
    const orbiform::Settings small = settingsOf(2.5, 7, 4, 3);
    return std::vector<Case>{
        {"DAZAZOVO.WLD", {}, base},
        {"a.wld",
         {"--triangles"},
         with(settingsOf(10, 12, 6, 2), [](auto& s) { s.triangles = true; })},
        {"b.obj", {}, small},
        {"c.obj",
         {"--uv", "--normals", "--up=y"},
         with(small,
              [](auto& s) {
                s.uv = s.normals = true;
                s.up = orbiform::Up::y;
              })},
        {"d.ply",
         {"--binary", "--normals", "--uv"},
         with(settingsOf(9, 5, 3, 4), [](auto& s) { s.binary = s.normals = s.uv = true; })},
        {"e.ply", {"--triangles"}, with(small, [](auto& s) { s.triangles = true; })},
        {"f.stl", {"--up=y"}, with(base, [](auto& s) { s.up = orbiform::Up::y; })},
        {"g.glb", {"--normals", "--uv"}, with(small, [](auto& s) { s.normals = s.uv = true; })},
        {"h.glb", {}, settingsOf(1, 3, 1, 2)},
        {"l.gltf", {"--normals", "--uv"}, with(small, [](auto& s) { s.normals = s.uv = true; })},
        {"i.dat", {"--to=stl"}, with(small, [](auto& s) { s.format = orbiform::Format::stl; })},
        {"j.glb",
         {"--zone=0,90", "--sector=150,-150", "--closed"},
         with(small,
              [](auto& s) {
                s.zone = std::array{0.0, 90.0};
                s.sector = std::array{150.0, -150.0};
                s.closed = true;
              })},
        {"k.ply",
         {"--scale=1,2,0.5", "--centre=10,-4,3", "--triangles"},
         with(small,
              [](auto& s) {
                s.scale = std::array{1.0, 2.0, 0.5};
                s.centre = std::array{10.0, -4.0, 3.0};
                s.triangles = true;
              })},
    };
  }();
  return table;
}

std::string programFile(const Case& c, ScratchFolder& folder) {
  ProgramOptions options;
  options.arguments = answers(c.settings, c.name);
  options.arguments.insert(options.arguments.end(), c.options.begin(), c.options.end());
  const ProgramRun run = runProgramIn(folder.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return readFile(folder.path() / c.name);
}

TEST(LibraryAgainstProgram, WritesTheProgramsBytesByNameAndIntoADescriptor) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder programs;
    const std::string expected = programFile(c, programs);
    ScratchFolder ours;
    const std::string path = (ours.path() / c.name).string();
    orbiform::write(c.settings, path);
    EXPECT_TRUE(readFile(path) == expected);

    // A descriptor takes the format from the settings, as it has no name.
    orbiform::Settings named = c.settings;
    named.format = orbiform::Format::world;
    for (const auto& [suffix, format] : {std::pair{".obj", orbiform::Format::obj},
                                         {".ply", orbiform::Format::ply},
                                         {".stl", orbiform::Format::stl},
                                         {".glb", orbiform::Format::glb},
                                         {".gltf", orbiform::Format::gltf}}) {
      if (std::string(c.name).ends_with(suffix)) {
        named.format = format;
      }
    }
    if (c.settings.format) {
      named.format = c.settings.format;
    }
    const std::string fdPath = (ours.path() / "by-descriptor").string();
    const int fd = ::open(fdPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    orbiform::write(named, fd);
    ::close(fd);
    EXPECT_TRUE(readFile(fdPath) == expected);

    // The counts of the file the program wrote, as wld check finds them by its name (the
    // polygons as the format holds them: triangles in STL and glTF).
    if (c.settings.format) {
      continue;
    }
    const orbiform::Counts counts = orbiform::counts(c.settings, path);
    const std::string report = orbiform::check(path);
    for (const auto& [key, count] :
         {std::pair{"vertices", counts.vertices}, std::pair{"polygons", counts.polygons}}) {
      EXPECT_NE(report.find("\"" + std::string(key) + "\": " + std::to_string(count) + ","),
                std::string::npos)
          << report;
    }
    if (counts.bytes) {
      EXPECT_EQ(*counts.bytes, expected.size());
    }
  }
}

// With an image: the same file, and beside an OBJ the same .mtl, saved as the program saves it.
TEST(LibraryAgainstProgram, WritesTheProgramsTexturedFilesAndMaterials) {
  const std::string map = readFile(ORBIFORM_GOLDEN_DIR "/default-pass.png");
  for (const char* name : {"g.obj", "g.ply", "g.glb", "g.gltf"}) {
    SCOPED_TRACE(name);
    ScratchFolder programs;
    ScratchFolder ours;
    writeFile(programs.path() / "map.png", map);
    writeFile(ours.path() / "map.png", map);
    orbiform::Settings settings = settingsOf(3, 8, 4, 3);
    ProgramOptions options;
    options.arguments = answers(settings, name);
    options.arguments.push_back("--image=map.png");
    const ProgramRun run = runProgramIn(programs.path(), options);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    settings.image = (ours.path() / "map.png").string();
    orbiform::write(settings, (ours.path() / name).string());
    EXPECT_TRUE(readFile(ours.path() / name) == readFile(programs.path() / name));
    EXPECT_EQ(ours.listing(), programs.listing());
    if (std::string(name) == "g.obj") {
      EXPECT_EQ(readFile(ours.path() / "g.mtl"), readFile(programs.path() / "g.mtl"));
    }
  }
  orbiform::Settings unreadable = settingsOf(3, 8, 4, 3);
  unreadable.image = "/nonexistent/map.png";
  ScratchFolder folder;
  EXPECT_THROW(orbiform::write(unreadable, (folder.path() / "g.glb").string()), orbiform::IoError);
  EXPECT_EQ(folder.listing(), "");
}

// A dome made through the library has open edges around its rim: faults to a plain check,
// sound with open edges allowed, its one rim counted as a boundary loop.
TEST(LibraryAgainstProgram, ChecksADomeAsWldCheckOpenDoes) {
  ScratchFolder folder;
  orbiform::Settings dome = settingsOf(3, 8, 4, 3);
  dome.zone = std::array<double, 2>{0, 90};
  const struct {
    const char* name;
    bool open;
    const char* status;
    const char* loops;  // the report's boundaryLoops line, or none
  } cases[] = {
      {"d.wld", false, "faults", nullptr},
      {"d.wld", true, "sound", "\"boundaryLoops\": 1,"},
      {"d.obj", false, "faults", nullptr},
      {"d.obj", true, "sound", "\"boundaryLoops\": 1,"},
      {"d.stl", true, "sound", "\"boundaryLoops\": 1,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.open ? " open" : ""));
    const std::string path = (folder.path() / c.name).string();
    orbiform::write(dome, path);
    const std::string report = orbiform::check(path, {}, {}, {.open = c.open});
    EXPECT_NE(report.find("\"status\": \"" + std::string(c.status) + "\""), std::string::npos)
        << report;
    EXPECT_EQ(report.find("\"boundaryLoops\""), c.loops ? report.find(c.loops) : std::string::npos)
        << report;
  }
}

TEST(LibraryAgainstProgram, CountsAsTheExampleSays) {
  orbiform::Settings s;
  s.longitude = 64;
  s.latitude = 32;
  s.type = 2;
  const orbiform::Counts c = orbiform::counts(s);
  EXPECT_EQ(c.vertices, 1986u);
  EXPECT_EQ(c.polygons, 64u * 32u);
  EXPECT_FALSE(c.bytes);
}

// Each refusal in the program's words: the line it ends with after its name.
TEST(LibraryAgainstProgram, RefusesWithTheProgramsReasons) {
  const std::vector<std::pair<std::vector<std::string>, orbiform::Settings>> refused{
      {{"--latitude=15.5"}, settingsOf(127, 30, 15.5, 1)},
      {{"--precision=0"}, settingsOf(0, 30, 15, 1)},
      {{"--longitude=2"}, settingsOf(127, 2, 15, 1)},
      {{"--type=5"}, settingsOf(127, 30, 15, 5)},
      {{"--precision=1e300"}, settingsOf(1e300, 30, 15, 1)},
      {{"--longitude=31"}, with(settingsOf(127, 31, 15, 1), [](auto& s) { s.latitude.reset(); })},
      {{"--normals"}, with(settingsOf(127, 30, 15, 1), [](auto& s) { s.normals = true; })},
      {{"--output=x.stl", "--uv"}, with(settingsOf(127, 30, 15, 1), [](auto& s) { s.uv = true; })},
      {{"--output=x.glb", "--up=y"},
       with(settingsOf(127, 30, 15, 1), [](auto& s) { s.up = orbiform::Up::y; })},
      {{"--output=x.obj", "--to=ply"},
       with(settingsOf(127, 30, 15, 1), [](auto& s) { s.format = orbiform::Format::ply; })},
  };
  for (const auto& [words, settings] : refused) {
    SCOPED_TRACE(words[0]);
    ScratchFolder folder;
    ProgramOptions options;
    options.arguments = {"--precision=127", "--longitude=30", "--latitude=15", "--type=1"};
    options.arguments.insert(options.arguments.end(), words.begin(), words.end());
    if (words[0] == "--longitude=31") {
      // Its default offered, and taken by an empty answer.
      options.arguments.erase(options.arguments.begin() + 2);
      options.input = "\n";
    }
    const ProgramRun run = runProgramIn(folder.path(), options);
    ASSERT_NE(run.exitStatus, 0);
    const std::string said = run.errors.substr(0, run.errors.find('\n'));
    std::string path;
    for (const std::string& word : words) {
      if (word.starts_with("--output=")) {
        path = word.substr(9);
      }
    }
    const std::optional<std::string> reason = orbiform::validate(settings, path);
    ASSERT_TRUE(reason);
    EXPECT_EQ("orbiform: " + *reason, said);
    EXPECT_THROW(
        orbiform::write(settings, (folder.path() / (path.empty() ? "x.wld" : path)).string()),
        orbiform::SettingsError);
  }
}

// Each answer takes longer than the library's interval between questions, so that every turn
// asks and the third question comes however fast the file is made.
TEST(LibraryAgainstProgram, AStoppedWriteLeavesTheEarlierFile) {
  for (const char* name : {"DAZAZOVO.WLD", "s.obj", "s.glb", "s.ply"}) {
    SCOPED_TRACE(name);
    ScratchFolder folder;
    const auto path = folder.path() / name;
    writeFile(path, orbiform::testing::earlierMesh);
    int polls = 0;
    const orbiform::StopCallback stop = [&polls] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return ++polls == 3;
    };
    EXPECT_THROW(orbiform::write(settingsOf(100, 400, 300, 3), path.string(), stop),
                 orbiform::Stopped);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(readFile(path), orbiform::testing::earlierMesh);
    EXPECT_EQ(folder.listing(), std::string(name) + "\n");
  }
}

TEST(LibraryAgainstProgram, AFileThatCannotBeMadeIsAnIoErrorInTheProgramsWords) {
  ScratchFolder folder;
  const std::string path = (folder.path() / "missing" / "x.obj").string();
  ProgramOptions options;
  options.arguments = {"--precision=1", "--longitude=3", "--latitude=1", "--type=1",
                       "--output=" + path};
  const ProgramRun run = runProgramIn(folder.path(), options);
  try {
    orbiform::write(settingsOf(1, 3, 1, 1), path);
    ADD_FAILURE() << "no error";
  } catch (const orbiform::IoError& error) {
    EXPECT_EQ("orbiform: " + std::string(error.what()) + "\n", run.errors);
  }
}

}  // namespace

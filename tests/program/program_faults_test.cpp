// Faults from outside while the built program runs: signals at random points of a large pass,
// and the directory taken away under it. An earlier world file survives every one of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/mesh_fixtures.h"
#include "support/polling.h"
#include "support/preload.h"
#include "support/program_runner.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::hasEnded;
using testing::ProgramOptions;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::stopAndWait;
using testing::waitUntilCatching;
using testing::waitUntilWritingIn;
using testing::writeFile;

using testing::earlierMesh;

// A pass that takes many seconds: every signal below lands inside it, and ends it at once.
constexpr std::string_view largeMesh = "\n2000\n2000\n\n";

struct SignalCase {
  int signalNumber;
  const char* name;
};

TEST(ProgramFaults, SignalsAtRandomPointsOfALargePassKeepTheEarlierFile) {
  const SignalCase signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  // The delay only moves where the signal lands; every assertion holds wherever that is. A
  // run faster than the delay is held at the sync before its rename: the signal always comes
  // before the file is named.
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
  for (int round = 0; round < 7; ++round) {
    for (const SignalCase& s : signals) {
      const int delay = delayMicroseconds(random);
      SCOPED_TRACE(::testing::Message() << s.name << " " << delay << " us into the pass");
      ScratchFolder directory;
      ScratchFolder stall;
      writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
      ProgramOptions options;
      options.input = largeMesh;
      options.environment = {{"LD_PRELOAD", testing::preloading(STALL_SHIM)},
                             {"WLD_STALL_AT", "commit"},
                             {"WLD_STALL_SAVE", fs::canonical(directory.path()).string()},
                             {"WLD_STALL_DIR", stall.path().string()}};
      bool reachedThePass = false;
      options.whileRunning = [&](pid_t child) {
        reachedThePass = waitUntilWritingIn(child, directory.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, s.signalNumber);
        testing::waitUntilDelivered(child, s.signalNumber);
        writeFile(stall.path() / "go", "");
      };
      const auto run = runProgramIn(directory.path(), options);
      EXPECT_TRUE(reachedThePass);
      // Cleaned up, then ended by the same signal, as a shell expects of an interrupt.
      EXPECT_EQ(run.signalNumber, s.signalNumber);
      EXPECT_EQ(run.output.find("File saved"), std::string::npos);
      EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);
      EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
      EXPECT_EQ(run.errors, "");
    }
  }
}

TEST(ProgramFaults, SignalWhileWaitingForAnAnswerEndsTheRun) {
  const SignalCase signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const SignalCase& s : signals) {
    SCOPED_TRACE(s.name);
    ScratchFolder directory;
    writeFile(directory.path() / "DAZAZOVO.WLD", earlierMesh);
    ProgramOptions options;
    options.input = "\n30\n";  // then the input stays open: the third prompt waits
    options.inputStaysOpen = true;
    options.whileRunning = [&](pid_t child) {
      EXPECT_TRUE(waitUntilCatching(child, s.signalNumber));
      ::kill(child, s.signalNumber);
    };
    const auto run = runProgramIn(directory.path(), options);
    EXPECT_EQ(run.signalNumber, s.signalNumber);
    EXPECT_EQ(run.output.find("Program aborted!"), std::string::npos);
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), earlierMesh);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
  }
}

TEST(ProgramFaults, DirectoryRemovedDuringTheRunIsAFileError) {
  ScratchFolder directory;
  ScratchFolder stall;
  const fs::path gone = fs::canonical(directory.path()) / "gone";
  fs::create_directory(gone);
  writeFile(gone / "DAZAZOVO.WLD", earlierMesh);
  ProgramOptions options;
  options.input = "\n200\n200\n\n";
  // Held at its first write of the new file, the program is in its pass; stopped as well,
  // none of its threads can race the removal.
  options.environment = {{"LD_PRELOAD", testing::preloading(STALL_SHIM)},
                         {"WLD_STALL_AT", "save"},
                         {"WLD_STALL_SAVE", gone.string()},
                         {"WLD_STALL_DIR", stall.path().string()}};
  bool removedInThePass = false;
  options.whileRunning = [&](pid_t child) {
    removedInThePass =
        eventually([&] { return fs::exists(stall.path() / "held") || hasEnded(child); }) &&
        fs::exists(stall.path() / "held") && stopAndWait(child);
    fs::remove_all(gone);
    writeFile(stall.path() / "go", "");
    ::kill(child, SIGCONT);
  };
  const auto run = runProgramIn(gone, options);
  ASSERT_TRUE(removedInThePass);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.output.find("Cannot save DAZAZOVO.WLD: No such file or directory\n"),
            std::string::npos)
      << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
  EXPECT_EQ(run.output.find("File saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(gone));
}

// A name to keep that another writer takes while the program writes (held at its first write
// of the new file, and stopped, so the writer is surely first) is the writer's: the save is
// refused at its end, and nothing of the program's is left. A textured OBJ's .mtl is kept the
// same way, and so is the pair a desktop run numbers.
TEST(ProgramFaults, AKeptNameTakenDuringTheRunIsKept) {
  const struct {
    const char* taken;  // what the other writer makes
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"ball.obj", {"--keep", "--output=ball.obj"}, "Cannot save ball.obj: File exists"},
      {"ball.mtl",
       {"--keep", "--image=map.png", "--output=ball.obj"},
       "Cannot create ball.mtl: File exists"},
      // From the desktop's menu the pair's number is chosen at the start, and kept.
      {"ball-001.mtl",
       {"--desktop", "--text", "--image=map.png", "--output=ball.obj"},
       "Cannot create ball-001.mtl: File exists"},
      {"ball-001.obj",
       {"--desktop", "--text", "--image=map.png", "--output=ball.obj"},
       "Cannot save ball-001.obj: File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken);
    ScratchFolder directory;
    ScratchFolder stall;
    const fs::path folder = fs::canonical(directory.path());
    writeFile(folder / "map.png", "\x89PNG\r\n\x1a\n");
    ProgramOptions options;
    options.arguments = c.arguments;
    options.input = "\n200\n200\n2\n";
    options.environment = {{"HOME", folder.string()},
                           {"LD_PRELOAD", testing::preloading(STALL_SHIM)},
                           {"WLD_STALL_AT", "save"},
                           {"WLD_STALL_SAVE", folder.string()},
                           {"WLD_STALL_DIR", stall.path().string()}};
    const std::string theirs = "another writer's\n";
    bool takenInThePass = false;
    options.whileRunning = [&](pid_t child) {
      takenInThePass =
          eventually([&] { return fs::exists(stall.path() / "held") || hasEnded(child); }) &&
          fs::exists(stall.path() / "held") && stopAndWait(child);
      writeFile(folder / c.taken, theirs);
      writeFile(stall.path() / "go", "");
      ::kill(child, SIGCONT);
    };
    const auto run = runProgramIn(folder, options);
    ASSERT_TRUE(takenInThePass);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.output.find("\n" + std::string(c.message) + "\n"), std::string::npos)
        << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
    EXPECT_EQ(run.output.find("File saved"), std::string::npos);
    EXPECT_EQ(readFile(folder / c.taken), theirs);
    EXPECT_EQ(directory.listing(), std::string(c.taken) + "\nmap.png\n");
  }
}

}  // namespace
}  // namespace orbiform

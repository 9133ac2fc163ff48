// An interrupt that comes once the new file has its name cannot undo the save: the end screen
// or the report comes out whole, the file stays, and the program still ends by the signal,
// never with status 0. Each case holds the program at one of its last calls (the stall shim)
// and sends the signal there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/polling.h"
#include "support/preload.h"
#include "support/program_runner.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::ScratchFolder;

struct Case {
  const char* name;
  std::string binary;
  std::vector<std::string> arguments;
  const char* stallAt;  // the shim's place: after the rename, or the report's first write
  const char* saved;    // the file in place at the end, or nothing
};

const Case cases[] = {
    {"orbiform, the folder synced after the rename",
     ORBIFORM_BINARY,
     {"--output=out.wld"},
     "landed",
     "out.wld"},
    {"wld convert, the folder synced after the rename",
     WLD_BINARY,
     {"convert", "in.wld", "out.obj"},
     "landed",
     "out.obj"},
    {"wld check, the report written", WLD_BINARY, {"check", "in.wld"}, "report", nullptr},
};

// The run held by the stall shim at `stallAt`: once it is held there (`heldThere`), the signal
// is sent and taken while the call is held, and only then does the program go on.
void signalWhileHeld(ProgramOptions& options, const ScratchFolder& stall, const char* stallAt,
                     int signalNumber, bool& heldThere) {
  options.environment = {{"LD_PRELOAD", testing::preloading(STALL_SHIM)},
                         {"WLD_STALL_AT", stallAt},
                         {"WLD_STALL_DIR", stall.path().string()}};
  options.whileRunning = [&stall, signalNumber, &heldThere](pid_t child) {
    heldThere = testing::eventually([&] {
                  return fs::exists(stall.path() / "held") || testing::hasEnded(child);
                }) &&
                fs::exists(stall.path() / "held");
    ::kill(child, signalNumber);
    testing::waitUntilDelivered(child, signalNumber);
    testing::writeFile(stall.path() / "go", "");
  };
}

class LateInterrupts : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(LateInterrupts, EndTheRunBySignalOnceItsEndIsOut) {
  const auto& [c, signalNumber] = GetParam();
  ScratchFolder work;
  testing::writeFile(work.path() / "in.wld", testing::readFile(testing::goldenPath("default.wld")));
  ProgramOptions options;
  options.program = c.binary;
  options.arguments = c.arguments;
  options.input = "\n\n\n\n";
  // What the same run says and saves when nothing stops it.
  const ProgramRun plain = testing::runProgramIn(work.path(), options);
  ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
  const std::string expected = c.saved ? testing::readFile(work.path() / c.saved) : "";
  if (c.saved) {
    fs::remove(work.path() / c.saved);
  }

  ScratchFolder stall;
  bool heldThere = false;
  signalWhileHeld(options, stall, c.stallAt, signalNumber, heldThere);
  const ProgramRun late = testing::runProgramIn(work.path(), options);
  ASSERT_TRUE(heldThere);
  EXPECT_EQ(late.signalNumber, signalNumber) << "exit status " << late.exitStatus;
  EXPECT_EQ(late.output, plain.output);
  EXPECT_EQ(late.errors, plain.errors);
  if (c.saved) {
    EXPECT_TRUE(testing::readFile(work.path() / c.saved) == expected);
  }
  EXPECT_EQ(work.listing(), c.saved ? "in.wld\n" + std::string(c.saved) + "\n" : "in.wld\n");
}

// A textured OBJ's .mtl is in place (its folder being synced) when the interrupt comes, the OBJ
// not yet: the earlier .mtl is put back, the earlier OBJ stays, and the run ends by the signal.
TEST(LateInterrupts, BeforeTheObjsRenameTheEarlierMaterialIsPutBack) {
  ScratchFolder work;
  testing::writeFile(work.path() / "map.png", "\x89PNG\r\n\x1a\n");
  testing::writeFile(work.path() / "ball.obj", "earlier obj");
  testing::writeFile(work.path() / "ball.mtl", "earlier mtl");
  ScratchFolder stall;
  ProgramOptions options;
  options.arguments = {"--text", "--image=map.png", "--output=ball.obj"};
  options.input = "\n\n\n\n";
  bool heldThere = false;
  signalWhileHeld(options, stall, "landed", SIGINT, heldThere);
  const ProgramRun late = testing::runProgramIn(work.path(), options);
  ASSERT_TRUE(heldThere);
  EXPECT_EQ(late.signalNumber, SIGINT) << "exit status " << late.exitStatus;
  EXPECT_EQ(testing::readFile(work.path() / "ball.obj"), "earlier obj");
  EXPECT_EQ(testing::readFile(work.path() / "ball.mtl"), "earlier mtl");
  EXPECT_EQ(work.listing(), "ball.mtl\nball.obj\nmap.png\n");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LateInterrupts,
                         ::testing::Combine(::testing::ValuesIn(cases),
                                            ::testing::Values(SIGINT, SIGTERM)),
                         [](const auto& instance) {
                           std::string name = std::get<0>(instance.param).name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) {
                               ch = '_';
                             }
                           }
                           return name + "_" + std::to_string(std::get<1>(instance.param));
                         });

}  // namespace
}  // namespace orbiform

// wld stopped by SIGINT, SIGTERM or SIGHUP wherever it is: it ends by the signal and leaves
// nothing behind, neither an output nor a temporary file. Each case holds the program at its
// place (a FIFO whose writer is silent, or a call the stall shim holds) before the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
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

// More vertices than the check holds in memory, and polygons whose corners lie too far apart
// to be measured as the text is read: positions go to a temporary file, read back in pass 1,
// and the far polygons to a second one, read in pass 2.
const std::string& spillingWorldFile() {
  static const std::string text = [] {
    constexpr int vertices = 1'100'000;
    std::string t = " " + std::to_string(vertices) + " ,\r\n";
    t.reserve(static_cast<std::size_t>(vertices) * 16);
    for (int i = 0; i < vertices; ++i) {
      t += " " + std::to_string(i % 1000) + " , " + std::to_string(i / 1000) + " , 0 ,\r\n";
    }
    t += " 4 ,\r\n";
    for (int i = 0; i < 4; ++i) {
      t += "3," + std::to_string(i) + ", " + std::to_string(vertices - 1 - i) + " , " +
           std::to_string(vertices / 2 + i) + " ,0,\r\n";
    }
    return t;
  }();
  return text;
}

enum class Place {
  silentFifo,  // half a file, then a writer that says nothing more
  reading,     // the text begun: the second read of the input held
  spill,       // pass 1 reading its temporary file back
  laterPass,   // pass 2 reading its own temporary file
};

struct Case {
  const char* name;
  std::vector<std::string> command;  // IN for the input
  Place place;
  bool oneCpu;  // the text parsed on the run's thread rather than its own
};

const Case cases[] = {
    {"check, a silent FIFO", {"check", "IN"}, Place::silentFifo, false},
    {"check, a silent FIFO, one CPU", {"check", "IN"}, Place::silentFifo, true},
    {"check, reading", {"check", "IN"}, Place::reading, false},
    {"check, reading, one CPU", {"check", "IN"}, Place::reading, true},
    {"check, the spill file", {"check", "IN"}, Place::spill, false},
    {"check --json, a later pass", {"check", "--json", "IN"}, Place::laterPass, false},
    {"convert, a silent FIFO", {"convert", "IN", "out.obj"}, Place::silentFifo, false},
    {"convert to a pipe, reading", {"convert", "--to=ply", "IN", "-"}, Place::reading, false},
    {"convert to a world file, reading", {"convert", "IN", "out.wld"}, Place::reading, false},
};

class WldInterrupts : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(WldInterrupts, EndsByTheSignalAndLeavesNothing) {
  const auto& [c, signalNumber] = GetParam();
  ScratchFolder work;
  ScratchFolder stall;
  const fs::path temporary = fs::canonical(work.path()) / "tmp";
  fs::create_directory(temporary);
  const bool toWorld = c.command.back() == "out.wld";
  const fs::path input = fs::canonical(work.path()) / (toWorld ? "in.obj" : "in.wld");
  if (c.place == Place::silentFifo) {
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  } else if (toWorld) {
    std::string obj;
    for (int i = 0; i < 400'000; ++i) {
      obj += "v " + std::to_string(i) + " 0 1\n";
    }
    testing::writeFile(input, obj + "f 1 2 3\n");
  } else {
    testing::writeFile(input, spillingWorldFile());
  }
  const std::string before = work.listing();

  ProgramOptions options;
  options.program = WLD_BINARY;
  for (const std::string& word : c.command) {
    options.arguments.push_back(word == "IN" ? input.string() : word);
  }
  options.environment = {{"TMPDIR", temporary.string()}};
  if (c.place != Place::silentFifo) {
    const char* at = c.place == Place::reading ? "input"
                     : c.place == Place::spill ? "spill"
                                               : "pass";
    options.environment.push_back({"LD_PRELOAD", testing::preloading(WLD_STALL_SHIM)});
    options.environment.push_back({"WLD_STALL_AT", at});
    options.environment.push_back({"WLD_STALL_INPUT", input.string()});
    options.environment.push_back({"WLD_STALL_DIR", stall.path().string()});
  }
  if (c.oneCpu) {
    options.inChild = [] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(0, &one);
      ::sched_setaffinity(0, sizeof one, &one);
    };
  }
  int writer = -1;
  options.whileRunning = [&](pid_t child) {
    ASSERT_TRUE(testing::waitUntilCatching(child, signalNumber));
    if (c.place == Place::silentFifo) {
      writer = ::open(input.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      const std::string half = " 4 ,\r\n 0 , 0 , 0 ,\r\n";
      ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
      // Read, and nothing more comes: the program waits.
      ASSERT_TRUE(testing::eventually([&] {
        int unread = -1;
        return ::ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
      }));
      ::kill(child, signalNumber);
      // A program that went on waiting is let go at last, to fail rather than hang.
      testing::eventually([&] { return testing::hasEnded(child); }, std::chrono::seconds(20));
      ::close(std::exchange(writer, -1));
      return;
    }
    ASSERT_TRUE(testing::eventually(
        [&] { return fs::exists(stall.path() / "held") || testing::hasEnded(child); }));
    ::kill(child, signalNumber);
    // Taken while the call is held, before the program goes on.
    testing::waitUntilDelivered(child, signalNumber);
    testing::writeFile(stall.path() / "go", "");
  };
  const ProgramRun ran = testing::runProgramIn(work.path(), options);
  if (writer >= 0) {
    ::close(writer);
  }
  EXPECT_EQ(ran.signalNumber, signalNumber) << "exit status " << ran.exitStatus;
  EXPECT_EQ(ran.errors, "");
  // What went into a pipe is the reader's; only a file is taken back.
  if (c.command.back() != "-") {
    EXPECT_EQ(ran.output, "");
  }
  EXPECT_EQ(work.listing(), before);
  EXPECT_TRUE(fs::is_empty(temporary));
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, WldInterrupts,
                         ::testing::Combine(::testing::ValuesIn(cases),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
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

// Every system call of the save path made to fail in turn, in the built program, by a shim
// preloaded into it: each failure either leaves the earlier file byte for byte and says why,
// or the call is one that is repeated (EINTR) and the file is saved whole. "File saved" only
// ever follows a complete, synced file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/mesh_fixtures.h"
#include "support/preload.h"
#include "support/program_runner.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::writeFile;

using testing::earlierMesh;

// Meshes big enough to reach each call: the default (20 kB), one of a few MB (writeback
// started after every MB), and one past the first wait for writeback (17 MB behind).
constexpr const char* smallMesh = "\n\n\n\n";
constexpr const char* mediumMesh = "\n300\n300\n\n";
constexpr const char* largeMesh = "\n600\n600\n\n";

enum class Kind { unnamed, named };

struct CallCase {
  const char* call;  // as the shim names it
  int nth;
  const char* input;
};

const CallCase calls[] = {
    {"directory_open", 1, smallMesh},
    {"open", 1, smallMesh},
    {"write", 1, smallMesh},
    {"write", 3, mediumMesh},
    {"sync_file_range", 1, mediumMesh},
    {"sync_file_range_wait", 1, largeMesh},
    {"fdatasync", 1, smallMesh},
    {"linkat", 1, smallMesh},
    {"close", 1, smallMesh},
    {"rename", 1, smallMesh},
    {"fsync", 1, smallMesh},
};

const int errors[] = {EIO, ENOSPC, EDQUOT, EINTR, EROFS, EXDEV, ENOMEM};

enum class Outcome { saved, failed, inPlace };

struct Expected {
  Outcome outcome;
  std::string message;  // for failed and inPlace
  bool injected = true;
};

// What a careful save does with each failure.
Expected expectedFor(const std::string& call, int error, Kind kind) {
  const std::string reason = std::strerror(error);
  const bool retried = error == EINTR && (call == "write" || call.starts_with("sync_file_range") ||
                                          call == "fdatasync" || call == "fsync");
  if (retried) {
    return {Outcome::saved, ""};
  }
  if (call == "directory_open") {
    return {Outcome::failed, "Cannot create DAZAZOVO.WLD: " + reason};
  }
  if (call == "open") {
    // A refused unnamed file falls back to a named one, which is made.
    if (kind == Kind::unnamed) {
      return {Outcome::saved, ""};
    }
    return {Outcome::failed, "Cannot create DAZAZOVO.WLD: " + reason};
  }
  if (call == "write" || call.starts_with("sync_file_range")) {
    return {Outcome::failed, "Cannot write DAZAZOVO.WLD: " + reason};
  }
  if (call == "linkat" && kind == Kind::named) {
    return {Outcome::saved, "", false};  // a named temporary needs no link
  }
  if (call == "close" && error == EINTR) {
    return {Outcome::saved, ""};  // closed all the same, after the data was synced
  }
  if (call == "fsync") {
    return {Outcome::inPlace,
            "DAZAZOVO.WLD is in place but may not survive a power cut: " + reason};
  }
  return {Outcome::failed, "Cannot save DAZAZOVO.WLD: " + reason};
}

class SaveFaults : public ::testing::TestWithParam<std::tuple<CallCase, Kind>> {};

ProgramOptions withFault(const char* input, Kind kind, const std::string& call, int nth, int error,
                         const fs::path& report) {
  ProgramOptions options;
  options.input = input;
  const std::string preload = testing::preloading(ORBIFORM_SAVE_FAULT_SHIM);
  options.inChild = [=] {
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::setenv("ORBIFORM_FAULT_CALL", call.c_str(), 1);
    ::setenv("ORBIFORM_FAULT_NTH", std::to_string(nth).c_str(), 1);
    ::setenv("ORBIFORM_FAULT_ERRNO", std::to_string(error).c_str(), 1);
    ::setenv("ORBIFORM_FAULT_REPORT", report.c_str(), 1);
    if (kind == Kind::named) {
      ::setenv("ORBIFORM_NO_UNNAMED", "1", 1);
    }
  };
  return options;
}

TEST_P(SaveFaults, EachErrorKeepsTheEarlierFileOrSavesItWhole) {
  const auto& [c, kind] = GetParam();
  // The file that a run without faults saves.
  std::string complete;
  std::string warning;  // type 1's faces without area, after a save
  {
    ScratchFolder directory;
    const fs::path report = directory.path() / "report";
    const auto run = runProgramIn(directory.path(), withFault(c.input, kind, "none", 0, 0, report));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    complete = readFile(directory.path() / "DAZAZOVO.WLD");
    warning = run.errors;
  }
  for (const int error : errors) {
    SCOPED_TRACE(::testing::Message()
                 << c.call << " #" << c.nth << " fails with " << std::strerror(error));
    const Expected expected = expectedFor(c.call, error, kind);
    ScratchFolder directory;
    const fs::path folder = directory.path() / "run";
    fs::create_directory(folder);
    writeFile(folder / "DAZAZOVO.WLD", earlierMesh);
    const fs::path report = directory.path() / "report";
    const auto run = runProgramIn(folder, withFault(c.input, kind, c.call, c.nth, error, report));
    EXPECT_EQ(fs::exists(report), expected.injected) << "the call was not reached as planned";
    EXPECT_EQ(run.signalNumber, 0);
    const std::string file = readFile(folder / "DAZAZOVO.WLD");
    const bool saidSaved = run.output.find("File saved as DAZAZOVO.WLD!") != std::string::npos;
    switch (expected.outcome) {
      case Outcome::saved:
        EXPECT_EQ(run.exitStatus, 0) << run.output.substr(run.output.size() - 200);
        EXPECT_TRUE(saidSaved);
        EXPECT_TRUE(file == complete) << "the saved file differs from a run without faults";
        break;
      case Outcome::failed:
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_FALSE(saidSaved);
        EXPECT_NE(run.output.find("\n" + expected.message + "\n"), std::string::npos)
            << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
        EXPECT_TRUE(file == earlierMesh) << "the earlier file was changed";
        break;
      case Outcome::inPlace:
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_FALSE(saidSaved);
        EXPECT_NE(run.output.find("\n" + expected.message + "\n"), std::string::npos)
            << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
        EXPECT_TRUE(file == complete) << "the renamed file is not the complete one";
        break;
    }
    // A transcript apart from standard error: the message reaches both.
    EXPECT_EQ(run.errors, expected.outcome == Outcome::saved
                              ? warning
                              : "orbiform: " + expected.message + "\n");
    // No temporary file, named or not, is left beside the world file.
    std::string listing;
    for (const auto& entry : fs::directory_iterator(folder)) {
      listing += entry.path().filename().string() + "\n";
    }
    EXPECT_EQ(listing, "DAZAZOVO.WLD\n");
  }
}

std::string caseName(const ::testing::TestParamInfo<SaveFaults::ParamType>& info) {
  const auto& [c, kind] = info.param;
  return std::string(c.call) + std::to_string(c.nth) + (kind == Kind::named ? "Named" : "Unnamed");
}

INSTANTIATE_TEST_SUITE_P(EveryCall, SaveFaults,
                         ::testing::Combine(::testing::ValuesIn(calls),
                                            ::testing::Values(Kind::unnamed, Kind::named)),
                         caseName);

// A textured OBJ and its .mtl: the .mtl is renamed into place first and the OBJ last, so a
// failure at either rename, or at the OBJ's data, leaves both as they were (the earlier .mtl
// put back, or a new one taken away), and nothing else beside them.
TEST(SaveFaults, ATexturedObjAndItsMaterialSaveTogetherOrNotAtAll) {
  const struct {
    const char* call;
    int nth;
    const char* message;
  } faults[] = {
      {"rename", 1, "Cannot save ball.mtl: Input/output error"},
      {"rename", 2, "Cannot save ball.obj: Input/output error"},
      {"fdatasync", 2, "Cannot save ball.obj: Input/output error"},
  };
  for (const auto& f : faults) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(f.call) + " #" + std::to_string(f.nth) +
                   (earlier ? ", earlier files" : ", no earlier files"));
      ScratchFolder directory;
      const fs::path folder = directory.path() / "run";
      fs::create_directory(folder);
      writeFile(folder / "map.png", "\x89PNG\r\n\x1a\n");
      if (earlier) {
        writeFile(folder / "ball.obj", "earlier obj");
        writeFile(folder / "ball.mtl", "earlier mtl");
      }
      const fs::path report = directory.path() / "report";
      ProgramOptions options = withFault(smallMesh, Kind::unnamed, f.call, f.nth, EIO, report);
      options.arguments = {"--text", "--image=map.png", "--output=ball.obj"};
      const auto run = runProgramIn(folder, options);
      EXPECT_TRUE(fs::exists(report)) << "the call was not reached as planned";
      EXPECT_EQ(run.exitStatus, 2) << run.errors;
      EXPECT_EQ(run.errors, "orbiform: " + std::string(f.message) + "\n");
      std::set<std::string> names;
      for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
      }
      std::string listing;
      for (const std::string& name : names) {
        listing += name + "\n";
      }
      if (earlier) {
        EXPECT_EQ(readFile(folder / "ball.obj"), "earlier obj");
        EXPECT_EQ(readFile(folder / "ball.mtl"), "earlier mtl");
        EXPECT_EQ(listing, "ball.mtl\nball.obj\nmap.png\n");
      } else {
        EXPECT_EQ(listing, "map.png\n");
      }
    }
  }
}

// Where a rename cannot refuse to replace (EINVAL: the file system has no such rename; ENOSYS:
// the kernel), a name that must not be replaced (--keep, a desktop run's number, a textured
// OBJ's .mtl) is taken by a link, which never replaces either, and the temporary name goes:
// the files are saved whole, a number held is passed over, and a failed link leaves nothing of
// the run's and says why.
TEST(SaveFaults, WithoutARenameThatRefusesToReplaceANameIsTakenByALink) {
  const std::vector<std::string> texturedObj = {"--keep", "--image=map.png", "--output=ball.obj"};
  const struct {
    std::vector<std::string> arguments;
    const char* earlier;  // a file there before, or none
    int failedLink;       // the link that fails with EIO, from 1, or 0
    const char* saved;    // the names the run leaves (besides map.png and the earlier file)
    const char* message;  // after a failure
  } cases[] = {
      {{"--keep"}, nullptr, 0, "DAZAZOVO.WLD\n", nullptr},
      {{"--keep"}, nullptr, 1, "", "Cannot save DAZAZOVO.WLD: Input/output error"},
      {{"--desktop", "--output=ball.wld"}, "ball-001.wld", 0, "ball-002.wld\n", nullptr},
      {texturedObj, nullptr, 0, "ball.mtl\nball.obj\n", nullptr},
      {texturedObj, nullptr, 1, "", "Cannot save ball.mtl: Input/output error"},
      {texturedObj, nullptr, 2, "", "Cannot save ball.obj: Input/output error"},
  };
  for (const auto& c : cases) {
    for (const int refusal : {EINVAL, ENOSYS}) {
      for (const Kind kind : {Kind::unnamed, Kind::named}) {
        std::string arguments;
        for (const std::string& argument : c.arguments) {
          arguments += argument + " ";
        }
        SCOPED_TRACE(::testing::Message()
                     << arguments << "link #" << c.failedLink << ", rename refused with "
                     << std::strerror(refusal) << (kind == Kind::named ? ", named" : ", unnamed"));
        // The same run where renames refuse to replace, for the bytes a save must hold.
        const auto runIn = [&](const fs::path& folder, bool fallback, const fs::path& report) {
          fs::create_directory(folder);
          writeFile(folder / "map.png", "\x89PNG\r\n\x1a\n");
          if (c.earlier != nullptr) {
            writeFile(folder / c.earlier, earlierMesh);
          }
          ProgramOptions options = withFault(smallMesh, kind, c.failedLink > 0 ? "link" : "none",
                                             c.failedLink, EIO, report);
          const std::function<void()> faults = options.inChild;
          options.inChild = [=] {
            faults();
            ::setenv("HOME", folder.c_str(), 1);
            if (fallback) {
              ::setenv("ORBIFORM_NO_NOREPLACE", std::to_string(refusal).c_str(), 1);
            }
          };
          options.arguments = c.arguments;
          options.arguments.push_back("--text");
          return runProgramIn(folder, options);
        };
        ScratchFolder directory;
        const fs::path usual = directory.path() / "usual";
        const fs::path folder = directory.path() / "run";
        const fs::path report = directory.path() / "report";
        if (c.failedLink == 0) {
          ASSERT_EQ(runIn(usual, false, directory.path() / "usual-report").exitStatus, 0);
        }
        const auto run = runIn(folder, true, report);
        const std::string reported = readFile(report);
        EXPECT_NE(reported.find("refused renameat2\n"), std::string::npos) << reported;
        EXPECT_EQ(reported.find("injected link") != std::string::npos, c.failedLink > 0)
            << reported;
        std::set<std::string> names{"map.png"};
        if (c.earlier != nullptr) {
          names.insert(c.earlier);
          EXPECT_EQ(readFile(folder / c.earlier), earlierMesh);
        }
        std::istringstream saved(c.saved);
        for (std::string name; std::getline(saved, name);) {
          names.insert(name);
          EXPECT_TRUE(readFile(folder / name) == readFile(usual / name)) << name;
        }
        std::string expected;
        for (const std::string& name : names) {
          expected += name + "\n";
        }
        std::string listing;
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
          found.insert(entry.path().filename().string());
        }
        for (const std::string& name : found) {
          listing += name + "\n";
        }
        EXPECT_EQ(listing, expected);
        if (c.message == nullptr) {
          EXPECT_EQ(run.exitStatus, 0) << run.errors;
          EXPECT_NE(run.output.find("File saved as "), std::string::npos);
        } else {
          EXPECT_EQ(run.exitStatus, 2);
          EXPECT_EQ(run.output.find("File saved"), std::string::npos);
          EXPECT_EQ(run.errors, "orbiform: " + std::string(c.message) + "\n");
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbiform

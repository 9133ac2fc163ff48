// The output names of both programs, held by what is not a regular file or by one with its
// own mode: nothing is ever replaced, devices and FIFOs get the bytes a file would hold, and a
// name that cannot take a file is refused before anything is shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/polling.h"
#include "support/program_runner.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::writeFile;

// Each program with the command line that writes its output to a name ending in .obj.
struct Program {
  const char* name;
  std::string binary;
  std::vector<std::string> (*arguments)(const std::string& output);
  const char* input;
  const char* errorPrefix;  // before a file error's message on standard error
};

const Program programs[] = {
    {"Orbiform", ORBIFORM_BINARY,
     [](const std::string& output) { return std::vector<std::string>{"--output=" + output}; },
     "\n\n\n\n", "orbiform: "},
    {"Wld", WLD_BINARY,
     [](const std::string& output) {
       return std::vector<std::string>{"convert", "in.wld", output};
     },
     "", "wld: "},
};

bool isCharacterDevice(const fs::path& path, dev_t device) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

class OutputTargets : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    writeFile(folder() / "in.wld", readFile(testing::goldenPath("default.wld")));
    // What the program writes into a new regular file.
    const ProgramRun plain = run("plain.obj");
    ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
    m_expected = readFile(folder() / "plain.obj");
    fs::remove(folder() / "plain.obj");
  }

  const fs::path& folder() const { return m_directory.path(); }

  ProgramRun run(const std::string& output, ProgramOptions options = {}) {
    options.program = GetParam().binary;
    options.arguments = GetParam().arguments(output);
    options.input = GetParam().input;
    return runProgramIn(folder(), options);
  }

  // A character device node in the scratch folder, or why none can be used there.
  std::optional<std::string> makeDevice(const std::string& name, dev_t device) {
    struct statvfs mount {};
    if (::statvfs(folder().c_str(), &mount) == 0 && (mount.f_flag & ST_NODEV) != 0) {
      return "the temp folder is on a nodev mount: its device nodes cannot be opened";
    }
    if (::mknod((folder() / name).c_str(), S_IFCHR | 0666, device) != 0) {
      return "device nodes cannot be made here (no CAP_MKNOD)";
    }
    return std::nullopt;
  }

  void expectFileError(const ProgramRun& result, const std::string& message) {
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.errors.find(GetParam().errorPrefix + message + "\n"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.output.find("File saved"), std::string::npos);
  }

  ScratchFolder m_directory;
  std::string m_expected;
};

TEST_P(OutputTargets, DevicesAreWrittenIntoNeverReplaced) {
  const dev_t null = ::makedev(1, 3);
  const dev_t full = ::makedev(1, 7);
  if (const auto reason = makeDevice("null.obj", null)) {
    GTEST_SKIP() << *reason;
  }
  ASSERT_FALSE(makeDevice("full.obj", full));
  fs::create_symlink("null.obj", folder() / "link.obj");

  for (const char* name : {"null.obj", "link.obj"}) {
    SCOPED_TRACE(name);
    const ProgramRun saved = run(name);
    EXPECT_EQ(saved.exitStatus, 0) << saved.errors;
  }
  expectFileError(run("full.obj"), "Cannot write full.obj: No space left on device");

  EXPECT_TRUE(isCharacterDevice(folder() / "null.obj", null));
  EXPECT_TRUE(isCharacterDevice(folder() / "full.obj", full));
  EXPECT_TRUE(fs::is_symlink(folder() / "link.obj"));
  EXPECT_EQ(m_directory.listing(), "full.obj\nin.wld\nlink.obj\nnull.obj\n");
}

TEST_P(OutputTargets, AFifoWithAReaderGetsTheFileItself) {
  const fs::path fifo = folder() / "fifo.obj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The reader is there before the program: opened without waiting for a writer, read until
  // the program has ended (a program that replaced the FIFO would leave it waiting).
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  ProgramOptions options;
  options.whileRunning = [&](pid_t child) { received = testing::readUntilEnded(reader, child); };
  const ProgramRun result = run("fifo.obj", options);
  ::close(reader);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(received == m_expected) << received.size() << " bytes of " << m_expected.size();
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(m_directory.listing(), "fifo.obj\nin.wld\n");
}

// A node that another user planted under the output name in a folder that others may write
// would hand them the file: refused with its reason, and never opened for writing (a FIFO's
// open would wait for its reader). Ours there, and theirs in a folder of our own, take the
// file as any FIFO does.
TEST_P(OutputTargets, AnotherUsersNodeInASharedFolderIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a node to another user";
  }
  constexpr uid_t nobody = 65534;
  enum class Node { fifo, socket, device };
  struct Case {
    const char* name;
    Node node;
    bool shared;  // made in a folder with mode 1777, else in the test's own 0755 one
    uid_t owner;
    const char* refusal;  // empty: the file goes into the FIFO
  };
  const Case cases[] = {
      {"theirs, a FIFO", Node::fifo, true, nobody, "another user's FIFO"},
      {"theirs, a socket", Node::socket, true, nobody, "another user's socket"},
      {"theirs, a device", Node::device, true, nobody, "another user's device"},
      {"ours, a FIFO", Node::fifo, true, 0, ""},
      {"theirs, a FIFO in our folder", Node::fifo, false, nobody, ""},
  };
  const fs::path shared = folder() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = (c.shared ? "shared/" : "") + std::to_string(++made) + ".obj";
    const fs::path node = folder() / name;
    if (c.node == Node::device) {
      // Never opened, so a nodev mount does not matter.
      if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        std::printf("skipped: device nodes cannot be made here (no CAP_MKNOD)\n");
        continue;
      }
    } else if (c.node == Node::socket) {
      const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(node.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, node.c_str());
      ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(socket);
    } else {
      ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
    }
    ASSERT_EQ(::lchown(node.c_str(), c.owner, c.owner), 0);
    // Any open for writing, and any write, shows here.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, node.c_str(), IN_MODIFY | IN_CLOSE_WRITE), 0);
    const int reader =
        c.node == Node::fifo ? ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    std::string received;
    ProgramOptions options;
    if (reader >= 0) {
      options.whileRunning = [&](pid_t child) {
        received = testing::readUntilEnded(reader, child);
      };
    }
    const ProgramRun result = run(name, options);
    if (reader >= 0) {
      ::close(reader);
    }
    std::array<char, 4096> events{};
    const ssize_t seen = ::read(watch, events.data(), events.size());
    ::close(watch);
    if (*c.refusal != '\0') {
      expectFileError(result, "Cannot create " + name + ": " + c.refusal +
                                  " in a folder that others may write");
      EXPECT_EQ(seen, -1) << "opened for writing";
      EXPECT_TRUE(received.empty()) << received.size() << " bytes went into it";
    } else {
      EXPECT_EQ(result.exitStatus, 0) << result.errors;
      EXPECT_TRUE(received == m_expected) << received.size() << " bytes of " << m_expected.size();
    }
    struct stat status {};
    ASSERT_EQ(::lstat(node.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.owner);
    EXPECT_FALSE(S_ISREG(status.st_mode));
  }
  EXPECT_EQ(m_directory.listing(), "5.obj\nin.wld\nshared\n");
}

// The program's standard output reached through a link to /dev/stdout, as scripts name it.
TEST_P(OutputTargets, ALinkToStandardOutputWritesThere) {
  fs::create_symlink("/dev/stdout", folder() / "out.obj");
  const ProgramRun result = run("out.obj");
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  // Orbiform's screen texts then go to standard error, as with "-".
  EXPECT_TRUE(result.output == m_expected) << result.output.substr(0, 200);
  EXPECT_TRUE(fs::is_symlink(folder() / "out.obj"));
  EXPECT_EQ(m_directory.listing(), "in.wld\nout.obj\n");
}

TEST_P(OutputTargets, AReplacedFileKeepsItsMode) {
  const fs::path earlier = folder() / "out.obj";
  writeFile(earlier, "earlier\n");
  fs::permissions(earlier, fs::perms(0600));
  const ProgramRun result = run("out.obj");
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(readFile(earlier) == m_expected);
  EXPECT_EQ(fs::status(earlier).permissions(), fs::perms(0600));
}

TEST_P(OutputTargets, AFolderThatCannotTakeTheFileIsRefusedBeforeAnythingIsShown) {
  expectFileError(run("missing/out.obj"),
                  "Cannot create missing/out.obj: No such file or directory");

  const fs::path locked = folder() / "locked";
  fs::create_directory(locked);
  writeFile(locked / "out.obj", "earlier\n");
  fs::permissions(locked, fs::perms(0555));
  ProgramOptions options;
  options.asNobody = true;  // root would write there all the same
  const ProgramRun refused = run("locked/out.obj", options);
  expectFileError(refused, "Cannot create locked/out.obj: Permission denied");
  EXPECT_EQ(refused.output, "");  // neither the banner nor a question
  EXPECT_EQ(readFile(locked / "out.obj"), "earlier\n");
  EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "out.obj");
}

TEST_P(OutputTargets, AnInterruptEndsTheWaitForAFifosReader) {
  const fs::path fifo = folder() / "fifo.obj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ProgramOptions options;
  options.whileRunning = [](pid_t child) {
    ASSERT_TRUE(testing::eventually([&] { return testing::sleepsIn(child, SYS_openat); }));
    ::kill(child, SIGINT);
  };
  const ProgramRun result = run("fifo.obj", options);
  EXPECT_EQ(result.signalNumber, SIGINT);
  EXPECT_EQ(result.output.find("File saved"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(m_directory.listing(), "fifo.obj\nin.wld\n");
}

// A reader that takes nothing holds a write on the run's own thread, where an interrupt breaks
// it off: the run ends by the signal, not when the reader reads.
TEST(OutputIntoAFifo, AnInterruptEndsAWriteThatWaitsForTheReader) {
  ScratchFolder directory;
  const fs::path fifo = directory.path() / "fifo.wld";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProgramOptions options;
  options.arguments = {"--output=fifo.wld"};
  options.input = "\n300\n300\n\n";  // megabytes: far more than a pipe holds
  options.whileRunning = [](pid_t child) {
    ASSERT_TRUE(testing::eventually([&] { return testing::sleepsIn(child, SYS_write); }));
    ::kill(child, SIGINT);
  };
  const ProgramRun result = runProgramIn(directory.path(), options);
  ::close(reader);
  EXPECT_EQ(result.signalNumber, SIGINT);
  EXPECT_EQ(result.output.find("File saved"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(directory.listing(), "fifo.wld\n");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, OutputTargets, ::testing::ValuesIn(programs),
                         [](const auto& instance) { return std::string(instance.param.name); });

// "-" is standard output: the world file there, the screen's texts on standard error.
TEST(OutputToStandardOutput, TheFileGoesOutAndTheTranscriptToStandardError) {
  ScratchFolder directory;
  ProgramOptions options;
  options.arguments = {"--output=-"};
  options.input = "\n\n\n\n";
  const ProgramRun result = runProgramIn(directory.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(result.output == readFile(testing::goldenPath("default.wld")));
  EXPECT_TRUE(result.errors.starts_with("Orbiform - v1.0")) << result.errors;
  EXPECT_TRUE(result.errors.ends_with("\n    File saved as standard output!\n\n\n"))
      << result.errors;
  EXPECT_EQ(directory.listing(), "");
}

TEST(OutputToStandardOutput, AFailingStandardOutputIsAFailedSave) {
  ScratchFolder directory;
  ProgramOptions options;
  options.arguments = {"--output=-"};
  options.input = "\n\n\n\n";
  options.inChild = [] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  };
  const ProgramRun result = runProgramIn(directory.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.errors.find("\nCannot write standard output: No space left on device\n"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find("File saved"), std::string::npos);
}

// A standard output closed at start is opened on /dev/null so no file takes its number; what
// was to go there is then a failed save, said before any work, never "File saved".
TEST(OutputToStandardOutput, AClosedStandardOutputIsAFailedSave) {
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {"orbiform --output=-",
       ORBIFORM_BINARY,
       {"--output=-"},
       "orbiform: Cannot write standard output: standard output is closed\n"},
      {"wld convert to -",
       WLD_BINARY,
       {"convert", "--to=obj", "in.wld", "-"},
       "wld: Cannot write standard output: standard output is closed\n"},
      {"wld check",
       WLD_BINARY,
       {"check", "in.wld"},
       "wld: Cannot write the report to standard output: standard output is closed\n"},
      {"wld check --json",
       WLD_BINARY,
       {"check", "--json", "in.wld"},
       "wld: Cannot write the report to standard output: standard output is closed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder directory;
    writeFile(directory.path() / "in.wld", readFile(testing::goldenPath("default.wld")));
    ProgramOptions options;
    options.program = c.binary;
    options.arguments = c.arguments;
    options.input = "\n\n\n\n";
    options.inChild = [] { ::close(STDOUT_FILENO); };
    const ProgramRun result = runProgramIn(directory.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(directory.listing(), "in.wld\n");
  }
}

TEST(OutputToStandardOutput, TheTerminalCannotShowTheRun) {
  ScratchFolder directory;
  ProgramOptions options;
  options.arguments = {"--terminal", "--output=-"};
  const ProgramRun result = runProgramIn(directory.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors,
            "orbiform: cannot use the terminal: standard output takes the world file\n");
}

// In the text stream a file error also reaches standard error, unless that is where the
// transcript already goes.
TEST(FileErrorsOnStandardError, OnlyWhereTheTranscriptIsNotRead) {
  ScratchFolder directory;
  ProgramOptions options;
  options.input = "\n\n\n\n";
  options.fileSizeLimit = 1000;
  const ProgramRun apart = runProgramIn(directory.path(), options);
  EXPECT_EQ(apart.exitStatus, 2);
  const std::string message = "Cannot write DAZAZOVO.WLD: File too large\n";
  EXPECT_NE(apart.output.find("\n" + message), std::string::npos);
  EXPECT_EQ(apart.errors, "orbiform: " + message);

  options.inChild = [] { ::dup2(STDOUT_FILENO, STDERR_FILENO); };
  const ProgramRun together = runProgramIn(directory.path(), options);
  EXPECT_EQ(together.exitStatus, 2);
  const auto first = together.output.find(message);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(together.output.find(message, first + 1), std::string::npos) << "said twice";
}

}  // namespace
}  // namespace orbiform

// The built program in the surroundings users start it in: signals ignored by nohup or a
// script, a display that does not answer, a transcript nobody reads, closed descriptors,
// endless or failing input, too little memory, a name held by a directory, too little room.
// Whatever they do, the file is saved whole and said so, or kept as it was and said why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/mesh_fixtures.h"
#include "support/polling.h"
#include "support/program_runner.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::answering;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgramIn;
using testing::ScratchFolder;
using testing::waitUntilWritingIn;
using testing::writeFile;

using testing::earlierMesh;
constexpr std::string_view savedMessage = "    File saved as DAZAZOVO.WLD!\n";

// A directory holding an earlier world file, and what a run left in it.
class Surroundings : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(m_directory.path() / "DAZAZOVO.WLD", earlierMesh); }

  ProgramRun run(const ProgramOptions& options) {
    return runProgramIn(m_directory.path(), options);
  }
  std::string worldFile() const { return readFile(m_directory.path() / "DAZAZOVO.WLD"); }
  std::string listing() const { return m_directory.listing(); }

  void expectSavedDefault(const ProgramRun& run) {
    EXPECT_EQ(run.signalNumber, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_TRUE(worldFile() == readFile(testing::goldenPath("default.wld")));
    EXPECT_EQ(listing(), "DAZAZOVO.WLD\n");
  }
  void expectKept(const ProgramRun& run, int status) {
    EXPECT_EQ(run.signalNumber, 0);
    EXPECT_EQ(run.exitStatus, status);
    EXPECT_EQ(run.output.find("File saved"), std::string::npos);
    EXPECT_TRUE(worldFile() == earlierMesh) << "the earlier file was changed";
    EXPECT_EQ(listing(), "DAZAZOVO.WLD\n");
  }

  ScratchFolder m_directory;
};

// The program is held in a write that waits for a FIFO's reader, far more than a pipe holds
// still to come; the signal comes there, and only then is the FIFO read. One that was not
// ignored would break the write off.
TEST_F(Surroundings, SignalsIgnoredAtTheStartStayIgnored) {
  const std::string answers = "\n300\n300\n\n";
  ProgramOptions plain = answering(answers);
  plain.arguments = {"--output=plain.wld"};
  ASSERT_EQ(run(plain).exitStatus, 0);
  const std::string expected = readFile(m_directory.path() / "plain.wld");
  fs::remove(m_directory.path() / "plain.wld");
  const fs::path fifo = m_directory.path() / "fifo.wld";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ProgramOptions options = answering(answers, [signalNumber] {
      std::signal(signalNumber, SIG_IGN);  // as nohup, or a script's background job
    });
    options.arguments = {"--output=fifo.wld"};
    std::string received;
    options.whileRunning = [&](pid_t child) {
      EXPECT_TRUE(testing::eventually([&] { return testing::sleepsIn(child, SYS_write); }));
      ::kill(child, signalNumber);
      received = testing::readUntilEnded(reader, child);
    };
    const ProgramRun result = run(options);
    ::close(reader);
    EXPECT_EQ(result.signalNumber, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find("    File saved as fifo.wld!\n"), std::string::npos);
    EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
    EXPECT_EQ(listing(), "DAZAZOVO.WLD\nfifo.wld\n");
  }
}

// A display that does not answer, or one that SDL can only fall back from to a driver that
// shows nothing: no window, said at once, and nothing written.
TEST_F(Surroundings, OnlyARealDisplayGetsTheWindow) {
  // A display number with no server behind it.
  int number = 4711;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
    ++number;
  }
  const std::string display = ":" + std::to_string(number);
  for (const char* driver : {"", "offscreen", "dummy"}) {
    SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + driver);
    ProgramOptions options = answering("\n\n\n\n", [display, driver] {
      ::setenv("DISPLAY", display.c_str(), 1);
      // SDL's drivers keep memory to the end of the process, as for the window tests.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::unsetenv("WAYLAND_DISPLAY");
      if (*driver != '\0') {
        ::setenv("SDL_VIDEODRIVER", driver, 1);
      }
    });
    options.withDisplay = true;
    options.arguments = {"--window"};
    const ProgramRun result = run(options);
    expectKept(result, 2);
    EXPECT_EQ(result.output, "");
    // SDL's own drivers may say something of their own before it.
    EXPECT_TRUE(result.errors.ends_with(
        "orbiform: cannot use the window: no window can be opened on the display\n"))
        << result.errors;
  }
}

// Standard output that nobody reads (a reader gone, as under `| head -c 10`, or a full
// device): the same outcome every time, and a note on standard error.
TEST_F(Surroundings, FailingStandardOutputChangesNeitherFileNorOutcome) {
  struct Case {
    const char* name;
    std::function<void()> inChild;
    const char* note;
  };
  const Case cases[] = {
      {"reader gone",
       [] {
         int ends[2];
         if (::pipe(ends) == 0) {
           ::close(ends[0]);
           ::dup2(ends[1], STDOUT_FILENO);
           ::close(ends[1]);
         }
       },
       "orbiform: Cannot write standard output: Broken pipe\n"},
      {"full device",
       [] {
         const int full = ::open("/dev/full", O_WRONLY);
         ::dup2(full, STDOUT_FILENO);
         ::close(full);
       },
       "orbiform: Cannot write standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = run(answering("\n\n\n\n", c.inChild));
    expectSavedDefault(result);
    EXPECT_EQ(result.errors, c.note);
  }
}

// A closed standard descriptor is opened on /dev/null: the world file never takes its number.
TEST_F(Surroundings, ClosedStandardDescriptorsStayOutOfTheFile) {
  {
    SCOPED_TRACE("standard output closed");
    expectSavedDefault(run(answering("\n\n\n\n", [] { ::close(STDOUT_FILENO); })));
  }
  {
    SCOPED_TRACE("standard error closed");
    const ProgramRun result = run(answering("\n\n\n\n", [] { ::close(STDERR_FILENO); }));
    expectSavedDefault(result);
    EXPECT_NE(result.output.find(savedMessage), std::string::npos);
  }
  {
    SCOPED_TRACE("standard input closed: the input ends at once");
    writeFile(m_directory.path() / "DAZAZOVO.WLD", earlierMesh);
    const ProgramRun result = run(answering("\n\n\n\n", [] { ::close(STDIN_FILENO); }));
    expectKept(result, 1);
    EXPECT_TRUE(result.output.ends_with("Program aborted!\n"));
  }
}

TEST_F(Surroundings, EndlessOrFailingInputEndsTheRun) {
  struct Case {
    const char* name;
    const char* device;
    int flags;
    const char* errors;
  };
  const Case cases[] = {
      // One answer of endless zeros: cut at the limit and rejected, the rest never read.
      {"/dev/zero", "/dev/zero", O_RDONLY,
       "orbiform: the precision value must be a number greater than 0; an answer of more than "
       "4096 characters was given\n"},
      // A read that fails: the reason is told, not taken for the end of the input.
      {"a directory", "/", O_RDONLY | O_DIRECTORY,
       "orbiform: cannot read standard input at the prompt for the precision value: Is a "
       "directory\n"},
      {"/dev/null", "/dev/null", O_RDONLY,
       "orbiform: standard input ended at the prompt for the precision value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = run(answering("", [c] {
      const int fd = ::open(c.device, c.flags);
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    }));
    expectKept(result, 1);
    EXPECT_TRUE(result.output.ends_with("\n\nProgram aborted!\n"));
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Refused before the vertex pass, which for these settings would take hours.
TEST_F(Surroundings, NameHeldByADirectoryIsRefusedAtOnce) {
  fs::remove(m_directory.path() / "DAZAZOVO.WLD");
  fs::create_directory(m_directory.path() / "DAZAZOVO.WLD");
  writeFile(m_directory.path() / "DAZAZOVO.WLD" / "inside", "kept");
  const ProgramRun result = run(answering("\n100000\n100000\n\n"));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(result.output.ends_with("\nCannot create DAZAZOVO.WLD: Is a directory\n\n"))
      << result.output.substr(result.output.size() > 300 ? result.output.size() - 300 : 0);
  EXPECT_EQ(readFile(m_directory.path() / "DAZAZOVO.WLD" / "inside"), "kept");
  EXPECT_EQ(listing(), "DAZAZOVO.WLD\n");
}

// Whether the program's free space check applies where `path` lies: file systems whose file
// sizes bound the room a file takes.
bool sizesBoundRoom(const fs::path& path) {
  struct statfs fileSystem {};
  if (::statfs(path.c_str(), &fileSystem) != 0) {
    return false;
  }
  switch (fileSystem.f_type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

TEST(SurroundingsSpace, MeshThatCannotFitIsRefusedBeforeThePass) {
  ScratchFolder scratch;
  fs::path folder = scratch.path();
  // Where the scratch folder's file system bounds nothing (an overlay, btrfs), a tmpfs does.
  std::optional<ScratchFolder> elsewhere;
  if (!sizesBoundRoom(folder)) {
    if (!sizesBoundRoom("/dev/shm")) {
      GTEST_SKIP() << "no file system here whose file sizes bound the room they take "
                      "(ext2-4, xfs or tmpfs): the check is skipped on the others";
    }
    std::string pattern = "/dev/shm/orbiform-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  writeFile(folder / "DAZAZOVO.WLD", earlierMesh);
  ProgramOptions options;
  // A million by a million: at least 79.6 TB, more than any disk here.
  options.input = "\n1000000\n1000000\n\n";
  // Should the check fail, the run stops at 50 MB instead of filling the disk.
  options.fileSizeLimit = 50'000'000;
  const ProgramRun result = runProgramIn(folder, options);
  EXPECT_EQ(result.exitStatus, 2);
  // "(needs at least 79.6 TB, 20.4 GB free)": the need is exact, the free space is this disk's.
  const std::string refusal =
      "\nCannot write DAZAZOVO.WLD: No space left on device (needs at least 79.6 TB, ";
  const std::size_t at = result.output.rfind(refusal);
  ASSERT_NE(at, std::string::npos)
      << result.output.substr(result.output.size() > 300 ? result.output.size() - 300 : 0);
  const std::string free = result.output.substr(at + refusal.size());
  EXPECT_TRUE(free.ends_with("B free)\n\n")) << free;
  EXPECT_LT(free.size(), 20u) << free;
  EXPECT_TRUE(readFile(folder / "DAZAZOVO.WLD") == earlierMesh);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  if (folder != scratch.path()) {
    fs::remove_all(folder);
  }
}

// With the address space limited, the program either runs whole or says it ran out of
// memory, exit 2, the earlier file kept and nothing left; never an abort. The limits tried
// go up from the least that lets the program load at all.
TEST_F(Surroundings, TooLittleMemoryIsNamedAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps terabytes of shadow memory: it cannot start "
                  "under an address space limit";
#endif
  auto withLimit = [](rlim_t kilobytes) {
    return answering("\n\n\n\n", [kilobytes] {
      const rlimit limit{kilobytes * 1024, kilobytes * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  };
  // Just at the loader's need, the loader itself may fail (status 127) or crash in its own
  // start-up before the program's first instruction: either way nothing of ours ran.
  auto notLoaded = [](const ProgramRun& result) {
    return result.exitStatus == 127 ||
           (result.signalNumber == SIGSEGV && result.output.empty() && result.errors.empty());
  };
  // The least limit under which the program starts.
  rlim_t low = 1024;
  rlim_t high = 256 * 1024;
  while (high - low > 16) {
    const rlim_t middle = (low + high) / 2;
    (notLoaded(run(withLimit(middle))) ? low : high) = middle;
    writeFile(m_directory.path() / "DAZAZOVO.WLD", earlierMesh);
  }
  bool outOfMemorySeen = false;
  for (rlim_t limit = high; limit < high + 8 * 1024; limit += 64) {
    SCOPED_TRACE(::testing::Message() << "ulimit -v " << limit);
    writeFile(m_directory.path() / "DAZAZOVO.WLD", earlierMesh);
    const ProgramRun result = run(withLimit(limit));
    if (result.exitStatus == 0) {
      expectSavedDefault(result);
      break;
    }
    if (notLoaded(result)) {
      // The loader could not map a library or its own start-up this time.
      EXPECT_TRUE(worldFile() == earlierMesh);
      continue;
    }
    if ((result.signalNumber == SIGABRT || result.signalNumber == SIGSEGV) &&
        result.output.empty()) {
      // Just above the loader's need, the C++ runtime cannot even make the exception that
      // reports the failure, or the loader faults setting up thread-local storage, before the
      // first prompt: nothing was touched.
      EXPECT_TRUE(worldFile() == earlierMesh);
      EXPECT_EQ(listing(), "DAZAZOVO.WLD\n");
      continue;
    }
    expectKept(result, 2);
    EXPECT_EQ(result.errors, "orbiform: stopped: out of memory; DAZAZOVO.WLD was not saved\n");
    outOfMemorySeen = true;
  }
  EXPECT_TRUE(outOfMemorySeen) << "no limit between loading and a whole run";
}

}  // namespace
}  // namespace orbiform

#include "system/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/scratch_folder.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

using Kind = OutputFile::TemporaryKind;

const std::string fileName = "DAZAZOVO.WLD";

std::set<std::string> listing() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

void write(OutputFile& file, std::string_view bytes) {
  file.write({bytes.data(), bytes.size()});
}

template <typename Action>
std::string fileErrorOf(Action&& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

// Each case in a fresh current directory, for both ways of making the temporary file.
class OutputFileTest : public ::testing::TestWithParam<Kind> {
 protected:
  testing::ScratchFolder m_directory{testing::ScratchFolder::Use::asCurrentDirectory};
  const std::string m_olderBytes = std::string(5000, 'x') + "\r\n";
};

TEST_P(OutputFileTest, CommitReplacesAnOlderFile) {
  writeFile(fileName, m_olderBytes);
  auto file = OutputFile::create(fileName, GetParam());
  write(*file, "new\r\n");
  write(*file, "");
  write(*file, "lines\r\n");
  EXPECT_EQ(readFile(fileName), m_olderBytes);  // unchanged until the commit
  file->commit();
  EXPECT_EQ(readFile(fileName), "new\r\nlines\r\n");
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
}

TEST_P(OutputFileTest, DestroyedUncommittedLeavesTheDirectoryAsItWas) {
  writeFile(fileName, m_olderBytes);
  {
    auto file = OutputFile::create(fileName, GetParam());
    write(*file, std::string(100000, 'y'));
  }
  EXPECT_EQ(readFile(fileName), m_olderBytes);
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
}

TEST_P(OutputFileTest, SavedFileTakesTheModeOfANewFile) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = ::umask(mask);
    auto file = OutputFile::create(fileName, GetParam());
    file->commit();
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(fileName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

TEST_P(OutputFileTest, CreateInARemovedDirectoryFails) {
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove("../gone");
  EXPECT_EQ(fileErrorOf([&] { OutputFile::create(fileName, GetParam()); }),
            "Cannot create DAZAZOVO.WLD: No such file or directory");
}

TEST_P(OutputFileTest, CreateInAReadOnlyDirectoryFails) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permission bits do not stop root";
  }
  std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(fileErrorOf([&] { OutputFile::create(fileName, GetParam()); }),
            "Cannot create DAZAZOVO.WLD: Permission denied");
}

// Runs in a child: a file size limit cuts the write short part way through one call, then
// refuses the rest. Prints the error and exits 0, or exits 1 if there was none.
[[noreturn]] void writePastTheFileSizeLimit(Kind kind) {
  const rlimit limit{1000, 1000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    auto file = OutputFile::create(fileName, kind);
    write(*file, std::string(4000, 'z'));
  } catch (const FileError& error) {
    std::fputs(error.what(), stderr);
    std::_Exit(0);
  }
  std::_Exit(1);
}

TEST_P(OutputFileTest, WriteCutShortReportsTheReason) {
  EXPECT_EXIT(writePastTheFileSizeLimit(GetParam()), ::testing::ExitedWithCode(0),
              "^Cannot write DAZAZOVO\\.WLD: File too large$");
  EXPECT_EQ(listing(), std::set<std::string>{});
}

TEST_P(OutputFileTest, NameHeldByADirectoryIsRefusedAtCreate) {
  std::filesystem::create_directory(fileName);
  writeFile(fileName + "/inside", "kept");
  EXPECT_EQ(fileErrorOf([&] { OutputFile::create(fileName, GetParam()); }),
            "Cannot create DAZAZOVO.WLD: Is a directory");
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
  EXPECT_EQ(readFile(fileName + "/inside"), "kept");
}

TEST_P(OutputFileTest, FailedSaveRemovesTheTemporaryFile) {
  auto file = OutputFile::create(fileName, GetParam());
  write(*file, "bytes\r\n");
  // A directory that came in the way meanwhile: the rename cannot replace it.
  std::filesystem::create_directory(fileName);
  writeFile(fileName + "/inside", "kept");
  EXPECT_EQ(fileErrorOf([&] { file->commit(); }), "Cannot save DAZAZOVO.WLD: Is a directory");
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
  EXPECT_EQ(readFile(fileName + "/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OutputFileTest,
                         ::testing::Values(Kind::unnamedWhereSupported, Kind::named),
                         [](const auto& instance) {
                           return instance.param == Kind::named ? "Named" : "Unnamed";
                         });

// The unnamed temporary file has no name to leave behind, even when the run is killed.
TEST(OutputFile, KilledRunLeavesNoTemporaryFile) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  writeFile(fileName, "older");
  EXPECT_EXIT(
      {
        auto file = OutputFile::create(fileName);
        write(*file, "partial");
        ::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(readFile(fileName), "older");
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
}

}  // namespace
}  // namespace orbiform

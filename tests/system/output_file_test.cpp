#include "system/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "support/error_message.h"
#include "support/scratch_folder.h"
#include "system/file_error.h"
#include "system/in_place_file.h"

namespace orbiform {
namespace {

using Kind = OutputFile::TemporaryKind;

// A relative name, so it lands in whichever scratch folder is current when a test runs.
const std::string fileName = "DAZAZOVO.WLD";

// Returned as a set because directory iteration has no fixed order. A temporary file without a
// name has no entry and so cannot appear here, while a named one does.
std::set<std::string> listing() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Binary mode keeps "\r\n" as it is. A file that cannot be opened reads as empty, so an empty
// result alone does not prove that the file exists.
std::string readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// when the next line runs. An existing file is emptied but keeps its mode and owner.
void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

void write(OutputFile& file, std::string_view bytes) {
  file.write({bytes.data(), bytes.size()});
}

// Each case in a fresh current directory, for both ways of making the temporary file.
class OutputFileTest : public ::testing::TestWithParam<Kind> {
 protected:
  testing::ScratchFolder m_directory{testing::ScratchFolder::Use::asCurrentDirectory};
  // Much longer than the short lines that replace it, so a tail left over from an overwrite
  // without truncation would show.
  const std::string m_olderBytes = std::string(5000, 'x') + "\r\n";
};

using Existing = OutputFile::Existing;

// Kept, a free name takes the new file; a file that takes the name while the new one is
// written is kept, and the new one goes, leaving nothing behind.
TEST_P(OutputFileTest, KeptNamesAreNeverReplacedEvenAtTheCommit) {
  auto saved = OutputFile::create(fileName, GetParam(), Existing::keep);
  write(*saved, "new\r\n");
  saved->commit();
  EXPECT_EQ(readFile(fileName), "new\r\n");

  const std::string other = "other.wld";
  auto late = OutputFile::create(other, GetParam(), Existing::keep);
  write(*late, "new\r\n");
  writeFile(other, m_olderBytes);  // another writer, meanwhile
  EXPECT_EQ(testing::messageOf<FileError>([&] { late->commit(); }),
            "Cannot save other.wld: File exists");
  late.reset();
  EXPECT_EQ(readFile(other), m_olderBytes);
  EXPECT_EQ(listing(), (std::set<std::string>{fileName, other}));
}

// Numbered, the file takes the first number free at its commit, whatever holds the name
// itself: one that another writer takes meanwhile is passed over, and the end is told it.
TEST_P(OutputFileTest, NumberedFilesTakeTheFirstNumberFreeAtTheCommit) {
  writeFile("sphere.glb", m_olderBytes);
  writeFile("sphere-001.glb", m_olderBytes);
  std::string named;
  auto file = OutputFile::create("sphere.glb", GetParam(), Existing::numbered,
                                 [&named](const std::string& name) { named = name; });
  write(*file, "new\r\n");
  EXPECT_EQ(OutputFile::firstFreeNumberedName("sphere.glb"), "sphere-002.glb");
  writeFile("sphere-002.glb", m_olderBytes);  // another writer, meanwhile
  file->commit();
  EXPECT_EQ(named, "sphere-003.glb");
  EXPECT_EQ(readFile("sphere-003.glb"), "new\r\n");
  for (const char* kept : {"sphere.glb", "sphere-001.glb", "sphere-002.glb"}) {
    EXPECT_EQ(readFile(kept), m_olderBytes) << kept;
  }
  EXPECT_EQ(listing(), (std::set<std::string>{"sphere.glb", "sphere-001.glb", "sphere-002.glb",
                                              "sphere-003.glb"}));
}

TEST(OutputFile, NumberedNamesPutTheNumberBeforeTheExtension) {
  const struct {
    const char* name;
    unsigned number;
    const char* numbered;
  } cases[] = {
      {"sphere.glb", 1, "sphere-001.glb"},
      {"home/sphere.obj", 12, "home/sphere-012.obj"},
      {"sphere.tar.gz", 1, "sphere.tar-001.gz"},
      {"sphere", 1, "sphere-001"},
      {".sphere", 2, ".sphere-002"},
      {"a.folder/sphere", 3, "a.folder/sphere-003"},
      {"sphere.stl", 1000, "sphere-1000.stl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFile::numberedName(c.name, c.number), c.numbered) << c.name;
  }
}

TEST_P(OutputFileTest, CommitReplacesAnOlderFile) {
  writeFile(fileName, m_olderBytes);
  auto file = OutputFile::create(fileName, GetParam());
  write(*file, "new\r\n");
  // An empty write between two others must neither fail nor disturb the order.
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

// A file being made reads back what was written so far, where it stands, through a reader of
// its own that outlives the file; a pipe has none.
TEST_P(OutputFileTest, AFileBeingMadeReadsBackWhatWasWritten) {
  Descriptor reader;
  {
    auto file = OutputFile::create(fileName, GetParam());
    write(*file, "new\r\n");
    reader = file->reader();
    ASSERT_TRUE(reader.isOpen());
    write(*file, "lines\r\n");
  }
  std::string bytes(7, '\0');
  EXPECT_EQ(readAllAt(reader.get(), bytes, 5), 0);
  EXPECT_EQ(bytes, "lines\r\n");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  auto pipe = OutputFile::create("/proc/self/fd/" + std::to_string(ends[1]));
  EXPECT_FALSE(pipe->reader().isOpen());
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_P(OutputFileTest, SavedFileTakesTheModeOfANewFile) {
  // A new file gets 0666 less the mask: 022 gives 0644, 027 gives 0640, 077 gives 0600 and 0 gives
  // 0666.
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(fileName);  // an earlier file would give its own mode
    // The mask belongs to the whole process. It stays in force from create to commit, whichever of
    // them settles the mode, and is put back before anything is checked.
    const mode_t previous = ::umask(mask);
    auto file = OutputFile::create(fileName, GetParam());
    file->commit();
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(fileName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

TEST_P(OutputFileTest, ReplacedFileKeepsItsMode) {
  const mode_t previous = ::umask(022);
  // Under the mask 022 a plain create would turn 0664 into 0644, so that case shows the mode is
  // set in spite of the mask. 0444 shows that replacing a file needs no write permission on the
  // file itself.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}}) {
    SCOPED_TRACE(mode);
    writeFile(fileName, m_olderBytes);
    ASSERT_EQ(::chmod(fileName.c_str(), mode), 0);
    auto file = OutputFile::create(fileName, GetParam());
    struct stat status {};
    // Already while it is written: a private file's bytes are never readable by others.
    for (const auto& name : listing()) {
      // In the named case the listing holds the temporary file as well as the old one, so both are
      // checked; in the unnamed case only the old file has an entry.
      ASSERT_EQ(::stat(name.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, mode) << name;
    }
    write(*file, "new\r\n");
    file->commit();
    ASSERT_EQ(::stat(fileName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode);
    EXPECT_EQ(readFile(fileName), "new\r\n");
  }
  ::umask(previous);
}

TEST_P(OutputFileTest, ReplacedFileKeepsItsOwnerAndGroupWhereTheyMayBeGiven) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another user";
  }
  constexpr uid_t otherUser = 65534;
  constexpr gid_t otherGroup = 65534;
  writeFile(fileName, m_olderBytes);
  ASSERT_EQ(::chown(fileName.c_str(), otherUser, otherGroup), 0);
  ASSERT_EQ(::chmod(fileName.c_str(), 0640), 0);
  auto file = OutputFile::create(fileName, GetParam());
  file->commit();
  struct stat status {};
  ASSERT_EQ(::stat(fileName.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, otherUser);
  EXPECT_EQ(status.st_gid, otherGroup);
  // The wider mask also takes in the set-user, set-group and sticky bits, none of which may turn
  // up on the new file.
  EXPECT_EQ(status.st_mode & 07777, 0640);
}

// In a folder others may write, what another user put under the name (a file, or a link to
// anything) could be their bait: it is never written through and lends the new file nothing,
// which is the user's own with the mode of a new file. The user's own file there still lends.
TEST_P(OutputFileTest, InAFolderOthersMayWriteAnotherUsersFileOrLinkLendsNothing) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root may plant a file of another user";
  }
  constexpr uid_t otherUser = 65534;
  const std::string name = "shared/" + fileName;
  const auto theirs = [](const std::string& path) {
    // lchown changes a link itself; chown would follow it and give away the target instead.
    ASSERT_EQ(::lchown(path.c_str(), otherUser, otherUser), 0);
  };
  // Their file of `mode` at a path.
  const auto theirFile = [&](const std::string& at, mode_t mode) {
    writeFile(at, m_olderBytes);
    ::chmod(at.c_str(), mode);
    theirs(at);
  };
  // The planted modes 0666 and 0606 both differ from 0644, which is 0666 less the mask 022, so a
  // borrowed mode would show. Only the last case, the user's own file, passes its 0600 on.
  const struct {
    const char* what;
    mode_t folderMode;
    std::function<void(const std::string&)> plant;
    mode_t mode;  // the saved file's
  } cases[] = {
      {"their file in a sticky folder", 01777, [&](const std::string& at) { theirFile(at, 0666); },
       0644},
      {"their file in a folder all may write", 0777,
       [&](const std::string& at) { theirFile(at, 0666); }, 0644},
      {"their file in a folder its group may write", 0775,
       [&](const std::string& at) { theirFile(at, 0606); }, 0644},
      {"their link to a device", 01777,
       [&](const std::string& at) {
         std::filesystem::create_symlink("/dev/null", at);
         theirs(at);
       },
       0644},
      {"their link to their file elsewhere", 01777,
       [&](const std::string& at) {
         theirFile("elsewhere", 0666);
         // The target is made absolute because a relative one would be looked up from the link's
         // own folder, as shared/elsewhere.
         std::filesystem::create_symlink(std::filesystem::absolute("elsewhere"), at);
         theirs(at);
       },
       0644},
      {"the user's own file", 01777,
       [&](const std::string& at) {
         writeFile(at, m_olderBytes);
         ::chmod(at.c_str(), 0600);
       },
       0600},
  };
  const mode_t previous = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("shared");
    // Cleared for every case, so the check at the end of the loop finds this file only when the
    // case itself planted it.
    std::filesystem::remove("elsewhere");
    std::filesystem::create_directory("shared");
    // Set explicitly, since the mask in force would cut a new folder's 0777 down to 0755 and
    // others could no longer write there.
    ASSERT_EQ(::chmod("shared", c.folderMode), 0);
    c.plant(name);
    auto file = OutputFile::create(name, GetParam());
    // A link to a device must not count as the device: the name gets a new file and nothing is
    // written in place.
    EXPECT_FALSE(file->writesInPlace());
    write(*file, "new\r\n");
    file->commit();
    struct stat status {};
    // lstat looks at the name itself, so a link that survived the commit fails the regular file
    // check instead of being followed.
    ASSERT_EQ(::lstat(name.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_gid, ::getegid());
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    EXPECT_EQ(readFile(name), "new\r\n");
    if (std::filesystem::exists("elsewhere")) {
      EXPECT_EQ(readFile("elsewhere"), m_olderBytes);
    }
  }
  ::umask(previous);
}

// The link here is the user's own, so the file it points to still lends its mode, yet that file's
// bytes stay untouched and the link gives way to a regular file.
TEST_P(OutputFileTest, ALinkToAFileIsReplacedNeverWrittenThrough) {
  writeFile("target", m_olderBytes);
  ::chmod("target", 0600);
  std::filesystem::create_symlink("target", fileName);
  auto file = OutputFile::create(fileName, GetParam());
  write(*file, "new\r\n");
  file->commit();
  EXPECT_FALSE(std::filesystem::is_symlink(fileName));
  EXPECT_EQ(readFile(fileName), "new\r\n");
  EXPECT_EQ(readFile("target"), m_olderBytes);
  struct stat status {};
  ASSERT_EQ(::stat(fileName.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);  // the file the name showed
}

TEST_P(OutputFileTest, CreateInARemovedDirectoryFails) {
  // The process stands in a folder that no longer exists, so even a plain relative name has
  // nowhere to go.
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove("../gone");
  EXPECT_EQ(testing::messageOf<FileError>([&] { OutputFile::create(fileName, GetParam()); }),
            "Cannot create DAZAZOVO.WLD: No such file or directory");
}

// Runs in a child, as the unprivileged user nobody where the test runs as root (permission
// bits do not stop root): prints the error of a create and exits 0, or exits 1 if there was
// none.
[[noreturn]] void createAsAUser(Kind kind) {
  constexpr uid_t nobody = 65534;
  if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
    std::_Exit(2);
  }
  try {
    OutputFile::create(fileName, kind);
  } catch (const FileError& error) {
    std::fputs(error.what(), stderr);
    std::_Exit(0);
  }
  std::_Exit(1);
}

TEST_P(OutputFileTest, CreateInAReadOnlyDirectoryFails) {
  std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EXIT(createAsAUser(GetParam()), ::testing::ExitedWithCode(0),
              "^Cannot create DAZAZOVO\\.WLD: Permission denied$");
  EXPECT_EQ(listing(), std::set<std::string>{});
}

// Runs in a child: a file size limit cuts the write short part way through one call, then
// refuses the rest. Prints the error and exits 0, or exits 1 if there was none.
[[noreturn]] void writePastTheFileSizeLimit(Kind kind) {
  // With 1000 bytes allowed and 4000 written, the first call can store only 1000 and the next
  // fails with "File too large". SIGXFSZ has to be ignored, or it would kill the process before
  // the error is returned. Both settings hold for the whole process, hence the child.
  const rlimit limit{1000, 1000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    auto file = OutputFile::create(fileName, kind);
    write(*file, std::string(4000, 'z'));
  } catch (const FileError& error) {
    // The output file was already destroyed while the exception unwound, so its cleanup has run
    // before _Exit, which skips destructors. stderr is unbuffered, so the message gets out without
    // a flush.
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

// The refusal comes at create, before any bytes are produced, and the folder and what it holds
// stay as they were.
TEST_P(OutputFileTest, NameHeldByADirectoryIsRefusedAtCreate) {
  std::filesystem::create_directory(fileName);
  writeFile(fileName + "/inside", "kept");
  EXPECT_EQ(testing::messageOf<FileError>([&] { OutputFile::create(fileName, GetParam()); }),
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
  // The same reason as at create, but the message now says "save", which tells the two stages
  // apart.
  EXPECT_EQ(testing::messageOf<FileError>([&] { file->commit(); }),
            "Cannot save DAZAZOVO.WLD: Is a directory");
  EXPECT_EQ(listing(), std::set<std::string>{fileName});
  EXPECT_EQ(readFile(fileName + "/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OutputFileTest,
                         ::testing::Values(Kind::unnamedWhereSupported, Kind::named),
                         [](const auto& instance) {
                           return instance.param == Kind::named ? "Named" : "Unnamed";
                         });

// A name that holds a pipe (here the descriptor's own name) is written into in order, and
// committed though a pipe cannot be synced; nothing is made beside it.
TEST(OutputFile, APipeIsWrittenIntoNotReplaced) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // On Linux, opening this path gives a second handle on the same pipe, so the output file does
  // not depend on the test's own descriptor.
  const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
  auto file = OutputFile::create(name);
  EXPECT_TRUE(file->writesInPlace());
  file->expectAtLeast(std::uint64_t{1} << 62);  // a pipe's room is not a file system's
  write(*file, "new\r\n");
  write(*file, "lines\r\n");
  file->commit();
  ::close(ends[1]);
  std::string received(64, '\0');
  // The 12 bytes are already in the pipe, so one read returns both writes together. A failed read
  // counts as no bytes and fails the comparison below.
  const ssize_t got = ::read(ends[0], received.data(), received.size());
  ::close(ends[0]);
  EXPECT_EQ(received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), "new\r\nlines\r\n");
  EXPECT_EQ(listing(), std::set<std::string>{});
}

// A pipe grows to hold InPlaceFile::pipeBytes where the system lets it, and one that already
// holds more keeps its size.
TEST(OutputFile, APipeGrowsToHoldAChunkAndNeverShrinks) {
  int limit = 0;
  {
    std::FILE* maximum = std::fopen("/proc/sys/fs/pipe-max-size", "r");
    ASSERT_NE(maximum, nullptr);
    ASSERT_EQ(std::fscanf(maximum, "%d", &limit), 1);
    std::fclose(maximum);
  }
  const int larger = 2 * InPlaceFile::pipeBytes;
  // 0 leaves the pipe at the size the system gave it; the other value starts it at twice the
  // wanted size, to see that it is not shrunk.
  for (const int before : {0, larger}) {
    SCOPED_TRACE(before);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    if (before != 0 && ::fcntl(ends[1], F_SETPIPE_SZ, before) != before) {
      ::close(ends[0]);
      ::close(ends[1]);
      continue;  // this system will not let a pipe grow so far
    }
    // Taken before create, which is the call that may resize the pipe.
    const int was = ::fcntl(ends[1], F_GETPIPE_SZ);
    auto file = OutputFile::create("/proc/self/fd/" + std::to_string(ends[1]));
    ::close(ends[1]);
    // Asked through the read end, as the test's write end is closed by now; both ends share one
    // size.
    const int now = ::fcntl(ends[0], F_GETPIPE_SZ);
    // Three outcomes: big enough already and left alone, grown to exactly pipeBytes, or left alone
    // because the system's limit is lower than that.
    if (was >= InPlaceFile::pipeBytes) {
      EXPECT_EQ(now, was);
    } else if (limit >= InPlaceFile::pipeBytes) {
      EXPECT_EQ(now, InPlaceFile::pipeBytes);
    } else {
      EXPECT_EQ(now, was);
    }
    file.reset();
    ::close(ends[0]);
  }
}

// What create and check refuse before anything is written, with the same words.
TEST(OutputFile, CheckAndCreateRefuseTheSameNames) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  std::filesystem::create_directory("folder");
  std::filesystem::create_directory_symlink("folder", "link-to-folder");
  // Binding a Unix socket puts an entry in the folder. Opening that entry as a file fails with "No
  // such device or address", the message expected below.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "socket");
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"missing/DAZAZOVO.WLD", "Cannot create missing/DAZAZOVO.WLD: No such file or directory"},
      {"folder", "Cannot create folder: Is a directory"},
      {"link-to-folder", "Cannot create link-to-folder: Is a directory"},
      {"socket", "Cannot create socket: No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // check runs first, on the same untouched folder, so both calls meet the same state and must
    // give the same words.
    EXPECT_EQ(testing::messageOf<FileError>([&] { OutputFile::check(c.name); }), c.message);
    EXPECT_EQ(testing::messageOf<FileError>([&] { OutputFile::create(c.name); }), c.message);
  }
  ::close(listener);
  EXPECT_EQ(listing(), (std::set<std::string>{"folder", "link-to-folder", "socket"}));
  // A name that can be used passes, and the listing after it shows that checking creates nothing.
  EXPECT_NO_THROW(OutputFile::check(fileName));
  EXPECT_EQ(listing(), (std::set<std::string>{"folder", "link-to-folder", "socket"}));
}

// Kept, anything under the name refuses the output, a link that leads nowhere too; the
// program's own descriptors are written into as ever.
TEST(OutputFile, KeptNamesRefuseWhateverHoldsThem) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  writeFile("file.wld", "older");
  std::filesystem::create_symlink("file.wld", "link.wld");
  std::filesystem::create_symlink("nowhere", "dangling.wld");
  ASSERT_EQ(::mkfifo("fifo.wld", 0600), 0);
  const std::set<std::string> before = listing();
  for (const char* name : {"file.wld", "link.wld", "dangling.wld", "fifo.wld", "/dev/null"}) {
    SCOPED_TRACE(name);
    const std::string message = std::string("Cannot create ") + name + ": File exists";
    EXPECT_EQ(testing::messageOf<FileError>([&] { OutputFile::check(name, Existing::keep); }),
              message);
    EXPECT_EQ(testing::messageOf<FileError>(
                  [&] { OutputFile::create(name, Kind::unnamedWhereSupported, Existing::keep); }),
              message);
  }
  EXPECT_EQ(readFile("file.wld"), "older");
  EXPECT_EQ(listing(), before);
  EXPECT_NO_THROW(OutputFile::check(std::string(OutputFile::standardOutput), Existing::keep));
  EXPECT_NO_THROW(OutputFile::check("new.wld", Existing::keep));
}

// The unnamed temporary file has no name to leave behind, even when the run is killed.
TEST(OutputFile, KilledRunLeavesNoTemporaryFile) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  // SIGKILL cannot be caught and no destructor runs in the child, so nothing there can tidy up;
  // the older file must still be whole afterwards.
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

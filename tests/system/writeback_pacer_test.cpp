#include "system/writeback_pacer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

using testing::readFile;
using testing::ScratchFolder;

constexpr off_t piece = off_t{1} << 19;
// Far past the point where the writer is held until the disk catches up.
constexpr off_t farPastTheLimit = 3 * WritebackPacer::aheadLimit;

std::string pieceBytes(int number) {
  return std::string(static_cast<std::size_t>(piece), static_cast<char>('a' + number % 26));
}

int noThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return EAGAIN;
}

// Each case runs with the pacer's thread and, where none can start, with the calls made on
// the writer's own thread by the same schedule.
class WritebackPacerTest : public ::testing::TestWithParam<WorkerThread::ThreadStarter> {};

// A file written in pieces with the pacer behind it: every call it makes succeeds, the
// writer is never held for good, and the bytes are the file's.
TEST_P(WritebackPacerTest, PacesAFileFarLongerThanItsLimitAndLeavesItsBytes) {
  ScratchFolder folder;
  const std::string name = (folder.path() / "paced").string();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    const std::unique_ptr<WritebackPacer> pacer = WritebackPacer::start(fd, GetParam());
    ASSERT_TRUE(pacer);
    off_t written = 0;
    for (int number = 0; written < farPastTheLimit; ++number) {
      const std::string bytes = pieceBytes(number);
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), piece);
      expected += bytes;
      written += piece;
      ASSERT_EQ(pacer->advance(written), 0);
    }
    EXPECT_EQ(pacer->finish(), 0);
  }
  ASSERT_EQ(::close(fd), 0);
  EXPECT_TRUE(readFile(name) == expected);
}

struct RefusalCase {
  const char* what;
  bool pipe;  // else a descriptor that is not open
  int error;  // what the writer hears: none for a refusal of the hints
};

// A descriptor that takes no hints ends them quietly; one whose calls fail is reported. In
// both, the writer is let go however far it runs ahead.
TEST_P(WritebackPacerTest, ARefusalOrAnErrorEndsTheCallsAndLetsTheWriterGo) {
  const RefusalCase cases[] = {
      {"a pipe refuses the hints", true, 0},
      {"a closed descriptor fails them", false, EBADF},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2] = {-1, -1};
    if (c.pipe) {
      ASSERT_EQ(::pipe(ends), 0);
    }
    {
      const std::unique_ptr<WritebackPacer> pacer = WritebackPacer::start(ends[1], GetParam());
      ASSERT_TRUE(pacer);
      int heard = 0;
      for (off_t written = piece; written <= farPastTheLimit && heard == 0; written += piece) {
        heard = pacer->advance(written);
      }
      const int finished = pacer->finish();
      EXPECT_EQ(heard == 0 ? finished : heard, c.error);
      EXPECT_EQ(finished, c.error);
    }
    if (c.pipe) {
      ::close(ends[0]);
      ::close(ends[1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadOrNot, WritebackPacerTest,
                         ::testing::Values(&::pthread_create, &noThread), [](const auto& instance) {
                           return std::string(instance.param == &noThread ? "WithoutAThread"
                                                                          : "OnItsThread");
                         });

// An interrupted run destroys the pacer with calls still due: it stops without them.
TEST(WritebackPacer, DestroyedWithCallsDueItStops) {
  ScratchFolder folder;
  const std::string name = (folder.path() / "dropped").string();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    const std::unique_ptr<WritebackPacer> pacer = WritebackPacer::start(fd);
    ASSERT_TRUE(pacer);
    const std::string bytes = pieceBytes(0);
    for (off_t written = piece; written <= 8 * piece; written += piece) {
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), piece);
      ASSERT_EQ(pacer->advance(written), 0);
    }
  }
  EXPECT_EQ(::close(fd), 0);
}

}  // namespace
}  // namespace orbiform

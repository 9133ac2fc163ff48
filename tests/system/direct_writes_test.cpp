#include "system/direct_writes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_folder.h"
#include "system/descriptor.h"

namespace orbiform {
namespace {

using testing::readFile;
using testing::ScratchFolder;

std::string patternOf(std::size_t size) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  }
  return bytes;
}

int cannotStart(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return EAGAIN;
}

bool isDirect(int fd) {
  return (::fcntl(fd, F_GETFL) & O_DIRECT) != 0;
}

// Whole blocks past the page cache and the last, partial one through it: the file holds every
// byte in order, whatever the pieces it came in, at block edges, with every block queued at
// once and with none; afterwards the descriptor writes as any other.
TEST(DirectWrites, TheFileHoldsEveryByteInOrder) {
  constexpr std::size_t block = DirectWrites::blockSize;
  const std::vector<std::vector<std::size_t>> cases = {
      {},
      {1},
      {4095, 1},
      {block},
      {block - 1, 2},
      {3 * block + 12345},
      {(DirectWrites::blockCount + 2) * block, 7},
      std::vector<std::size_t>(300, 100003),
  };
  const ScratchFolder folder;
  for (const auto& sizes : cases) {
    SCOPED_TRACE(sizes.size());
    const std::filesystem::path path = folder.path() / "file";
    const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.isOpen());
    std::unique_ptr<DirectWrites> writes = DirectWrites::start(fd.get());
    if (!writes) {
      GTEST_SKIP() << "the file system here takes no direct writes";
    }
    std::size_t total = 0;
    for (const std::size_t size : sizes) {
      total += size;
    }
    const std::string expected = patternOf(total);
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
      ASSERT_EQ(writes->write({expected.data() + at, size}), 0);
      at += size;
    }
    ASSERT_EQ(writes->finish(), 0);
    writes.reset();
    EXPECT_FALSE(isDirect(fd.get()));
    EXPECT_EQ(::pwrite(fd.get(), "!", 1, static_cast<off_t>(total)), 1);
    EXPECT_EQ(readFile(path), expected + "!");
  }
}

// Without its thread nothing is started, and the descriptor is left as it was.
TEST(DirectWrites, NoneWhereTheThreadCannotStart) {
  const ScratchFolder folder;
  const Descriptor fd(
      ::open((folder.path() / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd.isOpen());
  EXPECT_EQ(DirectWrites::start(fd.get(), cannotStart), nullptr);
  EXPECT_FALSE(isDirect(fd.get()));
}

}  // namespace
}  // namespace orbiform

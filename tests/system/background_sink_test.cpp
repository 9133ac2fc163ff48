/*
 * Checks a sink that hands the bytes it is given to a second thread, where an inner sink takes
 * them, while the commit still happens on the caller's thread. The inner sinks are doubles that
 * note calls in records owned by the test, so results can be read after the sink is gone. The
 * cases cover order, signal masks, errors from the inner sink and from its opener, destruction
 * without a commit, and the fallback when no thread can start.
 */
#include "system/background_sink.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/error_message.h"
#include "support/recording_sinks.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

using testing::RecordingSink;
using testing::SinkRecord;

// Where the inner sink was called from, and whether the interrupts could reach it there.
struct ThreadRecord {
  std::vector<std::thread::id> writers;
  // Until a commit comes this is the id of no thread, which equals no running thread's id.
  std::thread::id committer;
  bool interruptsReachedAWrite = false;
};

class ThreadRecordingSink final : public ByteSink {
 public:
  ThreadRecordingSink(SinkRecord& bytes, ThreadRecord& threads)
      : m_inner(bytes), m_threads(threads) {}

  void write(std::span<const char> bytes) override {
    m_threads.writers.push_back(std::this_thread::get_id());
    // Given a null new set, pthread_sigmask changes nothing and only reports the mask of the
    // thread running this write.
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    // One signal left unblocked is enough, and the flag is never cleared, so a single bad write
    // among many still shows at the end.
    if (sigismember(&blocked, SIGINT) == 0 || sigismember(&blocked, SIGTERM) == 0) {
      m_threads.interruptsReachedAWrite = true;
    }
    m_inner.write(bytes);
  }
  void commit() override {
    m_threads.committer = std::this_thread::get_id();
    m_inner.commit();
  }

 private:
  RecordingSink m_inner;
  ThreadRecord& m_threads;
};

// The step of 7 shares no factor with 26, so all letters come up before the pattern repeats. Seed
// 0 starts a, h, o and seed 1 starts b, i, p, which makes chunks that change places visible.
std::string patternOf(std::size_t size, std::size_t seed) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  }
  return bytes;
}

void write(ByteSink& sink, const std::string& bytes) {
  sink.write({bytes.data(), bytes.size()});
}

// Stands in for pthread_create, which returns its error number instead of setting errno.
int cannotStart(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return EAGAIN;
}

TEST(BackgroundSink, PassesEveryByteOnInOrderFromTheSecondThread) {
  constexpr std::size_t slot = BackgroundSink::slotSize;
  // The sizes fall on and around slot borders: slot - 1 and 1 together fill one slot exactly, slot
  // + 1 spills one byte over, and 0 is a write with no bytes.
  const std::vector<std::vector<std::size_t>> cases = {
      {},
      {1},
      {slot - 1, 1, slot},
      {slot + 1, 3 * slot + 5, 0, 17},
      std::vector<std::size_t>(200, 1000),  // many small writes fill every slot over and over
  };
  for (const auto& sizes : cases) {
    SCOPED_TRACE(::testing::Message() << sizes.size() << " writes");
    SinkRecord bytes;
    ThreadRecord threads;
    std::string expected;
    {
      auto sink = BackgroundSink::open(
          [&] { return std::make_unique<ThreadRecordingSink>(bytes, threads); });
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string chunk = patternOf(sizes[i], i);
        write(*sink, chunk);
        expected += chunk;
      }
      sink->commit();
    }
    EXPECT_TRUE(bytes.committed);
    EXPECT_TRUE(bytes.destroyed);
    EXPECT_EQ(bytes.bytes, expected);
    EXPECT_EQ(threads.committer, std::this_thread::get_id());
    // With no bytes to pass on there may be no writer at all, and then this loop has nothing to
    // check.
    for (const std::thread::id writer : threads.writers) {
      EXPECT_NE(writer, std::this_thread::get_id());
    }
    EXPECT_FALSE(threads.interruptsReachedAWrite);
  }
}

TEST(BackgroundSink, OpeningLeavesTheCallersSignalMaskAsItWas) {
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &before);
  SinkRecord bytes;
  auto sink = BackgroundSink::open([&] { return std::make_unique<RecordingSink>(bytes); });
  sigset_t after;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
  // Compared with the earlier mask, not with a fixed one, so the test holds under whatever mask it
  // was started with.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
    EXPECT_EQ(sigismember(&after, signalNumber), sigismember(&before, signalNumber));
  }
}

// The inner sink fails on the second thread; the caller hears of it before any commit.
TEST(BackgroundSink, AnInnerWriteErrorIsRaisedOnTheCallersThreadAndNothingIsCommitted) {
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{1000}, BackgroundSink::slotSize * 5}) {
    SCOPED_TRACE(limit);
    SinkRecord record;
    record.failAfter = limit;
    {
      auto sink = BackgroundSink::open([&] { return std::make_unique<RecordingSink>(record); });
      // Ten slots are written, twice the largest limit. The commit is inside the block too,
      // because the failure happens on another thread and which call will report it is not fixed.
      EXPECT_THROW_MSG(
          {
            for (int i = 0; i < 10; ++i) {
              write(*sink, patternOf(BackgroundSink::slotSize, 0));
            }
            sink->commit();
          },
          FileError, "Cannot write DAZAZOVO.WLD: No space left on device");
    }
    EXPECT_FALSE(record.committed);
    EXPECT_TRUE(record.destroyed);
  }
}

TEST(BackgroundSink, DestroyedUncommittedNeverCommitsTheInnerSink) {
  SinkRecord record;
  {
    auto sink = BackgroundSink::open([&] { return std::make_unique<RecordingSink>(record); });
    for (int i = 0; i < 10; ++i) {
      write(*sink, patternOf(BackgroundSink::slotSize, 1));
    }
  }
  EXPECT_FALSE(record.committed);
  EXPECT_TRUE(record.destroyed);
}

TEST(BackgroundSink, AnOpenerErrorPassesOut) {
  EXPECT_THROW_MSG(BackgroundSink::open([]() -> std::unique_ptr<ByteSink> {
                     throw FileError::fromErrno("Cannot create", "DAZAZOVO.WLD", EACCES);
                   }),
                   FileError, "Cannot create DAZAZOVO.WLD: Permission denied");
}

TEST(BackgroundSink, WithoutASecondThreadTheInnerSinkIsUsedDirectly) {
  SinkRecord bytes;
  ThreadRecord threads;
  auto sink = BackgroundSink::open(
      [&] { return std::make_unique<ThreadRecordingSink>(bytes, threads); }, cannotStart);
  // A null result shows that open handed back something other than a BackgroundSink, with no
  // wrapper of that type in between.
  EXPECT_EQ(dynamic_cast<BackgroundSink*>(sink.get()), nullptr);
  write(*sink, "all of it");
  sink->commit();
  EXPECT_EQ(bytes.bytes, "all of it");
  EXPECT_TRUE(bytes.committed);
  // Stops the test here on a wrong count, since the next line reads the first element.
  ASSERT_EQ(threads.writers.size(), 1u);
  EXPECT_EQ(threads.writers[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace orbiform

#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>

#include "system/worker_thread.h"

namespace orbiform {

// Writes a file's bytes past the page cache: they are gathered into aligned blocks, and each
// whole block goes to the disk from a thread of its own while the next one fills, so the
// kernel neither copies nor tracks them. The bytes of a last, partial block go through the
// page cache when finished; the caller's sync still makes the file durable. Where the file
// system turns a direct write down, that block and every later one are written through the
// page cache instead, from the same thread.
#ifndef ORBIFORM_DIRECT_BLOCK_KIB
#define ORBIFORM_DIRECT_BLOCK_KIB 1024
#endif
#ifndef ORBIFORM_DIRECT_BLOCKS
#define ORBIFORM_DIRECT_BLOCKS 4
#endif

class DirectWrites {
 public:
  static constexpr std::size_t blockSize = std::size_t{ORBIFORM_DIRECT_BLOCK_KIB} << 10;
  // One filled while the others wait for the disk.
  static constexpr std::size_t blockCount = ORBIFORM_DIRECT_BLOCKS;
  // Of the memory, the offsets and the sizes: a page, which every device's block divides.
  static constexpr std::size_t alignment = 4096;

  // Null where fd takes no direct writes or the thread cannot start; fd stays the caller's
  // and open until destruction, written by nothing else meanwhile. startThread is
  // pthread_create but for tests.
  static std::unique_ptr<DirectWrites> start(
      int fd, WorkerThread::ThreadStarter startThread = ::pthread_create);
  // Stops the thread after the block it is on.
  ~DirectWrites();
  DirectWrites(const DirectWrites&) = delete;
  DirectWrites& operator=(const DirectWrites&) = delete;

  // Returns the errno value of a failed write (this one's or an earlier block's), else 0.
  int write(std::span<const char> bytes);
  // Every byte into the file and direct writes ended on fd; returns as write does. Nothing
  // may be written afterwards.
  int finish();

 private:
  struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
  };
  using Block = std::unique_ptr<char, FreeBlock>;

  explicit DirectWrites(int fd) : m_fd(fd) {}
  void run();
  // One block at its offset, past the page cache unless it is turned down; 0 or errno.
  int writeBlock(const char* bytes, std::size_t size, off_t offset);
  // Hands the filled block to the thread, waiting for it to end the one before.
  int handOver();
  // Waits until the thread holds no block; m_mutex held by `lock`.
  void waitIdle(std::unique_lock<std::mutex>& lock);

  int m_fd;
  Block m_blocks[blockCount];
  std::size_t m_filling = 0;  // the block the caller fills
  std::size_t m_filled = 0;   // its bytes so far
  off_t m_offset = 0;         // where the filling block starts in the file

  std::mutex m_mutex;
  std::condition_variable m_changed;
  // The blocks before the filling one, oldest first, wait for the thread (the oldest is being
  // written).
  std::size_t m_queued = 0;
  bool m_buffered = false;  // direct writes turned down: the thread's own
  bool m_stopping = false;
  int m_error = 0;
  std::unique_ptr<WorkerThread> m_thread;
};

}  // namespace orbiform

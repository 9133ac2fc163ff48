/*
 * Gathers a file's bytes into a ring of aligned blocks, which one worker thread writes with
 * O_DIRECT at explicit offsets. The caller fills its block without the lock; handOver queues it
 * under m_mutex, and run takes the oldest queued one, so the two never use the same block. A
 * failure on the thread reaches the caller through m_error, at a later handOver or in finish,
 * which drains the queue before writing the partial block itself.
 */
#include "system/direct_writes.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/descriptor.h"

namespace orbiform {
namespace {

// The thread only calls pwrite: a small stack is plenty.
constexpr std::size_t threadStackSize = std::size_t{64} << 10;

bool setDirect(int fd, bool direct) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    return false;
  }
  const int wanted = direct ? flags | O_DIRECT : flags & ~O_DIRECT;
  return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

}  // namespace

std::unique_ptr<DirectWrites> DirectWrites::start(int fd, WorkerThread::ThreadStarter startThread) {
  std::unique_ptr<DirectWrites> writes(new DirectWrites(fd));
  for (Block& block : writes->m_blocks) {
    block.reset(static_cast<char*>(std::aligned_alloc(alignment, blockSize)));
    if (!block) {
      return nullptr;
    }
  }
  // A file system without direct writes refuses the flag itself.
  if (!setDirect(fd, true)) {
    return nullptr;
  }
  DirectWrites* self = writes.get();
  writes->m_thread = WorkerThread::start([self] { self->run(); }, threadStackSize, startThread);
  if (!writes->m_thread) {
    // The descriptor outlives this object, so the caller gets it back without the flag.
    setDirect(fd, false);
    return nullptr;
  }
  return writes;
}

DirectWrites::~DirectWrites() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.reset();
}

void DirectWrites::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stopping || m_queued > 0; });
    // Checked before the queue: blocks still waiting are dropped, so only finish gets them all
    // written.
    if (m_stopping) {
      return;
    }
    // With 4 blocks, m_filling 1 and 2 queued, this gives 3, then 0. Adding blockCount first keeps
    // the unsigned subtraction from wrapping.
    const std::size_t oldest = (m_filling + blockCount - m_queued) % blockCount;
    const char* bytes = m_blocks[oldest].get();
    const off_t offset = m_offset - static_cast<off_t>(m_queued * blockSize);
    // The block stays counted in m_queued while it is written unlocked, so handOver cannot give it
    // back to the caller.
    lock.unlock();
    const int error = writeBlock(bytes, blockSize, offset);
    lock.lock();
    // The first error is kept, as later ones may only follow from it.
    if (error != 0 && m_error == 0) {
      m_error = error;
    }
    --m_queued;
    m_changed.notify_all();
  }
}

int DirectWrites::writeBlock(const char* bytes, std::size_t size, off_t offset) {
  if (!m_buffered) {
    const ssize_t done = retryInterrupted([&] { return ::pwrite(m_fd, bytes, size, offset); });
    if (done == static_cast<ssize_t>(size)) {
      return 0;
    }
    if (done < 0 && errno != EINVAL) {
      return errno;
    }
    // Turned down (or cut short, which leaves the rest unaligned): through the page cache from
    // here on, the block whole again.
    if (!setDirect(m_fd, false)) {
      return errno;
    }
    m_buffered = true;
  }
  return writeAllAt(m_fd, {bytes, size}, static_cast<std::uint64_t>(offset));
}

void DirectWrites::waitIdle(std::unique_lock<std::mutex>& lock) {
  m_changed.wait(lock, [this] { return m_queued == 0; });
}

int DirectWrites::handOver() {
  std::unique_lock lock(m_mutex);
  if (m_error != 0) {
    return m_error;
  }
  ++m_queued;
  m_filling = (m_filling + 1) % blockCount;
  m_filled = 0;
  m_offset += static_cast<off_t>(blockSize);
  m_changed.notify_all();
  // The next block is free once the thread is past it.
  m_changed.wait(lock, [this] { return m_queued < blockCount; });
  return m_error;
}

int DirectWrites::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    // With 1024 KiB blocks and 1000 KiB filled, 100 KiB splits into 24 here and 76 in the next
    // block.
    const std::size_t part = std::min(bytes.size(), blockSize - m_filled);
    std::memcpy(m_blocks[m_filling].get() + m_filled, bytes.data(), part);
    m_filled += part;
    bytes = bytes.subspan(part);
    if (m_filled == blockSize) {
      if (const int error = handOver(); error != 0) {
        return error;
      }
    }
  }
  return 0;
}

int DirectWrites::finish() {
  {
    std::unique_lock lock(m_mutex);
    // Once idle, the thread only sleeps, so the flag and m_buffered can change without the lock.
    waitIdle(lock);
    if (m_error != 0) {
      return m_error;
    }
  }
  // The last bytes are no whole block: through the page cache, which the sync writes out.
  if (!setDirect(m_fd, false)) {
    return errno;
  }
  m_buffered = true;
  return writeAllAt(m_fd, {m_blocks[m_filling].get(), m_filled},
                    static_cast<std::uint64_t>(m_offset));
}

}  // namespace orbiform

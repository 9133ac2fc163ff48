#include "system/writeback_pacer.h"

#include <fcntl.h>

#include <cerrno>

#include "system/descriptor.h"

namespace orbiform {
namespace {

constexpr std::size_t pacerStackSize = std::size_t{64} << 10;

}  // namespace

std::unique_ptr<WritebackPacer> WritebackPacer::start(int fd,
                                                      WorkerThread::ThreadStarter startThread) {
  std::unique_ptr<WritebackPacer> pacer(new WritebackPacer(fd));
  WritebackPacer* self = pacer.get();
  pacer->m_thread = WorkerThread::start([self] { self->run(); }, pacerStackSize, startThread);
  return pacer;
}

WritebackPacer::~WritebackPacer() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_due.notify_one();
  m_thread.reset();
}

int WritebackPacer::advance(off_t written) {
  std::unique_lock lock(m_mutex);
  m_written = written;
  if (!m_thread) {
    makeDueCalls(lock);
    return m_error;
  }
  if (m_idle && callDue()) {
    m_due.notify_one();
  }
  if (!m_ended && m_written - m_waited > aheadLimit) {
    m_holding = true;
    m_progress.wait(lock, [&] { return m_ended || m_written - m_waited <= aheadLimit; });
    m_holding = false;
  }
  return m_error;
}

int WritebackPacer::finish() {
  {
    const std::lock_guard lock(m_mutex);
    m_draining = true;
  }
  m_due.notify_one();
  m_thread.reset();
  std::unique_lock lock(m_mutex);
  makeDueCalls(lock);  // none are left where the thread ran
  return m_error;
}

void WritebackPacer::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_idle = true;
    m_due.wait(lock, [&] { return m_stopping || m_draining || callDue(); });
    m_idle = false;
    if (m_stopping || !callDue()) {
      return;  // stopped, or drained
    }
    makeCall(lock);
    if (m_holding) {
      m_progress.notify_one();
    }
  }
}

void WritebackPacer::makeDueCalls(std::unique_lock<std::mutex>& lock) {
  while (callDue()) {
    makeCall(lock);
  }
}

void WritebackPacer::makeCall(std::unique_lock<std::mutex>& lock) {
  // Starting what was written comes first: the wait then finds the disk already on it.
  const bool starting = startDue();
  const off_t from = starting ? m_started : m_waited;
  const off_t until = starting ? m_written : m_started - waitDistance;
  lock.unlock();
  const int error = syncRange(
      from, until,
      starting ? SYNC_FILE_RANGE_WRITE
               : SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  lock.lock();
  if (error == 0) {
    (starting ? m_started : m_waited) = until;
    return;
  }
  // The hints are only hints where the file system cannot take them. Any other error is the
  // kernel's one report of lost data, which the writer must hear.
  const bool refused = error == ENOSYS || error == EINVAL || error == ESPIPE || error == EOPNOTSUPP;
  m_error = refused ? 0 : error;
  m_ended = true;
}

int WritebackPacer::syncRange(off_t from, off_t until, unsigned int flags) const {
  // Every signal is blocked on the thread, but a call broken off all the same is made again.
  return retryInterrupted([&] { return ::sync_file_range(m_fd, from, until - from, flags); }) == 0
             ? 0
             : errno;
}

}  // namespace orbiform

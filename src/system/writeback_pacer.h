#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "system/worker_thread.h"

namespace orbiform {

// Starts the disk on a file's bytes as they are written, and waits for what lies far enough
// behind, on a thread of its own: the writes go on while the file system maps and queues the
// pages. The writer is held back only when the disk falls behind by more than a bound, so
// dirty pages stay few and the commit's sync has little left.
//
// Where the thread cannot start, the same calls are made on the writer's thread, as they fall
// due. The first error the writeback reports is kept and returned by the writer's next call; after
// it nothing more is asked of the disk. A file system that refuses the hints ends them
// quietly: the commit's sync does it all.
class WritebackPacer {
 public:
  // Where writeback is started: every this many bytes written.
  static constexpr off_t startStep = off_t{1} << 20;
  // What is waited for: the range this far behind the started bytes.
  static constexpr off_t waitDistance = off_t{16} << 20;
  // The writer waits once this much is written and not yet on the disk.
  static constexpr off_t aheadLimit = waitDistance + 4 * startStep;

  // fd stays the caller's and open until destruction. startThread is pthread_create but for
  // tests.
  static std::unique_ptr<WritebackPacer> start(
      int fd, WorkerThread::ThreadStarter startThread = ::pthread_create);
  // Stops the thread after the call it is in, asking nothing more of the disk.
  ~WritebackPacer();
  WritebackPacer(const WritebackPacer&) = delete;
  WritebackPacer& operator=(const WritebackPacer&) = delete;

  // The file has `written` bytes now. Waits while the disk is too far behind; returns the
  // errno value of a failed writeback, else 0.
  int advance(off_t written);
  // Makes every call that is due by now, then stops the thread; returns as advance does.
  int finish();

 private:
  explicit WritebackPacer(int fd) : m_fd(fd) {}
  // Whether a call is due; m_mutex held.
  bool startDue() const { return m_written - m_started >= startStep; }
  bool waitDue() const { return m_started - m_waited >= waitDistance + startStep; }
  bool callDue() const { return !m_ended && (startDue() || waitDue()); }
  void run();
  // Makes the call that is due, m_mutex held by `lock` but for the call itself.
  void makeCall(std::unique_lock<std::mutex>& lock);
  // Makes every call that is due: the writer's own where there is no thread.
  void makeDueCalls(std::unique_lock<std::mutex>& lock);
  // The thread's own: one call to the disk; 0, or the errno value it failed with.
  int syncRange(off_t from, off_t until, unsigned int flags) const;

  int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_due;       // the thread waits for a call to make
  std::condition_variable m_progress;  // the writer waits for the disk
  off_t m_written = 0;                 // bytes written so far
  off_t m_started = 0;                 // bytes the disk has been asked to write
  off_t m_waited = 0;                  // bytes the disk has been waited for
  int m_error = 0;
  bool m_ended = false;     // an error, or hints refused: nothing more is asked
  bool m_idle = false;      // the thread waits for m_due
  bool m_holding = false;   // the writer waits for m_progress
  bool m_draining = false;  // finish: make what is due, then stop
  bool m_stopping = false;
  std::unique_ptr<WorkerThread> m_thread;  // null: the calls are the writer's
};

}  // namespace orbiform

#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "system/byte_sink.h"
#include "system/worker_thread.h"

namespace orbiform {

// Passes the bytes on to another sink from a second thread, so that the kernel's copy of
// them and the disk's queue overlap the work that makes them. The bytes are copied into a
// few fixed slots; a write waits only when all of them are still queued.
//
// What the user sees stays as with one thread: an error of the inner sink is raised here, on
// the caller's thread, by the next write or by commit, before anything can be reported as
// saved; commit itself (sync, name, rename) runs on the caller's thread. The second thread
// never takes a signal. Destroyed uncommitted, it drops what is still queued, waits for the
// thread to stop and then destroys the inner sink, which leaves no file behind.
class BackgroundSink final : public ByteSink {
 public:
  static constexpr std::size_t slotSize = std::size_t{1} << 18;
  static constexpr std::size_t slotCount = 4;

  using SinkOpener = std::function<std::unique_ptr<ByteSink>()>;
  using ThreadStarter = WorkerThread::ThreadStarter;

  // Starts the thread, then opens the inner sink, so that a thread that cannot start costs no
  // file. Where it cannot start, the inner sink is returned itself and used from one thread.
  // Whatever openInner throws passes out. startThread is pthread_create but for tests.
  static std::unique_ptr<ByteSink> open(const SinkOpener& openInner,
                                        ThreadStarter startThread = ::pthread_create);

  ~BackgroundSink() override;
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  // Passed on at once, on the caller's thread, once what is queued has gone.
  void expectAtLeast(std::uint64_t bytes) override;
  void write(std::span<const char> bytes) override;
  void commit() override;

 private:
  BackgroundSink();

  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  void passOn();
  // Ends the thread, dropping whatever is still queued.
  void stopThread() noexcept;
  // Waits until nothing is queued, then raises the thread's error, if any.
  void drain();
  void rethrowFailure();

  std::unique_ptr<ByteSink> m_inner;
  Slot m_slots[slotCount];
  std::mutex m_mutex;
  std::condition_variable m_changed;
  // Slots m_first ... m_first + m_queued - 1 (in ring order) wait for the thread.
  std::size_t m_first = 0;
  std::size_t m_queued = 0;
  bool m_stopping = false;
  std::exception_ptr m_failure;
  std::unique_ptr<WorkerThread> m_thread;
};

}  // namespace orbiform

#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace orbiform {

// A thread that runs one job with every signal blocked, so that the interrupts always land on
// the run's thread, on a stack of the size asked for. Destroyed, it waits for the job to end:
// its owner tells the job to stop first.
class WorkerThread {
 public:
  using Job = std::function<void()>;
  using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

  // Null where the thread cannot start (no memory for its stack, a limit on threads).
  // startThread is pthread_create but for tests.
  static std::unique_ptr<WorkerThread> start(Job job, std::size_t stackSize,
                                             ThreadStarter startThread = ::pthread_create);

  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

 private:
  explicit WorkerThread(Job job);
  static void* threadMain(void* self);

  Job m_job;
  pthread_t m_thread{};
  bool m_started = false;  // a thread that never started is not waited for
};

}  // namespace orbiform

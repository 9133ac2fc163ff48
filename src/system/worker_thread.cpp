/*
 * Runs a job on a pthread of its own: the object holds the job, start() hands its address to the
 * thread, and the destructor joins it, so the job stays alive while it runs.
 */
#include "system/worker_thread.h"

#include <utility>

#include "system/blocked_signals.h"

namespace orbiform {
namespace {

// The sanitizers' checks take more of a stack than the job itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t sanitizerStackFactor = 8;
#else
constexpr std::size_t sanitizerStackFactor = 1;
#endif

}  // namespace

WorkerThread::WorkerThread(Job job) : m_job(std::move(job)) {}

std::unique_ptr<WorkerThread> WorkerThread::start(Job job, std::size_t stackSize,
                                                  ThreadStarter startThread) {
  std::unique_ptr<WorkerThread> thread(new WorkerThread(std::move(job)));
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) {
    return nullptr;
  }
  ::pthread_attr_setstacksize(&attributes, stackSize * sanitizerStackFactor);
  int started;
  {
    // A new thread inherits the signal mask of its creator, so the signals are blocked around the
    // start.
    const AllSignalsBlocked blocked;
    started = startThread(&thread->m_thread, &attributes, &WorkerThread::threadMain, thread.get());
  }
  ::pthread_attr_destroy(&attributes);
  if (started != 0) {
    return nullptr;
  }
  // Until this is set, as on the failed paths above, the destructor joins nothing.
  thread->m_started = true;
  return thread;
}

WorkerThread::~WorkerThread() {
  if (m_started) {
    ::pthread_join(m_thread, nullptr);
  }
}

void* WorkerThread::threadMain(void* self) {
  static_cast<WorkerThread*>(self)->m_job();
  return nullptr;
}

}  // namespace orbiform

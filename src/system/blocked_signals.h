#pragma once

#include <pthread.h>

#include <csignal>

namespace orbiform {

// Blocks every signal on this thread while alive, then puts the mask back: a thread started
// meanwhile inherits the full mask, so the interrupts always land on the run's thread.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &m_previous);
  }
  ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t m_previous;
};

}  // namespace orbiform

#include "system/interrupts.h"

#include <pthread.h>

#include <iterator>

namespace orbiform {
namespace {

// The one piece of process-wide mutable state: a signal handler can reach nothing else. It
// holds the number of the first interrupt, 0 until one comes; the run reads it at safe points.
volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void recordInterrupt(int signalNumber) {
  if (receivedSignal == 0) {
    receivedSignal = signalNumber;
  }
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : interruptSignals) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

}  // namespace

int pendingInterrupt() noexcept {
  return receivedSignal;
}

void requestInterrupt(int signalNumber) noexcept {
  // The same path as the handler, with the signals held so the two cannot both write.
  const DeferredInterrupts deferred;
  recordInterrupt(signalNumber);
}

InterruptHandlers::InterruptHandlers() {
  receivedSignal = 0;
  struct sigaction action {};
  action.sa_handler = recordInterrupt;
  // While one interrupt is being recorded, the others wait.
  action.sa_mask = interruptSet();
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and the run notices
  for (std::size_t i = 0; i < std::size(interruptSignals); ++i) {
    ::sigaction(interruptSignals[i], &action, &m_previous[i]);
  }
}

InterruptHandlers::~InterruptHandlers() {
  for (std::size_t i = 0; i < std::size(interruptSignals); ++i) {
    ::sigaction(interruptSignals[i], &m_previous[i], nullptr);
  }
  receivedSignal = 0;
}

DeferredInterrupts::DeferredInterrupts() {
  const sigset_t set = interruptSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
  m_waitMask = m_previous;
  for (const int signalNumber : interruptSignals) {
    sigdelset(&m_waitMask, signalNumber);
  }
}

DeferredInterrupts::~DeferredInterrupts() {
  ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

}  // namespace orbiform

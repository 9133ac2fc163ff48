#include "system/interrupts.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <iterator>

#include "system/descriptor.h"

namespace orbiform {
namespace {

// The one piece of process-wide mutable state: a signal handler can reach nothing else. It
// holds the number of the first interrupt, 0 until one comes; the run reads it at safe points,
// and the threads that help it may read it too. Lock-free, so a handler may use it.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void recordInterrupt(int signalNumber) {
  int none = 0;
  receivedSignal.compare_exchange_strong(none, signalNumber, std::memory_order_relaxed);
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
  return receivedSignal.load(std::memory_order_relaxed);
}

void requestInterrupt(int signalNumber) noexcept {
  // The same path as the handler, with the signals held so the two cannot both write.
  const DeferredInterrupts deferred;
  recordInterrupt(signalNumber);
}

InterruptHandlers::InterruptHandlers() {
  receivedSignal.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = recordInterrupt;
  // While one interrupt is being recorded, the others wait.
  action.sa_mask = interruptSet();
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and the run notices
  for (std::size_t i = 0; i < std::size(interruptSignals); ++i) {
    ::sigaction(interruptSignals[i], nullptr, &m_previous[i]);
    // A signal that came ignored (nohup, a background job of a script) is the caller's wish.
    if (m_previous[i].sa_handler != SIG_IGN) {
      ::sigaction(interruptSignals[i], &action, nullptr);
    }
  }
}

InterruptHandlers::~InterruptHandlers() {
  restore();
}

int InterruptHandlers::restore() noexcept {
  if (m_restored) {
    return 0;
  }
  m_restored = true;
  for (std::size_t i = 0; i < std::size(interruptSignals); ++i) {
    ::sigaction(interruptSignals[i], &m_previous[i], nullptr);
  }
  // Read only now: a signal either was recorded before its handler went, or meets the one
  // found; none falls in between.
  return receivedSignal.exchange(0, std::memory_order_relaxed);
}

void endBySignal(int signalNumber) {
  // With the disposition the program found, the default ends the process by the signal
  // itself, so that a shell or a loop sees the interrupt; an ignored one returns here.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);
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

InputWait waitForInput(int fd, int wakeFd) {
  // Checking for an interrupt and then blocking would miss one that lands in between; ppoll
  // lets the signals through only while it waits.
  const DeferredInterrupts deferred;
  throwIfInterrupted();
  std::array<pollfd, 2> watched{{{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}}};
  retryInterrupted(
      [&] { return ::ppoll(watched.data(), watched.size(), nullptr, &deferred.waitMask()); },
      OnInterrupt::endRun);
  return (watched[1].revents & POLLIN) != 0 ? InputWait::woken : InputWait::readable;
}

}  // namespace orbiform

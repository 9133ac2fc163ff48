#pragma once

#include <csignal>
#include <exception>
#include <iterator>

namespace orbiform {

// The signals that end a run at once: Ctrl-C, a polite kill, and a closed terminal or window.
inline constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Thrown at the run's safe points once an interrupt has come; it unwinds the run so that every
// resource (the unfinished world file above all) is released by its owner.
class Interrupted : public std::exception {
 public:
  explicit Interrupted(int signalNumber) : m_signalNumber(signalNumber) {}
  const char* what() const noexcept override { return "interrupted"; }
  int signalNumber() const { return m_signalNumber; }

 private:
  int m_signalNumber;
};

// The signal number of the interrupt that has come, or 0. One load: cheap enough for a pass's
// innermost loop.
int pendingInterrupt() noexcept;
inline bool interruptPending() noexcept {
  return pendingInterrupt() != 0;
}
// Throws Interrupted when an interrupt has come.
inline void throwIfInterrupted() {
  if (const int signalNumber = pendingInterrupt(); signalNumber != 0) {
    throw Interrupted(signalNumber);
  }
}

// Records an interrupt as if the signal had come: a front end that learns of it its own way
// (a closed window, Ctrl-C typed into a window) ends the run through the same path. The first
// interrupt is the one that counts.
void requestInterrupt(int signalNumber) noexcept;

// While alive, the interrupt signals only record themselves; system calls they break off
// return EINTR instead of restarting, so a blocked read notices at once. A signal found
// ignored stays ignored. Destroyed, it puts back the handlers it found and forgets any
// recorded interrupt.
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;

  // Puts back the handlers found, then returns the interrupt that came while these were in
  // place, or 0: one that comes after the run's last safe point (the file already saved) is
  // still the program's to end by, and one that comes later meets the handlers found.
  int restore() noexcept;

 private:
  struct sigaction m_previous[std::size(interruptSignals)];
  bool m_restored = false;
};

// Ends the process by `signalNumber` once the run has cleaned up and the handlers found are
// back: raised again, so that the parent sees the signal; where that returns (the signal was
// found ignored), _exit(128 + signalNumber).
[[noreturn]] void endBySignal(int signalNumber);

// While alive, the interrupt signals wait: a step that must not be cut in half (giving the saved
// file its name) runs whole. Destroyed, it restores the signal mask it found, and any signal that
// waited is recorded then.
class DeferredInterrupts {
 public:
  DeferredInterrupts();
  ~DeferredInterrupts();
  DeferredInterrupts(const DeferredInterrupts&) = delete;
  DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;

  // The mask in force before, with the interrupt signals let through: for a wait that must
  // wake on them (ppoll), without the race of checking and then waiting.
  const sigset_t& waitMask() const { return m_waitMask; }

 private:
  sigset_t m_previous;
  sigset_t m_waitMask;
};

// How a wait for input ended.
enum class InputWait { readable, woken };

// Returns once fd can be read without blocking (ready, at its end or failing: the read that
// follows tells which), or once wakeFd (when not -1) can: woken, which wins when both can.
// Throws Interrupted when an interrupt has come, or comes while it waits: one that comes just
// before the wait ends it too, since the signals come through only inside the wait.
InputWait waitForInput(int fd, int wakeFd = -1);

}  // namespace orbiform

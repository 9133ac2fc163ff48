#pragma once

#include <chrono>
#include <cstdint>

#include "orbiform/orbiform.h"

namespace orbiform::library {

// Asks the caller's stop callback often enough (every millisecond or so of work) and cheaply
// enough (a count and a test a step, the clock read every so many steps) for a pass's
// innermost loop. Throws Stopped once the callback asks.
class StopPoll {
 public:
  explicit StopPoll(const StopCallback& stop) : m_stop(stop ? &stop : nullptr) {}

  void step() {
    if (--m_untilClock == 0) {
      m_untilClock = stepsPerClock;
      askWhenDue();
    }
  }
  // Every so many steps at once.
  void askWhenDue() {
    if (m_stop != nullptr && std::chrono::steady_clock::now() - m_asked >= interval) {
      ask();
    }
  }
  // At once, whatever the time.
  void ask() {
    m_asked = std::chrono::steady_clock::now();
    if (m_stop != nullptr && (*m_stop)()) {
      throw Stopped();
    }
  }

 private:
  static constexpr std::uint32_t stepsPerClock = 256;
  static constexpr std::chrono::milliseconds interval{1};

  const StopCallback* m_stop;
  std::uint32_t m_untilClock = stepsPerClock;
  std::chrono::steady_clock::time_point m_asked = std::chrono::steady_clock::now();
};

}  // namespace orbiform::library

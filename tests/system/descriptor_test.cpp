// The one rule for a call that a signal breaks off: made again until it does something, unless
// an interrupt has come and the caller asked to end the run or to stop.
#include "system/descriptor.h"

#include <gtest/gtest.h>

#include <csignal>

namespace orbiform {
namespace {

// A call that a signal breaks off `brokenOff` times, then succeeds with 7.
struct BrokenCall {
  int brokenOff;
  int made = 0;
  long operator()() {
    if (made++ < brokenOff) {
      errno = EINTR;
      return -1;
    }
    return 7;
  }
};

TEST(RetryInterrupted, EachAnswerWithAndWithoutAnInterrupt) {
  enum class Ends { returned, failedWithEintr, interrupted };
  const struct {
    const char* what;
    OnInterrupt onInterrupt;
    bool interruptCame;
    Ends ends;
    int made;  // calls made
  } cases[] = {
      {"retry, no interrupt", OnInterrupt::retry, false, Ends::returned, 3},
      {"retry, an interrupt", OnInterrupt::retry, true, Ends::returned, 3},
      {"endRun, no interrupt", OnInterrupt::endRun, false, Ends::returned, 3},
      {"endRun, an interrupt", OnInterrupt::endRun, true, Ends::interrupted, 1},
      {"stop, no interrupt", OnInterrupt::stop, false, Ends::returned, 3},
      {"stop, an interrupt", OnInterrupt::stop, true, Ends::failedWithEintr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const InterruptHandlers handlers;
    if (c.interruptCame) {
      requestInterrupt(SIGTERM);
    }
    BrokenCall call{2};
    Ends ended = Ends::returned;
    try {
      const long result = retryInterrupted([&] { return call(); }, c.onInterrupt);
      if (result == -1) {
        EXPECT_EQ(errno, EINTR);
        ended = Ends::failedWithEintr;
      } else {
        EXPECT_EQ(result, 7);
      }
    } catch (const Interrupted& interrupted) {
      EXPECT_EQ(interrupted.signalNumber(), SIGTERM);
      ended = Ends::interrupted;
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(call.made, c.made);
  }
}

}  // namespace
}  // namespace orbiform

#include "system/interrupts.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "frontends/text_stream.h"
#include "screen/screen.h"

namespace orbiform {
namespace {

class InterruptsTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptsTest, SignalIsRecordedNotFatal) {
  const InterruptHandlers handlers;
  EXPECT_EQ(pendingInterrupt(), 0);
  ASSERT_EQ(::raise(GetParam()), 0);
  EXPECT_EQ(pendingInterrupt(), GetParam());
  try {
    throwIfInterrupted();
    ADD_FAILURE() << "no Interrupted thrown";
  } catch (const Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signalNumber(), GetParam());
  }
}

TEST_P(InterruptsTest, HandlersFoundAreRestoredAndIgnoredSignalsStayIgnored) {
  struct sigaction before {};
  ::sigaction(GetParam(), nullptr, &before);
  for (const auto found : {SIG_DFL, SIG_IGN}) {
    SCOPED_TRACE(found == SIG_IGN ? "found ignored" : "found default");
    struct sigaction starting {};
    starting.sa_handler = found;
    ASSERT_EQ(::sigaction(GetParam(), &starting, nullptr), 0);
    {
      const InterruptHandlers handlers;
      struct sigaction during {};
      ::sigaction(GetParam(), nullptr, &during);
      if (found == SIG_IGN) {
        // nohup and a script's background job ask for it: the signal changes nothing.
        EXPECT_EQ(during.sa_handler, SIG_IGN);
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_EQ(pendingInterrupt(), 0);
      } else {
        EXPECT_NE(during.sa_handler, SIG_DFL);
        // Without SA_RESTART a blocked read returns EINTR and the run notices.
        EXPECT_EQ(during.sa_flags & SA_RESTART, 0);
      }
    }
    struct sigaction after {};
    ::sigaction(GetParam(), nullptr, &after);
    EXPECT_EQ(after.sa_handler, found);
    EXPECT_EQ(pendingInterrupt(), 0);
  }
  ::sigaction(GetParam(), &before, nullptr);
}

// The interrupt that came is read only once the handlers found are back: a later one meets
// them, an earlier one is returned, never lost in between.
TEST_P(InterruptsTest, RestoreGivesTheInterruptThatCameOnce) {
  struct sigaction before {};
  ::sigaction(GetParam(), nullptr, &before);
  InterruptHandlers handlers;
  ASSERT_EQ(::raise(GetParam()), 0);
  EXPECT_EQ(handlers.restore(), GetParam());
  struct sigaction after {};
  ::sigaction(GetParam(), nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(pendingInterrupt(), 0);
  EXPECT_EQ(handlers.restore(), 0);
}

TEST_P(InterruptsTest, DeferredSignalIsRecordedWhenLetThrough) {
  const InterruptHandlers handlers;
  {
    const DeferredInterrupts deferred;
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_EQ(pendingInterrupt(), 0);
  }
  EXPECT_EQ(pendingInterrupt(), GetParam());
}

// After the cleanup the process ends by the signal itself; where it was found ignored (a
// window closed under nohup), by the exit status a shell gives it.
TEST_P(InterruptsTest, EndBySignalRaisesItAgain) {
  EXPECT_EXIT(
      {
        std::signal(GetParam(), SIG_DFL);
        endBySignal(GetParam());
      },
      ::testing::KilledBySignal(GetParam()), "");
  EXPECT_EXIT(
      {
        std::signal(GetParam(), SIG_IGN);
        endBySignal(GetParam());
      },
      ::testing::ExitedWithCode(128 + GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(EachSignal, InterruptsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGINT    ? "Sigint"
                                  : signal.param == SIGTERM ? "Sigterm"
                                                            : "Sighup";
                         });

TEST(Interrupts, FirstInterruptCounts) {
  const InterruptHandlers handlers;
  requestInterrupt(SIGHUP);
  ::raise(SIGINT);
  requestInterrupt(SIGTERM);
  EXPECT_EQ(pendingInterrupt(), SIGHUP);
}

// A pipe that nobody writes to: a read from it blocks until an interrupt comes.
class SilentInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(m_fds), 0); }
  void TearDown() override {
    ::close(m_fds[0]);
    ::close(m_fds[1]);
  }
  int readEnd() const { return m_fds[0]; }

 private:
  int m_fds[2] = {-1, -1};
};

TEST_F(SilentInput, InterruptRequestedBeforeTheReadEndsIt) {
  const InterruptHandlers handlers;
  Screen screen;
  TextStream stream(readEnd(), stdout, false);
  requestInterrupt(SIGHUP);
  EXPECT_THROW(stream.readLine(screen), Interrupted);
}

TEST_F(SilentInput, SignalEndsABlockedRead) {
  const InterruptHandlers handlers;
  Screen screen;
  TextStream stream(readEnd(), stdout, false);
  // Wherever the signal lands, before the wait or during it, the read ends with Interrupted.
  const pthread_t reader = ::pthread_self();
  std::thread sender([reader] { ::pthread_kill(reader, SIGINT); });
  try {
    stream.readLine(screen);
    ADD_FAILURE() << "the read returned";
  } catch (const Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signalNumber(), SIGINT);
  }
  sender.join();
}

}  // namespace
}  // namespace orbiform

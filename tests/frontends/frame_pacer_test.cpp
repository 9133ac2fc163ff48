#include "frontends/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace orbiform {
namespace {

using std::chrono::milliseconds;
using TimePoint = FramePacer::TimePoint;

// A clock that moves only when the test moves it.
struct ManualClock {
  TimePoint now{};
  FramePacer::Clock reader() {
    return [this] { return now; };
  }
};

TEST(FramePacer, SmallPassIsShownInAboutSixtyFrames) {
  struct Case {
    std::int64_t points;
    int frames;
  };
  const Case cases[] = {{1, 1},    {59, 59},   {84, 60},
                        {480, 60}, {9001, 60}, {FramePacer::pacedPassPoints, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ManualClock clock;
    FramePacer pacer(60, clock.reader());
    pacer.beginPass(static_cast<double>(c.points));
    int frames = 0;
    bool lastPointShown = false;
    for (std::int64_t point = 0; point < c.points; ++point) {
      lastPointShown = pacer.frameDue();
      frames += lastPointShown ? 1 : 0;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(lastPointShown) << "the pass's last frame shows all of it";
  }
}

// Frame k of a small pass waits for k / frames of the paced second, counted from the pass's
// start, however long the work took: one that falls behind is shown at once.
TEST(FramePacer, SmallPassFramesWaitForTheirShareOfTheSecond) {
  ManualClock clock;
  clock.now += milliseconds(500);
  const TimePoint start = clock.now;
  FramePacer pacer(10, clock.reader());
  pacer.beginPass(100);
  EXPECT_EQ(pacer.frameMoment(), start) << "the first frame, drawn as the pass begins";
  for (int frame = 1; frame <= 10; ++frame) {
    SCOPED_TRACE(frame);
    int points = 0;
    while (!pacer.frameDue()) {
      ++points;
    }
    EXPECT_EQ(points + 1, 10);
    EXPECT_EQ(pacer.frameMoment(), start + milliseconds(100) * frame);
    clock.now += milliseconds(300);
    pacer.frameShown();
  }
}

// A large pass is shown as it goes: the clock is read every so many points, and a frame is due
// once the last one is a frame interval old.
TEST(FramePacer, LargePassShowsAFrameWhenTheIntervalIsOver) {
  ManualClock clock;
  FramePacer pacer(25, clock.reader());
  pacer.beginPass(static_cast<double>(FramePacer::pacedPassPoints) + 1.0);
  EXPECT_EQ(pacer.frameMoment(), std::nullopt) << "a large pass waits for nothing";
  const auto pointsUntilDue = [&pacer] {
    std::int64_t points = 1;
    while (!pacer.frameDue()) {
      ++points;
    }
    return points;
  };
  clock.now += milliseconds(39);
  for (int check = 0; check < FramePacer::pointsPerClockCheck * 3; ++check) {
    ASSERT_FALSE(pacer.frameDue()) << "the interval is not over at point " << check + 1;
  }
  clock.now += milliseconds(1);
  EXPECT_EQ(pointsUntilDue(), FramePacer::pointsPerClockCheck);
  pacer.frameShown();
  clock.now += milliseconds(40);
  EXPECT_EQ(pointsUntilDue(), FramePacer::pointsPerClockCheck);
}

// While the screen stands still a frame comes at each interval, and no longer waits for a
// moment of the pass that is over.
TEST(FramePacer, StillScreenGetsAFrameEachInterval) {
  ManualClock clock;
  FramePacer pacer(20, clock.reader());
  pacer.beginPass(100);
  pacer.frameShown();
  int shown = 0;
  clock.now += milliseconds(49);
  pacer.showStillFrame([&shown] { ++shown; });
  EXPECT_EQ(shown, 0);
  clock.now += milliseconds(1);
  pacer.showStillFrame([&shown] { ++shown; });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(pacer.frameMoment(), std::nullopt);
  pacer.showStillFrame([&shown] { ++shown; });
  EXPECT_EQ(shown, 1) << "the interval starts again at the frame shown";
}

}  // namespace
}  // namespace orbiform

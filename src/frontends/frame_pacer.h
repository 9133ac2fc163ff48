#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace orbiform {

// When a front end shows a frame of the vertex pass. A pass of at most pacedPassPoints points
// (a few tenths of a second of work) is spread over about a second, so that the user sees the
// views fill: its frames come at even steps of points and each waits for its moment, so a pass
// that falls behind that schedule is never slowed. A longer pass is shown as it goes, whenever
// the last frame is a frame interval old, looking at the clock only every so many points.
class FramePacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::int64_t pacedPassPoints = 1'000'000;
  static constexpr std::int64_t pointsPerClockCheck = 512;
  static constexpr std::chrono::microseconds pacedPassTime = std::chrono::seconds(1);

  explicit FramePacer(int framesPerSecond, Clock clock = std::chrono::steady_clock::now)
      : m_framesPerSecond(framesPerSecond),
        m_frameInterval(std::chrono::microseconds(1'000'000 / framesPerSecond)),
        m_clock(std::move(clock)) {}

  void beginPass(double pointCount) {
    m_paced = pointCount <= static_cast<double>(pacedPassPoints);
    m_passPoints = m_paced ? static_cast<std::int64_t>(pointCount) : 0;
    m_pacedFrames = std::min<std::int64_t>(m_passPoints, m_framesPerSecond);
    m_pointsSeen = 0;
    m_framesDue = 0;
    m_pointsSinceCheck = 0;
    m_passStart = m_clock();
    m_lastFrame = m_passStart;
  }

  // Asked once a point: cheap.
  bool frameDue() {
    if (m_paced) {
      // Frame k is due at the point that completes k / m_pacedFrames of the pass.
      ++m_pointsSeen;
      if (m_pointsSeen * m_pacedFrames < (m_framesDue + 1) * m_passPoints) {
        return false;
      }
      ++m_framesDue;
      return true;
    }
    if (++m_pointsSinceCheck < pointsPerClockCheck) {
      return false;
    }
    m_pointsSinceCheck = 0;
    return m_clock() - m_lastFrame >= m_frameInterval;
  }

  // When the due frame is to be shown: frame k of a paced pass once k / m_pacedFrames of the
  // paced time has gone by; at once (no value) otherwise.
  std::optional<TimePoint> frameMoment() const {
    if (!m_paced) {
      return std::nullopt;
    }
    return m_passStart + pacedPassTime * m_framesDue / m_pacedFrames;
  }
  void frameShown() { m_lastFrame = m_clock(); }

  // Shows a due frame at its moment: show() draws it.
  template <typename Show>
  void showFrame(Show&& show) {
    if (const std::optional<TimePoint> moment = frameMoment()) {
      std::this_thread::sleep_until(*moment);
    }
    show();
    frameShown();
  }

  // While the screen stands still (the polygon pass): true when a frame interval has gone by
  // since the last frame. The pass is over, so no frame waits for its moment any more.
  bool stillFrameDue() {
    if (m_clock() - m_lastFrame < m_frameInterval) {
      return false;
    }
    m_paced = false;
    return true;
  }
  template <typename Show>
  void showStillFrame(Show&& show) {
    if (stillFrameDue()) {
      showFrame(show);
    }
  }

 private:
  std::int64_t m_framesPerSecond;
  std::chrono::microseconds m_frameInterval;
  bool m_paced = false;
  std::int64_t m_passPoints = 0;
  std::int64_t m_pacedFrames = 0;
  std::int64_t m_pointsSeen = 0;
  std::int64_t m_framesDue = 0;
  std::int64_t m_pointsSinceCheck = 0;
  Clock m_clock;
  TimePoint m_passStart;
  TimePoint m_lastFrame;
};

}  // namespace orbiform

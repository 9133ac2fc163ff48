#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

namespace orbiform {

// One line on a terminal that is rewritten in place ("\r", the text, clear to the end of the
// line), at most ten times a second, and erased when the work is done.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds interval{100};

  // output must be a terminal's stream and outlive the line.
  explicit ProgressLine(std::FILE* output, Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A line on standard error when it is a terminal; nothing otherwise.
  static std::unique_ptr<ProgressLine> onStandardError();

  // Asks the clock: true when the line was never shown or a tenth of a second has gone by.
  bool due();
  void show(std::string_view text);
  // Leaves the terminal's line empty, so that what follows starts clean; again is harmless.
  void erase();

 private:
  std::FILE* m_output;
  Clock m_clock;
  std::chrono::steady_clock::time_point m_lastShown{};
  bool m_shown = false;
};

}  // namespace orbiform

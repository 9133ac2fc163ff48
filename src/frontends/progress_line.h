#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

namespace orbiform {

// One line on a terminal that is rewritten in place ("\r", the text, clear to the end of the
// line), at most ten times a second, and erased when the work is done. A text wider than the
// terminal is cut to one column less than its width: a wrapped line could not be rewritten in
// place, and each showing would leave a line behind.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The terminal's columns, 0 when unknown (the text is then shown whole).
  using Columns = std::function<std::size_t()>;
  static constexpr std::chrono::milliseconds interval{100};

  // output must be a terminal's stream and outlive the line; columns defaults to output's
  // terminal width, asked at each showing, so that a resized terminal is followed.
  explicit ProgressLine(std::FILE* output, Clock clock = std::chrono::steady_clock::now,
                        Columns columns = {});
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
  Columns m_columns;
  std::chrono::steady_clock::time_point m_lastShown{};
  bool m_shown = false;
};

}  // namespace orbiform

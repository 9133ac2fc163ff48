#pragma once

namespace orbiform {

// A terminal's size in character cells.
struct TerminalSize {
  int columns;
  int rows;

  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The least terminal the terminal front end shows the screen on.
inline constexpr TerminalSize smallestTerminal{80, 24};

}  // namespace orbiform

#pragma once

#include <optional>
#include <string>

#include "frontends/terminal/terminal_cells.h"
#include "frontends/terminal/terminal_output.h"

namespace orbiform {

inline constexpr TerminalSize smallestTerminal{80, 24};

// Why the terminal front end cannot be used with this input and output, in the words of an
// error message ("standard output is not a terminal"); no value when it can: both are
// terminals, the program is in the foreground, TERM names a terminal that can move its
// cursor, the locale's characters are UTF-8 and the terminal has at least 80x24 cells.
std::optional<std::string> terminalUnfitReason(int inputFd, int outputFd);

// The terminal's size as its driver knows it; no value when it does not say.
std::optional<TerminalSize> terminalSize(int fd);

// TERM=linux: the console, whose fonts have no braille.
DotStyle dotStyleForTerm();
// NO_COLOR set to anything but the empty text: no colours.
bool coloursWanted();
// The background the terminal takes: 256 colours when TERM names a 256-colour terminal or
// COLORTERM announces true colour (truecolor, 24bit), else the 8 ANSI ones.
Background backgroundForTerm();

}  // namespace orbiform

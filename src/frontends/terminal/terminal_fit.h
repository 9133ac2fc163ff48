#pragma once

#include <optional>
#include <string>

#include "frontends/terminal/terminal_cells.h"
#include "frontends/terminal/terminal_output.h"

namespace orbiform {

// Whether the locale the environment names has UTF-8 characters, asked without changing the
// program's own locale.
bool localeIsUtf8();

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

#pragma once

#include <optional>
#include <string>

#include "frontends/terminal_size.h"

namespace orbiform {

// Which front end shows the run: chosen by the display and the terminals, or by the user.
enum class FrontEndChoice { automatic, text, terminal, window };

// What the command line asks of the front end.
struct FrontEndRequest {
  FrontEndChoice asked = FrontEndChoice::automatic;
  // Started from the desktop's launcher: the window, unless another was asked for.
  bool fromDesktop = false;
  // The world file goes to standard output, so the screen's texts cannot.
  bool toStandardOutput = false;
};

// What the program found around it before choosing; each front end is then tried once, and
// what a try learns (no window opened, the terminal's settings could not be read) is added
// here before choosing again.
struct Surroundings {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  // The program is in its terminal's foreground process group.
  bool inForeground = false;
  // TERM; none when unset.
  std::optional<std::string> term;
  bool localeIsUtf8 = false;
  // The terminal's size as its driver tells it; none when it does not.
  std::optional<TerminalSize> size;
  // The display DISPLAY or WAYLAND_DISPLAY names; empty when none is.
  std::string display;
  // Why the window module cannot be used (missing, not trusted, of another build); empty
  // when it can.
  std::string moduleRefusal;
  // Learned by trying: the module loaded but no window opened on the display.
  bool windowFailed = false;
  // Learned by trying: why the terminal could not be set up.
  std::optional<std::string> terminalFailed;
};

enum class FrontEnd { window, terminal, textStream };

struct FrontEndDecision {
  // None: the front end asked for cannot start, and `refusal` says why.
  std::optional<FrontEnd> use;
  // "cannot use the window: <why>", after the program's name.
  std::string refusal;
  // Why a person at a terminal gets the text stream rather than what they could have
  // expected; empty when there is nothing to say.
  std::string whyTextStream;
};

// The window when a display is there and the answers come from a terminal, else the terminal
// when it can show the screen, else the text stream; or the one asked for, which is refused
// with its reason when it cannot start. A pipe or a file on standard input means the text
// stream. Decides only: nothing is probed or opened here.
FrontEndDecision chooseFrontEnd(const FrontEndRequest& request, const Surroundings& found);

// Why the terminal front end cannot be used, in the words of an error message ("standard
// output is not a terminal"); none when it can.
std::optional<std::string> terminalUnfitReason(const Surroundings& found);

}  // namespace orbiform

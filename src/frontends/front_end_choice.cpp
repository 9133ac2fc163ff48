/*
 * Settles what is being asked for, then tries the window, the terminal and the text stream in that
 * order. Each unfit reason is the first obstacle met, or none when the front end can be used. A
 * front end that was asked for turns its obstacle into a refusal, while an automatic choice may
 * note it and moves on to the next.
 */
#include "frontends/front_end_choice.h"

#include <vector>

namespace orbiform {

namespace {

FrontEndDecision refused(const char* frontEnd, const std::string& reason) {
  return {std::nullopt, std::string("cannot use the ") + frontEnd + ": " + reason, {}};
}

// Why no window: for the message of a refused --window, and (with the display's name) for
// the reason given beside the text stream.
std::optional<std::string> windowUnfitReason(const Surroundings& found, bool namingDisplay) {
  if (found.display.empty()) {
    return "neither DISPLAY nor WAYLAND_DISPLAY names a display";
  }
  if (!found.moduleRefusal.empty()) {
    return found.moduleRefusal;
  }
  if (found.windowFailed) {
    return namingDisplay ? "no window can be opened on the display " + found.display
                         : "no window can be opened on the display";
  }
  return std::nullopt;
}

}  // namespace

// The order matters: term and size are tested for a value before the later checks read them.
std::optional<std::string> terminalUnfitReason(const Surroundings& found) {
  if (!found.inputIsTerminal) {
    return "standard input is not a terminal";
  }
  if (!found.outputIsTerminal) {
    return "standard output is not a terminal";
  }
  if (!found.inForeground) {
    return "the program is not in the terminal's foreground";
  }
  if (!found.term || found.term->empty()) {
    return "TERM is not set";
  }
  if (*found.term == "dumb") {
    return "TERM is dumb";
  }
  if (!found.localeIsUtf8) {
    return "the locale is not UTF-8";
  }
  if (!found.size) {
    return "the terminal does not tell its size";
  }
  // One short side is enough to refuse. The 80x24 in the text is written out, so it has to be kept
  // in step with smallestTerminal.
  if (found.size->columns < smallestTerminal.columns || found.size->rows < smallestTerminal.rows) {
    return "the terminal is " + std::to_string(found.size->columns) + "x" +
           std::to_string(found.size->rows) + ", smaller than 80x24";
  }
  if (found.terminalFailed) {
    return found.terminalFailed;
  }
  return std::nullopt;
}

FrontEndDecision chooseFrontEnd(const FrontEndRequest& request, const Surroundings& found) {
  FrontEndChoice asked = request.asked;
  // From here a desktop start counts as asking for the window: without a display it is refused and
  // does not fall back to the text stream, and output to standard output leaves it a window.
  if (request.fromDesktop && asked == FrontEndChoice::automatic) {
    asked = FrontEndChoice::window;
  }
  // Standard output takes the world file: the screen's texts go to standard error.
  if (request.toStandardOutput) {
    if (asked == FrontEndChoice::terminal) {
      return refused("terminal", "standard output takes the world file");
    }
    if (asked == FrontEndChoice::automatic) {
      asked = FrontEndChoice::text;
    }
  }
  const bool automatic = asked == FrontEndChoice::automatic;
  // Why the front ends a person at a terminal could have expected were not used.
  std::vector<std::string> reasons;
  // An automatic choice takes the window only when answers come from a terminal; a window asked
  // for by name opens even with piped input.
  if (asked == FrontEndChoice::window || (automatic && found.inputIsTerminal)) {
    if (!windowUnfitReason(found, false)) {
      return {FrontEnd::window, {}, {}};
    }
    if (asked == FrontEndChoice::window) {
      return refused("window", *windowUnfitReason(found, false));
    }
    // A missing display is not worth a reason, since no window could be expected there.
    if (!found.display.empty()) {
      reasons.push_back(*windowUnfitReason(found, true));
    }
  }
  if (asked == FrontEndChoice::terminal || automatic) {
    const std::optional<std::string> unfit = terminalUnfitReason(found);
    if (!unfit) {
      return {FrontEnd::terminal, {}, {}};
    }
    if (asked == FrontEndChoice::terminal) {
      return refused("terminal", *unfit);
    }
    // With either end redirected the text stream is no surprise, so nothing is noted.
    if (found.inputIsTerminal && found.outputIsTerminal) {
      reasons.push_back(*unfit);
    }
  }
  std::string why;
  for (const std::string& reason : reasons) {
    why += (why.empty() ? "" : "; ") + reason;
  }
  return {FrontEnd::textStream, {}, why};
}

}  // namespace orbiform

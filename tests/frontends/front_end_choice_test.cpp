/*
 * Checks chooseFrontEnd with two tables. Each row takes the surroundings of a good terminal,
 * spoils or adds something, and states the decision that must come out. The first table varies the
 * request as well, and compares the front end, the refusal and the reason for falling to the text
 * stream. The second keeps to a request for the terminal and compares only the refusal. Rows share
 * no changing state, so their order does not matter.
 */
#include "frontends/front_end_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orbiform {
namespace {

// A person at a terminal that can show the screen, with no display named.
Surroundings atTerminal() {
  Surroundings found;
  found.inputIsTerminal = true;
  found.outputIsTerminal = true;
  found.inForeground = true;
  found.term = "xterm-256color";
  found.localeIsUtf8 = true;
  // The smallest size that passes: 79 columns or 23 rows is refused in the second table, so the
  // rows that leave the size alone also test the limit itself.
  found.size = TerminalSize{80, 24};
  return found;
}

// One row: `change` is applied to atTerminal(), and the last three fields are what the decision
// must hold. A row with no front end has a refusal, and a row with a front end has none.
struct Case {
  const char* what;
  FrontEndRequest request;
  // A std::function, since rows give plain functions such as withDisplay as well as lambdas that
  // capture.
  std::function<void(Surroundings&)> change;
  std::optional<FrontEnd> use;
  std::string refusal;
  // Stays empty where the text stream needs no explaining, as when it was asked for or an end is a
  // pipe.
  std::string whyTextStream;
};

void withDisplay(Surroundings& found) {
  found.display = ":0";
}

// The rows count on the defaults here: an automatic choice with both flags off.
constexpr FrontEndRequest automatic{};
constexpr FrontEndRequest askedWindow{FrontEndChoice::window, false, false};
constexpr FrontEndRequest askedTerminal{FrontEndChoice::terminal, false, false};
constexpr FrontEndRequest askedText{FrontEndChoice::text, false, false};
// The second field marks a start from the desktop's launcher, the third the world file going to
// standard output.
constexpr FrontEndRequest fromDesktop{FrontEndChoice::automatic, true, false};
constexpr FrontEndRequest toOutput{FrontEndChoice::automatic, false, true};

TEST(FrontEndChoice, FollowsTheRequestAndWhatWasFound) {
  const std::string untrusted = "the window module /m is not trusted: /m is writable by others";
  const Case cases[] = {
      {"a display and a terminal", automatic, withDisplay, FrontEnd::window, "", ""},
      {"no display", automatic, [](Surroundings&) {}, FrontEnd::terminal, "", ""},
      {"a module not trusted falls to the terminal quietly", automatic,
       [&](Surroundings& s) {
         // With a display present, only the module's refusal can turn the choice from the window
         // to the terminal.
         withDisplay(s);
         s.moduleRefusal = untrusted;
       },
       FrontEnd::terminal, "", ""},
      {"no window and a small terminal: both reasons", automatic,
       [](Surroundings& s) {
         // Both front ends have to fail for the text stream to give two reasons: the window first,
         // then the size, joined by "; ".
         withDisplay(s);
         s.windowFailed = true;
         s.size = TerminalSize{60, 20};
       },
       FrontEnd::textStream, "",
       "no window can be opened on the display :0; the terminal is 60x20, smaller than 80x24"},
      {"answers from a pipe never open the window", automatic,
       [](Surroundings& s) {
         withDisplay(s);
         s.inputIsTerminal = false;
       },
       FrontEnd::textStream, "", ""},
      {"output to a pipe: nothing to explain", automatic,
       [](Surroundings& s) { s.outputIsTerminal = false; }, FrontEnd::textStream, "", ""},
      {"a terminal that could not be set up", automatic,
       [](Surroundings& s) { s.terminalFailed = "cannot read the terminal's settings"; },
       FrontEnd::textStream, "", "cannot read the terminal's settings"},
      {"the text stream asked for", askedText, withDisplay, FrontEnd::textStream, "", ""},
      {"the window asked for with answers from a pipe", askedWindow,
       [](Surroundings& s) {
         // The same change gives the text stream under an automatic choice; asking for the window
         // overrides the pipe.
         withDisplay(s);
         s.inputIsTerminal = false;
       },
       FrontEnd::window, "", ""},
      {"the window asked for without a display", askedWindow, [](Surroundings&) {}, std::nullopt,
       "cannot use the window: neither DISPLAY nor WAYLAND_DISPLAY names a display", ""},
      {"the window asked for, none opened", askedWindow,
       [](Surroundings& s) {
         // An explicit request has no fallback: the terminal here is good, yet the result is a
         // refusal. Its wording leaves out the display's name, which the automatic reason
         // includes.
         withDisplay(s);
         s.windowFailed = true;
       },
       std::nullopt, "cannot use the window: no window can be opened on the display", ""},
      {"the window asked for, module not trusted", askedWindow,
       [&](Surroundings& s) {
         withDisplay(s);
         s.moduleRefusal = untrusted;
       },
       std::nullopt, "cannot use the window: " + untrusted, ""},
      {"the terminal asked for beside a display", askedTerminal, withDisplay, FrontEnd::terminal,
       "", ""},
      {"the terminal asked for, a pipe on input", askedTerminal,
       [](Surroundings& s) { s.inputIsTerminal = false; }, std::nullopt,
       "cannot use the terminal: standard input is not a terminal", ""},
      {"the desktop's launcher, no terminal", fromDesktop,
       [](Surroundings& s) {
         withDisplay(s);
         // Neither end is a terminal, and the launcher's flag still leads to the window.
         s.inputIsTerminal = false;
         s.outputIsTerminal = false;
       },
       FrontEnd::window, "", ""},
      {"the desktop's launcher without a display", fromDesktop, [](Surroundings&) {}, std::nullopt,
       "cannot use the window: neither DISPLAY nor WAYLAND_DISPLAY names a display", ""},
      {"the desktop's launcher, the terminal asked for",
       {FrontEndChoice::terminal, true, false},
       withDisplay,
       FrontEnd::terminal,
       "",
       ""},
      {"the world file on standard output", toOutput, withDisplay, FrontEnd::textStream, "", ""},
      {"the world file on standard output, the terminal asked for",
       {FrontEndChoice::terminal, false, true},
       [](Surroundings&) {},
       std::nullopt,
       "cannot use the terminal: standard output takes the world file",
       ""},
      {"the world file on standard output, the window asked for",
       {FrontEndChoice::window, false, true},
       withDisplay,
       FrontEnd::window,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surroundings found = atTerminal();
    // Applied to a fresh copy, so no row sees another's change.
    c.change(found);
    const FrontEndDecision decision = chooseFrontEnd(c.request, found);
    EXPECT_EQ(decision.use, c.use);
    EXPECT_EQ(decision.refusal, c.refusal);
    EXPECT_EQ(decision.whyTextStream, c.whyTextStream);
  }
}

// Each thing the terminal needs, missing, in the words of the refusal; the first one missing
// is the one said.
TEST(FrontEndChoice, TheTerminalSaysWhatItLacks) {
  const struct {
    std::function<void(Surroundings&)> change;
    // Without the common prefix, which the loop puts in front.
    std::string reason;
  } cases[] = {
      {[](Surroundings& s) { s.outputIsTerminal = false; }, "standard output is not a terminal"},
      {[](Surroundings& s) { s.inForeground = false; },
       "the program is not in the terminal's foreground"},
      {[](Surroundings& s) { s.term.reset(); }, "TERM is not set"},
      {[](Surroundings& s) { s.term = ""; }, "TERM is not set"},
      {[](Surroundings& s) { s.term = "dumb"; }, "TERM is dumb"},
      {[](Surroundings& s) { s.localeIsUtf8 = false; }, "the locale is not UTF-8"},
      {[](Surroundings& s) { s.size.reset(); }, "the terminal does not tell its size"},
      {[](Surroundings& s) {
         // One column short with rows to spare, so the width alone must refuse it; the next row
         // does the same for the height.
         s.size = TerminalSize{79, 50};
       },
       "the terminal is 79x50, smaller than 80x24"},
      {[](Surroundings& s) {
         s.size = TerminalSize{200, 23};
       },
       "the terminal is 200x23, smaller than 80x24"},
      {[](Surroundings& s) {
         // Two things are missing, and only the input is named: it is checked before TERM.
         s.inputIsTerminal = false;
         s.term = "dumb";
       },
       "standard input is not a terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    Surroundings found = atTerminal();
    c.change(found);
    // Asking for the terminal outright turns a lack into a refusal; an automatic choice would move
    // on to the text stream.
    EXPECT_EQ(chooseFrontEnd(askedTerminal, found).refusal, "cannot use the terminal: " + c.reason);
  }
}

}  // namespace
}  // namespace orbiform

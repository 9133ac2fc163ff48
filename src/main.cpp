#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frontends/progress_line.h"
#include "frontends/terminal.h"
#include "frontends/terminal_fit.h"
#include "frontends/terminal_session.h"
#include "frontends/text_stream.h"
#include "frontends/window_front_end.h"
#include "preview/preview_screen.h"
#include "run/run_program.h"
#include "screen/screen.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "system/output_file.h"
#include "system/process_setup.h"
#include "worldfile/world_file_writer.h"

namespace {

std::unique_ptr<orbiform::ByteSink> openWorldFile() {
  return std::unique_ptr<orbiform::ByteSink>(
      orbiform::OutputFile::create(std::string(orbiform::worldFileName)));
}

int runOnTextStream(orbiform::Screen& screen) {
  orbiform::TextStream stream(STDIN_FILENO, stdout, ::isatty(STDIN_FILENO) == 1);
  screen.setObserver(&stream);
  // Long runs show how far they are on standard error, when that is a terminal.
  const std::unique_ptr<orbiform::ProgressLine> progress =
      orbiform::ProgressLine::onStandardError();
  orbiform::RunFrontEnd frontEnd;
  frontEnd.progress = progress.get();
  const orbiform::RunOutcome outcome =
      orbiform::runProgram(screen, stream, openWorldFile, frontEnd);
  screen.setObserver(nullptr);
  stream.flush();
  if (const int error = stream.readError(); error != 0) {
    std::fprintf(stderr, "Cannot read standard input: %s\n",
                 orbiform::FileError::reasonOf(error).c_str());
  }
  // The transcript is a side channel: its loss is noted, the outcome stays the file's.
  if (const int error = stream.outputError(); error != 0) {
    std::fprintf(stderr, "Cannot write standard output: %s\n",
                 orbiform::FileError::reasonOf(error).c_str());
  }
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}

bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

int runInWindow(orbiform::Screen& screen, orbiform::WindowFrontEnd& window) {
  const orbiform::RunOutcome outcome =
      orbiform::runProgram(screen, window, openWorldFile, {.presenter = &window});
  // The end screen, or the message that ended the run, stays until the user has read it; an
  // interrupt ends the program at once.
  if (outcome != orbiform::RunOutcome::interrupted) {
    window.waitForDismissal(screen);
  }
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}

int runOnTerminal(orbiform::Screen& screen, orbiform::TerminalSession& session,
                  orbiform::ColourUse colours) {
  using orbiform::PreviewScreen;
  const orbiform::TerminalViews views{{PreviewScreen::leftFrame, PreviewScreen::rightFrame},
                                      PreviewScreen::statusRow,
                                      PreviewScreen::totalsRow + 1};
  orbiform::Terminal terminal(screen, views,
                              {STDIN_FILENO, STDOUT_FILENO, orbiform::dotStyleForTerm(), colours,
                               orbiform::smallestTerminal, &session});
  screen.setObserver(&terminal);
  const orbiform::RunOutcome outcome =
      orbiform::runProgram(screen, terminal, openWorldFile, {.presenter = &terminal});
  screen.setObserver(nullptr);
  terminal.finish(outcome == orbiform::RunOutcome::interrupted
                      ? orbiform::Terminal::LastScreen::dropped
                      : orbiform::Terminal::LastScreen::shown);
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}

enum class FrontEndChoice { chosenHere, text, terminal, window };

constexpr int commandLineStatus = 64;
constexpr int cannotStartStatus = 2;

std::optional<FrontEndChoice> choiceNamed(std::string_view option) {
  if (option == "--text") {
    return FrontEndChoice::text;
  }
  if (option == "--terminal") {
    return FrontEndChoice::terminal;
  }
  if (option == "--window") {
    return FrontEndChoice::window;
  }
  return std::nullopt;
}

// No value: the command line is not understood, and the reason has been printed.
std::optional<FrontEndChoice> frontEndAsked(int argc, char** argv) {
  if (argc <= 1) {
    return FrontEndChoice::chosenHere;
  }
  const std::optional<FrontEndChoice> first = choiceNamed(argv[1]);
  if (first && argc == 2) {
    return first;
  }
  // One front end at most: a second argument is not understood either.
  const char* unknown = first ? argv[2] : argv[1];
  std::fprintf(stderr, "orbiform: unknown argument '%s' (one of --text, --terminal, --window)\n",
               unknown);
  return std::nullopt;
}

int cannotStart(const char* frontEnd, const std::string& reason) {
  std::fprintf(stderr, "orbiform: cannot use the %s: %s\n", frontEnd, reason.c_str());
  return cannotStartStatus;
}

// The window when a display is there, else the terminal when it can show the screen, else the
// text stream; or the one asked for, which says why when it cannot start.
int runOnFrontEnd(FrontEndChoice choice, orbiform::Screen& screen) {
  if (choice == FrontEndChoice::window || choice == FrontEndChoice::chosenHere) {
    if (displayNamed()) {
      if (const auto module = orbiform::WindowModule::open()) {
        return runInWindow(screen, module->window());
      }
    }
    if (choice == FrontEndChoice::window) {
      return cannotStart("window", displayNamed()
                                       ? "no window can be opened on the display"
                                       : "neither DISPLAY nor WAYLAND_DISPLAY names a display");
    }
  }
  if (choice == FrontEndChoice::terminal || choice == FrontEndChoice::chosenHere) {
    const std::optional<std::string> unfit =
        orbiform::terminalUnfitReason(STDIN_FILENO, STDOUT_FILENO);
    if (!unfit) {
      const orbiform::ColourUse colours =
          orbiform::coloursWanted() ? orbiform::ColourUse::colours : orbiform::ColourUse::none;
      std::optional<orbiform::TerminalSession> session;
      try {
        session.emplace(STDIN_FILENO, STDOUT_FILENO, colours);
      } catch (const std::runtime_error& error) {
        if (choice == FrontEndChoice::terminal) {
          return cannotStart("terminal", error.what());
        }
      }
      if (session) {
        return runOnTerminal(screen, *session, colours);
      }
    } else if (choice == FrontEndChoice::terminal) {
      return cannotStart("terminal", *unfit);
    }
  }
  return runOnTextStream(screen);
}

// The run with its handlers in place; the exit status, and the interrupt that ended it or 0.
struct Ending {
  int status;
  int signalNumber;
};

Ending interruptedOrNot(int status) {
  const int signalNumber = orbiform::pendingInterrupt();
  return {status, signalNumber != 0 && status == 128 + signalNumber ? signalNumber : 0};
}

Ending runWithHandlers(FrontEndChoice choice) {
  const orbiform::InterruptHandlers interrupts;
  orbiform::Screen screen;
  return interruptedOrNot(runOnFrontEnd(choice, screen));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<FrontEndChoice> choice = frontEndAsked(argc, argv);
  if (!choice) {
    return commandLineStatus;
  }
  if (!orbiform::prepareProcess()) {
    return 2;
  }
  Ending ending{2, 0};
  // Whatever else goes wrong ends with its cause named, and after the unwinding that takes
  // an unfinished file away with its owner.
  try {
    ending = runWithHandlers(*choice);
  } catch (const std::bad_alloc&) {
    std::fputs("Orbiform stopped: out of memory; DAZAZOVO.WLD was not saved\n", stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Orbiform stopped: %s; DAZAZOVO.WLD was not saved\n", error.what());
    return 2;
  }
  // The handlers found are back: an interrupted run ends by its signal.
  if (ending.signalNumber != 0) {
    std::fflush(nullptr);
    orbiform::endBySignal(ending.signalNumber);
  }
  return ending.status;
}

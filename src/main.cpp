#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "frontends/progress_line.h"
#include "frontends/text_stream.h"
#include "frontends/window_front_end.h"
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

// The run with its handlers in place; the exit status, and the interrupt that ended it or 0.
struct Ending {
  int status;
  int signalNumber;
};

Ending interruptedOrNot(int status) {
  const int signalNumber = orbiform::pendingInterrupt();
  return {status, signalNumber != 0 && status == 128 + signalNumber ? signalNumber : 0};
}

Ending runWithHandlers() {
  const orbiform::InterruptHandlers interrupts;
  orbiform::Screen screen;
  if (displayNamed()) {
    if (const auto module = orbiform::WindowModule::open()) {
      return interruptedOrNot(runInWindow(screen, module->window()));
    }
  }
  return interruptedOrNot(runOnTextStream(screen));
}

}  // namespace

int main() {
  if (!orbiform::prepareProcess()) {
    return 2;
  }
  Ending ending{2, 0};
  // Whatever else goes wrong ends with its cause named, and after the unwinding that takes
  // an unfinished file away with its owner.
  try {
    ending = runWithHandlers();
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

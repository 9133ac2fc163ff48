#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/progress_line.h"
#include "frontends/text_stream.h"
#include "frontends/window_front_end.h"
#include "run/run_program.h"
#include "screen/screen.h"
#include "system/interrupts.h"
#include "system/output_file.h"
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

}  // namespace

int main() {
  // A write past the file size limit must fail with an error we can report, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  const orbiform::InterruptHandlers interrupts;
  orbiform::Screen screen;
  if (displayNamed()) {
    if (const auto module = orbiform::WindowModule::open()) {
      return runInWindow(screen, module->window());
    }
  }
  return runOnTextStream(screen);
}

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/interrupts.h"
#include "platform/output_file.h"
#include "platform/screen.h"
#include "platform/text_stream.h"
#include "run/run_program.h"
#include "worldfile/world_file_writer.h"

#ifdef ORBIFORM_WITH_WINDOW
#include "platform/sdl_window.h"
#endif

namespace {

std::unique_ptr<orbiform::ByteSink> openWorldFile() {
  return std::unique_ptr<orbiform::ByteSink>(
      orbiform::OutputFile::create(std::string(orbiform::worldFileName)));
}

int runOnTextStream(orbiform::Screen& screen) {
  orbiform::TextStream stream(STDIN_FILENO, stdout, ::isatty(STDIN_FILENO) == 1);
  screen.setObserver(&stream);
  const orbiform::RunOutcome outcome = orbiform::runProgram(screen, stream, openWorldFile);
  screen.setObserver(nullptr);
  stream.flush();
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}

#ifdef ORBIFORM_WITH_WINDOW
bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

int runInWindow(orbiform::Screen& screen, orbiform::SdlWindow& window) {
  const orbiform::RunOutcome outcome =
      orbiform::runProgram(screen, window, openWorldFile, {.presenter = &window});
  // The end screen, or the message that ended the run, stays until the user has read it; an
  // interrupt ends the program at once.
  if (outcome != orbiform::RunOutcome::interrupted) {
    window.waitForDismissal(screen);
  }
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}
#endif

}  // namespace

int main() {
  // A write past the file size limit must fail with an error we can report, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  const orbiform::InterruptHandlers interrupts;
  orbiform::Screen screen;
#ifdef ORBIFORM_WITH_WINDOW
  if (displayNamed()) {
    if (const auto window = orbiform::SdlWindow::open()) {
      return runInWindow(screen, *window);
    }
  }
#endif
  return runOnTextStream(screen);
}

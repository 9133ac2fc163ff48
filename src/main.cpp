#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/interrupts.h"
#include "platform/output_file.h"
#include "platform/screen.h"
#include "platform/text_stream.h"
#include "run/run_program.h"
#include "worldfile/world_file_writer.h"

int main() {
  // A write past the file size limit must fail with an error we can report, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  const orbiform::InterruptHandlers interrupts;
  orbiform::Screen screen;
  orbiform::TextStream stream(STDIN_FILENO, stdout, ::isatty(STDIN_FILENO) == 1);
  screen.setObserver(&stream);
  const orbiform::RunOutcome outcome = orbiform::runProgram(screen, stream, [] {
    return std::unique_ptr<orbiform::ByteSink>(
        orbiform::OutputFile::create(std::string(orbiform::worldFileName)));
  });
  screen.setObserver(nullptr);
  stream.flush();
  return orbiform::exitStatus(outcome, orbiform::pendingInterrupt());
}

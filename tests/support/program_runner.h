#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/scratch_folder.h"

namespace orbiform::testing {

struct ProgramRun {
  std::string output;    // standard output
  std::string errors;    // standard error
  int exitStatus = -1;   // set when the program exited
  int signalNumber = 0;  // set when a signal ended it
  // The most memory it held at once, in KiB: with the runner's before it started the program
  // (which the runner keeps small).
  long peakKiB = 0;
};

struct ProgramOptions {
  std::string program;                 // the built program to run; empty: orbiform
  std::vector<std::string> arguments;  // after the program's name
  std::string input;                   // standard input, then end of input
  std::optional<long> fileSizeLimit;   // bytes, as ulimit -f would set
  bool withDisplay = false;            // keep DISPLAY and WAYLAND_DISPLAY
  bool asNobody = false;               // drop to the unprivileged user nobody, when run as root
  bool inputStaysOpen = false;         // the input does not end after `input`: reads then wait
  std::vector<std::pair<std::string, std::string>> environment;  // set for the program
  // Called with the program's process id while it runs, before the runner waits for its end.
  std::function<void(pid_t)> whileRunning;
  // Called in the child just before the program starts, with everything above in place: the
  // surroundings a case needs (signals ignored, descriptors closed, limits, environment).
  std::function<void()> inChild;
};

// Options that answer `input` on standard input, with `inChild` run in the child first.
inline ProgramOptions answering(std::string input, std::function<void()> inChild = {}) {
  ProgramOptions options;
  options.input = std::move(input);
  options.inChild = std::move(inChild);
  return options;
}

// Runs the built program in `directory` with `input` on standard input and no display.
ProgramRun runProgramIn(const std::filesystem::path& directory, const ProgramOptions& options);

// Waits until the running program `child` holds a file open in `directory` (the world file
// being written, under any name or none). False if the program ended first.
bool waitUntilWritingIn(pid_t child, const std::filesystem::path& directory);

// Whether the program `child`, not yet waited for, has ended: a zombie holds no files.
bool hasEnded(pid_t child);

// Waits until the running program `child` has its own handler for `signalNumber`. False if
// the program ended first.
bool waitUntilCatching(pid_t child, int signalNumber);

// Waits until `signalNumber`, sent to the running program `child`, is no longer pending: one
// of its threads has taken it. False if the program ended first.
bool waitUntilDelivered(pid_t child, int signalNumber);

// Whether the running program `child`'s main thread sleeps in the system call `number`, as a
// writer waits for a FIFO's reader or an open for its writer.
bool sleepsIn(pid_t child, long number);

// Reads what `reader` (opened without blocking) gets until `child` has ended.
std::string readUntilEnded(int reader, pid_t child);

// Stops the running program `child` with SIGSTOP and waits until it is stopped: nothing it
// does can race what the caller does next, until SIGCONT. False if the program ended first.
bool stopAndWait(pid_t child);

}  // namespace orbiform::testing

#pragma once

#include <optional>

namespace orbiform {

// The standard descriptors the process was started with closed.
struct ClosedAtStart {
  bool output = false;
};

// The surroundings a process may be started in, made safe before anything else runs.
// - Standard input, output or error left closed are opened on /dev/null, so that no file the
//   program opens later takes their number and receives the transcript; which were closed is
//   returned, so that nothing is saved into a closed standard output.
// - SIGPIPE and SIGXFSZ are ignored: a closed reader of the transcript, or a write past the
//   file size limit, is an error a call returns, not the end of the process.
// No value when a closed standard descriptor cannot be opened on /dev/null.
std::optional<ClosedAtStart> prepareProcess();

// The reason a file error gives for a world file, mesh or report sent to a standard output
// found closed.
inline constexpr const char* closedOutputReason = "standard output is closed";

}  // namespace orbiform

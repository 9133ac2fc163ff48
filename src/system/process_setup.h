#pragma once

namespace orbiform {

// The surroundings a process may be started in, made safe before anything else runs.
// - Standard input, output or error left closed are opened on /dev/null, so that no file the
//   program opens later takes their number and receives the transcript.
// - SIGPIPE and SIGXFSZ are ignored: a closed reader of the transcript, or a write past the
//   file size limit, is an error a call returns, not the end of the process.
// Returns false when a closed standard descriptor cannot be opened on /dev/null.
bool prepareProcess();

}  // namespace orbiform

#pragma once

#include <string>

#include "formats/mesh_writer.h"
#include "library/request.h"
#include "library/stop_poll.h"
#include "run/sphere_file.h"

namespace orbiform::library {

// The file of a request through the program's one write path, with no preview: its lines
// made ahead on the machine's workers as the program makes them, the stop callback asked
// between them. Throws FileError and Stopped, leaving the sink uncommitted.
void writeSphere(const Request& request, const SinkOpener& open, const std::string& fileName,
                 StopPoll& poll);

// The passes into a mesh writer of the caller's, as the write path drives a format's writer.
void driveMeshWriter(const Request& request, formats::MeshWriter& writer, StopPoll& poll);

}  // namespace orbiform::library

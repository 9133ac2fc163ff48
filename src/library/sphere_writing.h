#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formats/mesh_writer.h"
#include "library/request.h"
#include "library/stop_poll.h"
#include "system/byte_sink.h"

namespace orbiform::library {

// The file of a request, as the program writes it with no preview, into the sink `open`
// opens: its least size told to the sink before the passes, committed once whole. A mesh its
// format cannot hold is a file error naming `fileName`. Throws FileError and Stopped.
void writeSphere(const Request& request, const std::function<std::unique_ptr<ByteSink>()>& open,
                 const std::string& fileName, StopPoll& poll);

// The passes into any mesh writer, as the program drives the writer of a mesh format.
void driveMeshWriter(const Request& request, formats::MeshWriter& writer, StopPoll& poll);

}  // namespace orbiform::library

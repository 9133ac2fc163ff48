#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex_rings.h"
#include "run/line_chunks.h"
#include "run/pass_observer.h"
#include "system/byte_sink.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

// Opens the sink the file goes into; called once, after the file's buffer is taken.
using SinkOpener = std::function<std::unique_ptr<ByteSink>()>;

// The file the write path makes of a sphere.
struct SphereFileRequest {
  formats::Format format = formats::formatOfUnnamed();
  formats::WriterOptions options;  // those the format's row takes
  // Threads that make the file's lines ahead where the row has a line maker
  // (LineChunks::workersFor); none: the calling thread makes every line. The chunks' shape
  // is for tests.
  unsigned lineWorkers = 0;
  LineChunkShape chunkShape;
  // The name a message about the file gives it: "Cannot save NAME: ...".
  std::string fileName{worldFileName};
};

// The sphere's file, whatever its format, through the format's row: the row's limits and the
// least size judged from the counts before the passes, the passes' lines into its writer (or
// made ahead by workers), the observer, where there is one, shown every point and given its
// turns, and the file committed at the end. Returns the final running vertex count. Throws
// FileError (a mesh the format cannot hold among them) or Interrupted, leaving the sink
// uncommitted.
SignedIndex writeSphereFile(const SphereSettings& settings, const SphereFileRequest& request,
                            const SinkOpener& open, PassObserver* observer = nullptr);

}  // namespace orbiform

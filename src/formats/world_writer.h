#pragma once

#include "formats/mesh_reader.h"
#include "system/byte_sink.h"

namespace orbiform::formats {

// Writes the mesh as the world file Orbiform writes: counts, CR LF, the number text forms;
// triangles and quadrilaterals as they stand, larger polygons split into triangles, every
// face turned clockwise seen from outside. Commits the sink when the file is complete.
void writeWorldFileFrom(MeshInput& input, std::unique_ptr<ByteSink> out);

}  // namespace orbiform::formats

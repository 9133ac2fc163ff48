#pragma once

#include <memory>
#include <string>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "system/byte_sink.h"

namespace orbiform::formats {

// Each format's writer into `out`, which it never commits.
std::unique_ptr<MeshWriter> makeObjWriter(ByteSink& out, const WriterOptions& options);
std::unique_ptr<MeshWriter> makePlyWriter(ByteSink& out, const WriterOptions& options);
// The header of a PLY file of a whole summary: what makePlyWriter's writer begins with.
std::string plyHeader(const MeshSummary& summary, const WriterOptions& options);
std::unique_ptr<MeshWriter> makeStlWriter(ByteSink& out, const WriterOptions& options);
std::unique_ptr<MeshWriter> makeGlbWriter(ByteSink& out, const WriterOptions& options);
// The world file Orbiform writes: counts, CR LF, the number text forms; triangles and
// quadrilaterals as they stand, larger polygons split into triangles, every face turned
// clockwise seen from outside. Its summary's polygon count is the world file's: a polygon of
// more than four corners counted as its triangles.
std::unique_ptr<MeshWriter> makeWorldWriter(ByteSink& out);

}  // namespace orbiform::formats

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/mesh_lines.h"
#include "formats/mesh_writer.h"
#include "system/byte_sink.h"

namespace orbiform::formats {

// Each format's row's entries, from its own file: its writer into `out`, which it never
// commits, the writer's needs, the limits it judges, the least size of its files and its lines.
std::unique_ptr<MeshWriter> makeObjWriter(ByteSink& out, const WriterOptions& options);
WriterNeeds objNeeds(const WriterOptions& options);
std::uint64_t leastObjSize(const MeshSummary& summary, const WriterOptions& options);
bool objLinesFor(const WriterOptions& options);
std::unique_ptr<MeshLines> makeObjLines(const WriterOptions& options, const VertexLookup& lookup);

std::unique_ptr<MeshWriter> makePlyWriter(ByteSink& out, const WriterOptions& options);
WriterNeeds plyNeeds(const WriterOptions& options);
void requirePlyFits(const MeshSummary& summary, const WriterOptions& options);
std::uint64_t leastPlySize(const MeshSummary& summary, const WriterOptions& options);
bool plyLinesFor(const WriterOptions& options);
std::unique_ptr<MeshLines> makePlyLines(const WriterOptions& options, const VertexLookup& lookup);
// The header of a PLY file of a whole summary: what makePlyWriter's writer begins with.
std::string plyHeader(const MeshSummary& summary, const WriterOptions& options);

std::unique_ptr<MeshWriter> makeStlWriter(ByteSink& out, const WriterOptions& options);
bool stlLinesFor(const WriterOptions& options);
std::unique_ptr<MeshLines> makeStlLines(const WriterOptions& options, const VertexLookup& lookup);
WriterNeeds stlNeeds(const WriterOptions& options);
void requireStlFits(const MeshSummary& summary, const WriterOptions& options);
std::uint64_t leastStlSize(const MeshSummary& summary, const WriterOptions& options);

std::unique_ptr<MeshWriter> makeGlbWriter(ByteSink& out, const WriterOptions& options);
WriterNeeds glbNeeds(const WriterOptions& options);
void requireGlbFits(const MeshSummary& summary, const WriterOptions& options);
std::uint64_t leastGlbSize(const MeshSummary& summary, const WriterOptions& options);
bool glbLinesFor(const WriterOptions& options);
std::unique_ptr<MeshLines> makeGlbLines(const WriterOptions& options, const VertexLookup& lookup);
std::unique_ptr<MeshLines> makeGltfLines(const WriterOptions& options, const VertexLookup& lookup);
// The .mtl beside a textured OBJ: one material whose diffuse map is the image.
std::string materialLibraryText(const TextureImage& image);
// glTF as JSON, its data a base64 data: URI inside it; the glb's needs.
std::unique_ptr<MeshWriter> makeGltfWriter(ByteSink& out, const WriterOptions& options);
void requireGltfFits(const MeshSummary& summary, const WriterOptions& options);
std::uint64_t leastGltfSize(const MeshSummary& summary, const WriterOptions& options);

// The world file Orbiform writes: counts, CR LF, the number text forms; triangles and
// quadrilaterals as they stand, larger polygons split into triangles, every face turned
// clockwise seen from outside. Its summary's polygon count is the world file's: a polygon of
// more than four corners counted as its triangles.
std::unique_ptr<MeshWriter> makeWorldWriter(ByteSink& out);
WriterNeeds worldNeeds(const WriterOptions& options);

}  // namespace orbiform::formats

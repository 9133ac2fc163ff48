#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "formats/format_table.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_writer.h"
#include "system/byte_sink.h"
#include "system/byte_source.h"

namespace orbiform::formats {

class CarriedExtras;

// How far a conversion has got: the read of the input (from 1) of how many it makes, and
// how much of that read is done of its whole (0 while not known): the lines of a world file,
// or the bytes of a mesh of another format.
struct ConvertProgress {
  std::uint64_t pass = 1;
  std::uint64_t passes = 1;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool lines = true;  // done counts lines, not bytes
};
// Called every so often, for every conversion.
using PassProgress = std::function<void(const ConvertProgress&)>;

struct ConvertOptions : WriterOptions {
  // Every polygon of four corners or more as the fan of triangles around its first corner
  // (counter-clockwise seen from outside): a quadrilateral (a, b, c, d) of the world file as
  // (b, c, d) and (a, b, d), as orbiform --triangles writes its bands.
  bool triangles = false;
  PassProgress progress;
  // Told of what the output leaves out, in a sentence.
  std::function<void(const std::string&)> warn;
};

// How a world file is read for a writer: its reads, and what each makes of a vertex line.
struct Reading {
  // counted: only counted (the held positions stand in for them, where there are any); texts:
  // the coordinates' digits alone; whole: the digits and their values.
  enum class VertexLines { counted, texts, whole };

  int reads = 1;
  VertexLines first = VertexLines::whole;
  VertexLines second = VertexLines::whole;  // of two reads, the one the writer gets

  friend bool operator==(const Reading&, const Reading&) = default;
};

// Two reads where the writer needs the whole summary before its first byte (or the held
// normals, which the whole mesh settles), one otherwise. A first read that writes nothing
// reads a vertex's values only for what it collects (held vertices, the float range, the
// bounds); a second one reads none where the held positions serve.
Reading readingFor(const WriterNeeds& needs, bool rewritableOutput);
// How many reads of its input converting `from` into `to` makes at most; more than one means
// the input must be read again (standard input through a copy).
int passesOf(Format from, Format to, const ConvertOptions& options, bool rewritableOutput);

// Converts `input`, a world file into `to` or a file of `from` into a world file (from a
// mesh whose Y is up where options.up says so), writes it all to `out` and commits it. A world
// file into a world file is copied byte for byte once read whole, or with --triangles written
// again. Where the mesh stands a point as several vertices for texture points or normals, a
// world file holds it as the first of them alone. Every later read of the input is held against the
// first. Throws WorldFileSyntaxError, MeshSyntaxError, FileError, ConvertError or InputChanged,
// leaving `out` uncommitted.
void convert(RereadableSource& input, Format from, Format to, ByteSink& out,
             const ConvertOptions& options);

// A mesh of `from` into `to`, neither the world file, in one step: read into a world file set
// aside in a private temporary file (TMPDIR, else /tmp), which is then converted, with the
// texture points and normals its vertices hold where `to` takes them (held meanwhile, 8 and 12
// bytes a vertex); `warn` names what is left out. Commits `out`.
void convertThroughWorldFile(RereadableSource& input, Format from, Format to, ByteSink& out,
                             const ConvertOptions& options);

// Reads a file of `from` (not the world file) into `writer` as convert() reads it into a world
// file's writer; `counted` is told of the mesh once it is counted, before the writer begins.
// The vertices' texture points and normals go to `carried`, as far as `counted` told it to keep
// them. Commits nothing.
void readIntoWorld(RereadableSource& input, Format from, MeshWriter& writer,
                   const ConvertOptions& options,
                   const std::function<void(const MeshInput&)>& counted = {},
                   CarriedExtras* carried = nullptr);

// Drives `writer` over the world file `input`, in the reads readingFor gives, its lookup
// answering with the texture points and normals `carried` keeps; commits nothing. A warning of
// polygons left out names the first by its line, or by `firstShortPolygon`, its number in the
// mesh the world file was made from.
void writeWorldMesh(RereadableSource& input, MeshWriter& writer, bool rewritableOutput,
                    const ConvertOptions& options, const CarriedExtras* carried = nullptr,
                    std::optional<std::uint64_t> firstShortPolygon = std::nullopt);

}  // namespace orbiform::formats

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/mesh_lines.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "formats/mesh_writer.h"
#include "formats/up_axis.h"
#include "system/byte_sink.h"
#include "system/byte_source.h"

namespace orbiform::formats {

enum class Format { obj, ply, stl, glb, gltf, world };

// Whether a format's writer takes an option: never, always, or (ofInput, for a format made from
// another) where the input's row takes it, the option then saying how the input stands.
enum class Takes { no, yes, ofInput };

// A column of the row for one option: whether it is taken, and where it is not, why, when the
// format has a reason of its own ("glTF is always Y up").
struct OptionRule {
  Takes takes = Takes::no;
  std::string_view refusedBecause{};
};

struct TextureImage;

// A file the format keeps beside its output to name the image (OBJ's material library): its
// extension, and its text for the image. None where the image goes inside the file, or is only
// named in it.
using CompanionText = std::string (*)(const TextureImage& image);
struct ImageCompanion {
  std::string_view extension{};
  CompanionText text = nullptr;
};

using ReaderOpener = std::unique_ptr<MeshInput> (*)(RereadableSource& source);
using WriterMaker = std::unique_ptr<MeshWriter> (*)(ByteSink& out, const WriterOptions& options);
using NeedsOf = WriterNeeds (*)(const WriterOptions& options);
// Throws the ConvertError of a mesh the format cannot hold; judged from the counts alone, as
// much as they tell (the vertex count, or the whole summary).
using FitsCheck = void (*)(const MeshSummary& summary, const WriterOptions& options);
// A true lower bound of the file's bytes, for the free-space check.
using LeastSize = std::uint64_t (*)(const MeshSummary& summary, const WriterOptions& options);
using LinesTaken = bool (*)(const WriterOptions& options);
using LinesMaker = std::unique_ptr<MeshLines> (*)(const WriterOptions& options,
                                                  const VertexLookup& lookup);

// One format and its whole contract: how files of it are named, the options it takes, what
// reads and writes it, what its writer needs and what it cannot hold. A driver asks the row;
// nothing outside formats/ names a format.
struct FormatRow {
  Format format;
  std::string_view name;       // the --to value and the extension, in lower case
  std::string_view shown;      // in messages and wld check's table: "glTF"
  std::string_view described;  // for the help: "binary glTF 2.0"
  // Whether a world file converts to it (and orbiform writes it from a mesh writer).
  bool fromWorldFile = false;
  OptionRule normals{};
  OptionRule binary{};
  OptionRule up{};
  OptionRule uv{};
  OptionRule image{};
  ImageCompanion imageCompanion{};
  ReaderOpener openReader = nullptr;  // null for the world file, which has its own reader
  // Null for the world file, whose counts are exact whole numbers beyond 64 bits: orbiform
  // writes it with worldfile/'s writer, wld from a mesh with makeWorldWriter.
  WriterMaker makeWriter = nullptr;
  NeedsOf needsOf = nullptr;
  FitsCheck requireFits = nullptr;  // null: it holds any mesh
  LeastSize leastSize = nullptr;
  // The least size is the file's size itself: its counts fix every byte.
  bool sizeExact = false;
  // The text lines a driver may make ahead, on any thread, the very bytes the writer makes:
  // for the options linesFor takes; both null where there are none.
  LinesTaken linesFor = nullptr;
  LinesMaker makeLines = nullptr;
  // The faces the file holds and a reader finds: each polygon whole, or (STL, glTF) only
  // triangles, the fan around each polygon's first corner; at the world file's values, or
  // rounded to 32-bit floats.
  bool facesAsTriangles = false;
  bool floatPositions = false;
  // Each face's corners are vertices of its own (STL): the file holds three vertices a face.
  bool cornersApart = false;
  // The reads beyond a mesh's three that carrying its texture points and normals takes: its
  // faces' corners, then the values they name (OBJ, which holds them apart from its vertices).
  std::uint8_t carryReads = 0;
};

std::span<const FormatRow> formatTable();
const FormatRow& rowOf(Format format);

// The format of a file by its name's extension, in any case; none for another.
std::optional<Format> formatOfName(std::string_view name);
// Of a name whose extension is a mesh format not written here (".3mf", ".fbx", ...) or one of
// ours compressed (".obj.gz"), the sentence that refuses it: what is written, and how to write
// a world file under that name anyway. None for any other name, which is a world file's.
std::optional<std::string> unwrittenMeshRefusal(std::string_view name);
// The format of a file that neither its name nor an option names: a world file.
Format formatOfUnnamed();
// The format whose writer takes every option: what a mesh handed over in no file is judged as.
Format formatTakingEveryOption();
// Whether files of the format are world files: what every conversion starts from or ends in.
bool isWorldFile(Format format);
// The format a --to or --from value names (a row's name, the world file's "wld" too); none
// for another.
std::optional<Format> formatOfValue(std::string_view value);

// The rows' names for messages and the help: "obj, ply, stl or glb" (the formats a world
// file converts to), ".obj, .ply or .stl" (the ones read back) or every one.
enum class Listed { written, read, every };
std::string formatNames(Listed listed, std::string_view prefix);

// Whether the row makes text lines ahead for these options.
bool linesMadeAhead(const FormatRow& row, const WriterOptions& options);

}  // namespace orbiform::formats

#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/mesh_reader.h"
#include "formats/mesh_writer.h"
#include "formats/up_axis.h"
#include "system/byte_sink.h"
#include "system/byte_source.h"

namespace orbiform::formats {

enum class Format { obj, ply, stl, glb, world };

// The options a writer takes; each format takes only those its row names.
struct WriterOptions {
  bool normals = false;   // per-vertex normals
  bool binary = false;    // binary PLY (little-endian, coordinates as doubles)
  UpAxis up = UpAxis::z;  // glTF is always Y up
  // Texture coordinates from the lookup: one pair a vertex (PLY, glTF), or apart from the
  // vertices with corners of their own (OBJ). Only a driver that has them sets it.
  bool uv = false;
};

using ReaderOpener = std::unique_ptr<MeshInput> (*)(RereadableSource& source);
using WriterMaker = std::unique_ptr<MeshWriter> (*)(ByteSink& out, const WriterOptions& options);

// One format: how files of it are named, and what reads and writes it.
struct FormatRow {
  Format format;
  std::string_view name;       // the --to value and the extension, in lower case
  std::string_view shown;      // in messages and wld check's table: "glTF"
  std::string_view described;  // for the help: "binary glTF 2.0"
  bool takesNormals;
  bool takesBinary;
  bool takesUp;
  ReaderOpener openReader;  // null for the world file, which has its own reader
  WriterMaker makeWriter;   // null for the world file, written from a mesh
};

std::span<const FormatRow> formatTable();
const FormatRow& rowOf(Format format);

// The format of a file by its name's extension, in any case; none for another.
std::optional<Format> formatOfName(std::string_view name);
// The format a --to or --from value names (a row's name, the world file's "wld" too); none
// for another.
std::optional<Format> formatOfValue(std::string_view value);

// The rows' names for messages and the help: "obj, ply, stl or glb" (the formats a world
// file converts to), ".obj, .ply or .stl" (the ones read back) or every one.
enum class Listed { written, read, every };
std::string formatNames(Listed listed, std::string_view prefix);

}  // namespace orbiform::formats

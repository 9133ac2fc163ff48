/*
 * Holds one constant row per format and answers questions about formats by searching those rows:
 * by enumerator, by a file name's extension, by an option's value or by what a row can do. The
 * rows carry pointers to each format's functions, so a caller first finds a row and then calls
 * through it; a null pointer there tells that the format lacks that part. Names for messages are
 * built from the same rows. Nothing here changes at run time, so the functions need no order of
 * calls.
 */
#include "formats/format_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>

#include "formats/format_writers.h"

namespace orbiform::formats {
namespace {

// Stands for an option taken without condition; a field a row leaves out falls back to Takes::no
// with no reason given.
constexpr OptionRule taken{Takes::yes};

// The initializers must keep the field order of FormatRow, and the size must match the rows, since
// a missing one would be filled in with an empty name. The order of the rows is also the order in
// which formatNames lists them.
constexpr std::array<FormatRow, 6> rows{{
    {.format = Format::obj,
     .name = "obj",
     .shown = "OBJ",
     .described = "OBJ",
     .fromWorldFile = true,
     .normals = taken,
     .up = taken,
     .uv = taken,
     .image = taken,
     .imageCompanion = {"mtl", &materialLibraryText},
     .openReader = &openObjInput,
     .makeWriter = &makeObjWriter,
     .needsOf = &objNeeds,
     .leastSize = &leastObjSize,
     .linesFor = &objLinesFor,
     .makeLines = &makeObjLines,
     .carryReads = 2},
    {.format = Format::ply,
     .name = "ply",
     .shown = "PLY",
     .described = "ASCII PLY",
     .fromWorldFile = true,
     .normals = taken,
     .binary = taken,
     .up = taken,
     .uv = taken,
     .image = taken,
     .openReader = &openPlyInput,
     .makeWriter = &makePlyWriter,
     .needsOf = &plyNeeds,
     .requireFits = &requirePlyFits,
     .leastSize = &leastPlySize,
     .linesFor = &plyLinesFor,
     .makeLines = &makePlyLines},
    {.format = Format::stl,
     .name = "stl",
     .shown = "STL",
     .described = "binary STL",
     .fromWorldFile = true,
     .up = taken,
     .openReader = &openStlInput,
     .makeWriter = &makeStlWriter,
     .needsOf = &stlNeeds,
     .requireFits = &requireStlFits,
     .leastSize = &leastStlSize,
     .sizeExact = true,
     .linesFor = &stlLinesFor,
     .makeLines = &makeStlLines,
     .facesAsTriangles = true,
     .floatPositions = true,
     .cornersApart = true},
    {.format = Format::glb,
     .name = "glb",
     .shown = "glTF",
     .described = "binary glTF 2.0",
     .fromWorldFile = true,
     .normals = taken,
     .up = {Takes::no, "glTF is always Y up"},
     .uv = taken,
     .image = taken,
     .openReader = &openGlbInput,
     .makeWriter = &makeGlbWriter,
     .needsOf = &glbNeeds,
     .requireFits = &requireGlbFits,
     .leastSize = &leastGlbSize,
     .linesFor = &glbLinesFor,
     .makeLines = &makeGlbLines,
     .facesAsTriangles = true,
     .floatPositions = true},
    // The same mesh as the glb's, its data a base64 data: URI in the JSON: one file.
    {.format = Format::gltf,
     .name = "gltf",
     .shown = "glTF",
     .described = "glTF 2.0 JSON, its data inside",
     .fromWorldFile = true,
     .normals = taken,
     .up = {Takes::no, "glTF is always Y up"},
     .uv = taken,
     .image = taken,
     .openReader = &openGltfInput,
     .makeWriter = &makeGltfWriter,
     .needsOf = &glbNeeds,
     .requireFits = &requireGltfFits,
     .leastSize = &leastGltfSize,
     .linesFor = &glbLinesFor,
     .makeLines = &makeGltfLines,
     .facesAsTriangles = true,
     .floatPositions = true},
    // Into a world file, --up says how the input stands: a mesh from a Y-up tool is turned
    // upright again.
    {.format = Format::world,
     .name = "wld",
     .shown = "world file",
     .described = "world file",
     .up = {Takes::ofInput},
     .needsOf = &worldNeeds},
}};

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// The span points at static storage, so it and references into it stay valid for the whole
// program.
std::span<const FormatRow> formatTable() {
  return rows;
}

// The search result is dereferenced without a test for the end, which holds because each
// enumerator of Format has its row; a new enumerator needs a row as well.
const FormatRow& rowOf(Format format) {
  return *std::find_if(rows.begin(), rows.end(),
                       [&](const FormatRow& row) { return row.format == format; });
}

std::optional<Format> formatOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "out.obj/mesh" has no
  // extension, while "a.b.OBJ" goes on with "OBJ".
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string extension = lowerCase(name.substr(dot + 1));
  for (const FormatRow& row : rows) {
    // The extension is in lower case by now, so a row's name must be too, or it would not be
    // found.
    if (row.name == extension) {
      return row.format;
    }
  }
  return std::nullopt;
}

// Judges the last path component alone, by its final extension and, for a compressed file, by the
// extension before that one.
std::optional<std::string> unwrittenMeshRefusal(std::string_view name) {
  // Mesh formats other tools write that a user may expect here.
  static constexpr std::string_view others[] = {"3mf", "fbx", "dae",  "off",
                                                "x3d", "usd", "usdz", "abc"};
  static constexpr std::string_view compressions[] = {"gz", "bz2", "xz", "zst"};
  const std::size_t slash = name.rfind('/');
  const std::string_view base = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
  const std::size_t dot = base.rfind('.');
  // A dot in first place starts a hidden file's name rather than an extension, so ".fbx" is not
  // refused.
  if (dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  const std::string extension = lowerCase(base.substr(dot + 1));
  std::string what;
  if (std::find(std::begin(others), std::end(others), extension) != std::end(others)) {
    what = "." + extension + " is a mesh format not written here";
  } else if (std::find(std::begin(compressions), std::end(compressions), extension) !=
             std::end(compressions)) {
    // Looks beneath the compression: "ball.obj.gz" leaves "ball.obj", which is refused as OBJ.
    // "ball.gz" and "ball.wld.gz" name no mesh format beneath and pass as world file names.
    const std::optional<Format> inner = formatOfName(base.substr(0, dot));
    if (!inner || *inner == Format::world) {
      return std::nullopt;
    }
    what = "a compressed " + std::string(rowOf(*inner).shown) + " file (." + extension +
           ") is not written here";
  } else {
    return std::nullopt;
  }
  // The list comes from the table, so a new row shows up in this sentence by itself.
  return "'" + std::string(name) + "': " + what + "; name the file " +
         formatNames(Listed::every, ".") + ", or give --to=wld for a world file under this name";
}

Format formatOfUnnamed() {
  return Format::world;
}

// Finds the first row with a writer that takes normals, binary, up and uv unconditionally; image
// is not asked for. Only the PLY row takes binary, so it is the one found, and the unchecked
// dereference depends on such a row staying in the table.
Format formatTakingEveryOption() {
  const auto takesAll = [](const FormatRow& row) {
    return row.makeWriter != nullptr && row.normals.takes == Takes::yes &&
           row.binary.takes == Takes::yes && row.up.takes == Takes::yes &&
           row.uv.takes == Takes::yes;
  };
  return std::find_if(rows.begin(), rows.end(), takesAll)->format;
}

bool isWorldFile(Format format) {
  return format == Format::world;
}

// Compares the value exactly, unlike formatOfName: "OBJ" finds nothing here.
std::optional<Format> formatOfValue(std::string_view value) {
  for (const FormatRow& row : rows) {
    if (row.name == value) {
      return row.format;
    }
  }
  return std::nullopt;
}

std::string formatNames(Listed listing, std::string_view prefix) {
  std::string names;
  // The world file has neither fromWorldFile nor a reader in its row, so it appears only under
  // Listed::every.
  const auto listed = [&](const FormatRow& row) {
    return listing == Listed::every     ? true
           : listing == Listed::written ? row.fromWorldFile
                                        : row.openReader != nullptr;
  };
  // The listed rows are counted first, so that the loop knows at each name how many are still to
  // come.
  auto left = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), listed));
  for (const FormatRow& row : rows) {
    if (!listed(row)) {
      continue;
    }
    names += std::string(prefix) + std::string(row.name);
    --left;
    // After the decrement, left is the number of names that follow. For the five written formats
    // it runs 4, 3, 2, 1, 0, giving "obj, ply, stl, glb or gltf".
    names += left > 1 ? ", " : left == 1 ? " or " : "";
  }
  return names;
}

// The null test comes first because the world file's row has no linesFor to call.
bool linesMadeAhead(const FormatRow& row, const WriterOptions& options) {
  return row.linesFor != nullptr && row.linesFor(options);
}

}  // namespace orbiform::formats

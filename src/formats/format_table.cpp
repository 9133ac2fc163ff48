/*
 * A fixed table of formats answers every lookup here: by enum value, by file name or by option
 * value. Callers branch on a row's function pointers, so supporting another format mostly means
 * adding a row. Table order is also the order in which names are listed to the user.
 */
#include "formats/format_table.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "formats/format_writers.h"

namespace orbiform::formats {
namespace {

// The three flags are positional: takesNormals, takesBinary, takesUp. Each Format value needs a
// row, since rowOf dereferences its search result unchecked.
constexpr std::array<FormatRow, 5> rows{{
    {Format::obj, "obj", "OBJ", "OBJ", true, false, true, &openObjInput, &makeObjWriter},
    {Format::ply, "ply", "PLY", "ASCII PLY", true, true, true, &openPlyInput, &makePlyWriter},
    {Format::stl, "stl", "STL", "binary STL", false, false, true, &openStlInput, &makeStlWriter},
    {Format::glb, "glb", "glTF", "binary glTF 2.0", true, false, false, &openGlbInput,
     &makeGlbWriter},
    {Format::world, "wld", "world file", "world file", false, false, false, nullptr, nullptr},
}};

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::span<const FormatRow> formatTable() {
  return rows;
}

const FormatRow& rowOf(Format format) {
  return *std::find_if(rows.begin(), rows.end(),
                       [&](const FormatRow& row) { return row.format == format; });
}

std::optional<Format> formatOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A slash after the last dot puts that dot in a directory name: "v1.obj/mesh" has no extension.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string extension = lowerCase(name.substr(dot + 1));
  for (const FormatRow& row : rows) {
    if (row.name == extension) {
      return row.format;
    }
  }
  return std::nullopt;
}

// Unlike formatOfName, this matches case exactly: "OBJ" gives none.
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
  const auto listed = [&](const FormatRow& row) {
    return listing == Listed::every     ? true
           : listing == Listed::written ? row.makeWriter != nullptr
                                        : row.openReader != nullptr;
  };
  auto left = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), listed));
  for (const FormatRow& row : rows) {
    if (!listed(row)) {
      continue;
    }
    names += std::string(prefix) + std::string(row.name);
    --left;
    // Here left counts the names still to come: with four, 3 and 2 give ", ", 1 gives " or ", 0
    // nothing.
    names += left > 1 ? ", " : left == 1 ? " or " : "";
  }
  return names;
}

}  // namespace orbiform::formats

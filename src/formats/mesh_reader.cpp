/*
 * Words a mesh error with its place in the file, and counts a mesh by reading its vertices and
 * then its polygons.
 */
#include "formats/mesh_reader.h"

namespace orbiform::formats {

std::string describeMeshError(std::string_view file, const MeshSyntaxError& error) {
  std::string text(file);
  if (error.inText()) {
    text += ":" + std::to_string(error.line()) + ":" + std::to_string(error.column());
  } else if (error.inBinary()) {
    text += ": byte " + std::to_string(error.byte());
  }
  text += ": ";
  text += error.what();
  return text;
}

MeshCounts MeshInput::count() {
  MeshCounts counts;
  readVertices([&](const Vertex&) { ++counts.vertices; });
  // Counts fans as takePolygon does: five corners add three polygons, four add one polygon and one
  // quadrilateral.
  readPolygons([&](std::span<const std::uint64_t> corners) { counts.takePolygon(corners.size()); });
  return counts;
}

}  // namespace orbiform::formats

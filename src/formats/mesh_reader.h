#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mesh/vertex.h"
#include "system/byte_source.h"
#include "system/safe_text.h"

namespace orbiform::formats {

// A mesh file that is not what its format says: at a line and column of text (counted from
// 1, columns in bytes), at a byte of binary data (from 0), or, when neither is known, the file
// as a whole.
class MeshSyntaxError : public std::runtime_error {
 public:
  static MeshSyntaxError atText(std::uint64_t line, std::uint64_t column,
                                const std::string& message) {
    return MeshSyntaxError(Place::text, line, column, message);
  }
  static MeshSyntaxError atByte(std::uint64_t byte, const std::string& message) {
    return MeshSyntaxError(Place::byte, 0, byte, message);
  }
  static MeshSyntaxError wholeFile(const std::string& message) {
    return MeshSyntaxError(Place::file, 0, 0, message);
  }

  bool inText() const { return m_place == Place::text; }
  bool inBinary() const { return m_place == Place::byte; }
  std::uint64_t line() const { return m_line; }
  std::uint64_t column() const { return m_offset; }
  std::uint64_t byte() const { return m_offset; }

 private:
  enum class Place { text, byte, file };
  // The words of a file may hold any byte: a NUL would cut what() short, a control byte
  // reach the terminal. Each is a '?'.
  MeshSyntaxError(Place place, std::uint64_t line, std::uint64_t offset, const std::string& message)
      : std::runtime_error(safeText(message)), m_place(place), m_line(line), m_offset(offset) {}

  Place m_place;
  std::uint64_t m_line;
  std::uint64_t m_offset;
};

// "FILE:LINE:COLUMN: message", "FILE: byte N: message" or "FILE: message".
std::string describeMeshError(std::string_view file, const MeshSyntaxError& error);

using VertexTaker = std::function<void(const Vertex&)>;

// What a file's vertices hold beyond their positions, one of each a vertex.
struct VertexExtras {
  bool texture = false;
  bool normals = false;
};
// Where a reader puts the texture points (u, and v as the file has it) and normals it gives,
// by vertex, each vertex's once, in whatever order the file holds them.
class ExtrasSink {
 public:
  virtual ~ExtrasSink() = default;
  virtual void setTexture(std::uint64_t vertex, const std::array<float, 2>& point) = 0;
  virtual void setNormal(std::uint64_t vertex, const std::array<float, 3>& normal) = 0;
};
// Corners counted from 0, counter-clockwise seen from outside, as the file has them.
using PolygonTaker = std::function<void(std::span<const std::uint64_t>)>;

// What a world file of the mesh counts: its vertices, and its polygons, one of more than
// four corners as the fan of triangles it becomes.
struct MeshCounts {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;
  std::uint64_t quadrilaterals = 0;  // each two triangles with --triangles

  void takePolygon(std::size_t corners) {
    polygons += corners <= 4 ? 1 : corners - 2;
    quadrilaterals += corners == 4 ? 1 : 0;
  }
};

// A mesh read from another format, one read of the file for each call. readVertices comes
// first: the polygons' indices are checked against the vertices it found. Every number is
// read by the house's grammar and rules: a value that breaks them is a MeshSyntaxError, never
// another value.
class MeshInput {
 public:
  virtual ~MeshInput() = default;
  virtual void readVertices(const VertexTaker& take) = 0;
  virtual void readPolygons(const PolygonTaker& take) = 0;
  // The counts, in as few reads as the format allows; the numbers may be judged only by the
  // reads that follow.
  virtual MeshCounts count();
  // Whether it holds texture coordinates or normals, once counted: in PLY and glTF one point is
  // then often several vertices at bit-identical positions, one for each texture point or
  // normal it has; OBJ holds them apart from its vertices.
  virtual bool carriesVertexAttributes() const { return false; }
  // Whether a point may then stand as several vertices, one for each texture point or normal,
  // so that a surface is judged by position: an OBJ too, as one made from a PLY holds them.
  virtual bool repeatsPointsForAttributes() const { return carriesVertexAttributes(); }
  // Which of them it holds, once counted.
  virtual VertexExtras attributesHeld() const { return extrasByVertex(); }
  // The texture points and normals it gives a vertex at a time, once counted; readVertices
  // then reads past them, readVerticesWithExtras judges and gives them.
  virtual VertexExtras extrasByVertex() const { return {}; }
  // Whether its texture points have v = 0 at the top of the image (glTF's), not at the bottom.
  virtual bool texturesFromTop() const { return false; }
  // Which of extrasByVertex a conversion carries, once counted and before the vertices are
  // read: a mesh that holds them apart from its vertices (OBJ) becomes a vertex for each
  // distinct vertex, texture point and normal its corners name together, the corners naming
  // those. The counts of the mesh so read.
  virtual MeshCounts carry(const VertexExtras& /*kept*/, const MeshCounts& counted) {
    return counted;
  }
  virtual void readVerticesWithExtras(const VertexTaker& take, ExtrasSink& /*extras*/) {
    readVertices(take);
  }
  // From the next read on, a coordinate whose 32-bit float is not finite is refused at its
  // place, for an output that holds floats: `holder` says which ("what STL holds"). A format
  // that holds its coordinates as floats has none to refuse.
  virtual void holdCoordinatesToFloats(std::string_view holder) { static_cast<void>(holder); }

  // The world file's polygons that a polygon of `corners` corners becomes.
  static std::uint64_t worldPolygons(std::size_t corners) { return corners <= 4 ? 1 : corners - 2; }
};

std::unique_ptr<MeshInput> openObjInput(RereadableSource& source);
std::unique_ptr<MeshInput> openPlyInput(RereadableSource& source);
std::unique_ptr<MeshInput> openStlInput(RereadableSource& source);
std::unique_ptr<MeshInput> openGlbInput(RereadableSource& source);
// glTF as JSON, its one buffer a base64 data: URI inside it, read as the glb reader reads a
// binary chunk, with its bounds.
std::unique_ptr<MeshInput> openGltfInput(RereadableSource& source);

}  // namespace orbiform::formats

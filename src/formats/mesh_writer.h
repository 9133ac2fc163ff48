#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "formats/mesh_summary.h"
#include "formats/texture_image.h"
#include "formats/up_axis.h"
#include "mesh/vertex.h"

namespace orbiform::formats {

// The options a writer takes; each format takes only those its row names.
struct WriterOptions {
  bool normals = false;   // per-vertex normals
  bool binary = false;    // binary PLY (little-endian, coordinates as doubles)
  UpAxis up = UpAxis::z;  // glTF is always Y up
  // With normals, the lookup gives the normals a converted mesh carried: none is worked out.
  bool normalsCarried = false;
  // Texture coordinates from the lookup: one pair a vertex (PLY, glTF), or apart from the
  // vertices with corners of their own (OBJ). Only a driver that has them sets it.
  bool uv = false;
  // With uv, the image the texture points map (--image): held in a glTF, named by PLY's
  // TextureFile comment and by an OBJ's material.
  std::shared_ptr<const TextureImage> image;
  // With an image, the name of the OBJ's .mtl beside it.
  std::string materialLibrary;
};

// One vertex on its way to a writer. Which parts are filled is what the writer's needs ask
// for (WriterNeeds::vertexParts); the others stay empty.
struct MeshVertex {
  std::uint64_t index = 0;                  // from 0, in order
  Vertex value{};                           // as read, 64-bit
  std::array<std::string_view, 3> texts{};  // the coordinates' digits as the world file has them
  std::array<float, 3> point{};             // as 32-bit floats, in the file's own axes (Z up)
};

// Answers for any vertex, in the file's own axes: its position once the driver has had it, and
// its unit normal (pointing out) from the start, when the writer asked for normals.
class VertexLookup {
 public:
  virtual ~VertexLookup() = default;
  virtual std::array<float, 3> position(std::uint64_t vertex) const = 0;
  // The same for a vertex asked for once, in order (a file's records of the vertices): no
  // lookup keeps it for another ask.
  virtual std::array<float, 3> positionOnce(std::uint64_t vertex) const { return position(vertex); }
  virtual std::array<float, 3> normal(std::uint64_t vertex) const = 0;
  // A texture point (u, and v with 1 at the top of the image), with WriterOptions::uv: of a
  // vertex, or where the writer holds them apart, of a texture corner.
  virtual std::array<float, 2> texture(std::uint64_t /*point*/) const { return {}; }
  // The same with v = 0 at the top, for a format that counts it so: a driver that has it so
  // from its input gives it unchanged.
  virtual std::array<float, 2> textureFromTop(std::uint64_t point) const {
    const std::array<float, 2> up = texture(point);
    return {up[0], 1.0f - up[1]};
  }
  // Normals beyond the vertices' own, for a writer that holds normals apart
  // (WriterNeeds::normalsApart): normal(vertices + i) for i below this count.
  virtual std::uint64_t normalsBeyondVertices() const { return 0; }
};

// What a writer asks of its driver, settled by its options (its row's needsOf).
struct WriterNeeds {
  enum class VertexParts { texts, values, points };
  // When the writer needs the whole summary: never; at finish alone, for a header that holds
  // what only the end of the mesh tells (an output that can be written over takes it over the
  // header's room, any other needs the summary first); or before its first byte, whatever the
  // output.
  enum class WholeSummary { never, atFinish, first };
  // What the driver holds of every vertex for the lookup: the corners' positions, or those and
  // the normals, which the whole mesh settles.
  enum class Held { nothing, positions, positionsAndNormals };

  VertexParts vertexParts = VertexParts::points;
  // false: the writer's vertex() takes nothing of any vertex, and a driver that makes the
  // mesh itself may leave it uncalled.
  bool takesVertices = true;
  WholeSummary wholeSummary = WholeSummary::never;
  Held held = Held::nothing;
  // The summary's bounds: every vertex's value read in the first read.
  bool bounds = false;
  // Every coordinate must fit a 32-bit float; the message says what holds it ("what STL
  // holds").
  std::optional<std::string_view> floatsHeldBy;
  // Polygons of fewer than three corners are left out; the format's name for the warning.
  std::optional<std::string_view> leavesOutShortPolygons;
  // Texture points apart from the vertices (MeshSummary::texturePoints of them), each polygon
  // with texture corners of its own (texturedPolygon).
  bool texturesApart = false;
  // Normals apart from the vertices too: a polygon may name normals of its own
  // (polygonWithNormals), beyond the vertices' (VertexLookup::normalsBeyondVertices).
  bool normalsApart = false;
};

// A format's writer, driven by convert() or by a program that makes the mesh itself. The
// bytes depend only on the mesh and the writer's options: never on the number of reads,
// whether the output can be written over, or who drives it.
//
// Calls: begin, vertex for every vertex in order, polygon for every polygon in order, finish.
class MeshWriter {
 public:
  virtual ~MeshWriter() = default;
  virtual WriterNeeds needs() const = 0;
  // `summary` is whole, or (one read, into an output that can be written over, only when the
  // needs allow it) holds the vertex count alone. The lookup lives until finish returns.
  virtual void begin(const MeshSummary& summary, const VertexLookup& lookup) = 0;
  virtual void vertex(const MeshVertex& vertex) = 0;
  // Corners counted from 0, each below the vertex count, counter-clockwise seen from outside.
  virtual void polygon(std::span<const std::uint64_t> corners) = 0;
  // A polygon with its texture corners, one for each corner, where the needs hold textures
  // apart.
  virtual void texturedPolygon(std::span<const std::uint64_t> corners,
                               std::span<const std::uint64_t> /*textureCorners*/) {
    polygon(corners);
  }
  // A polygon with a normal for each corner, counted from 0 over the vertices' normals and
  // then the lookup's beyond them, where the needs hold normals apart.
  virtual void polygonWithNormals(std::span<const std::uint64_t> corners,
                                  std::span<const std::uint64_t> /*normalCorners*/) {
    polygon(corners);
  }
  // `count` polygons of four corners, the first `first`, each next one more at every corner: the
  // polygon calls they stand for, which a writer may make at once.
  virtual void bandPolygons(std::span<const std::uint64_t, 4> first, std::uint64_t count) {
    std::array<std::uint64_t, 4> corners{first[0], first[1], first[2], first[3]};
    for (std::uint64_t polygon = 0; polygon < count; ++polygon) {
      this->polygon(corners);
      for (std::uint64_t& corner : corners) {
        ++corner;
      }
    }
  }
  // The whole summary; every byte is in the sink when it returns (which it does not commit).
  virtual void finish(const MeshSummary& summary) = 0;
};

}  // namespace orbiform::formats

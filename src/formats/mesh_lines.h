#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/mesh_summary.h"
#include "formats/mesh_writer.h"

namespace orbiform::formats {

// A text format's lines for a driver that makes them ahead of its writer, each at `out` into
// room the caller has made for it (the shape's longest lines): the very bytes the format's
// writer makes of the same mesh and options. One maker a thread.
class MeshLines {
 public:
  struct Shape {
    std::size_t vertexExtra;     // a vertex line's room beyond its coordinates' texts
    std::size_t longestPolygon;  // the polygon pass's longest line, of four corners at most
    std::size_t cornerNumbers;   // the numbers a corner of a polygon line writes
    bool texturesInVertexLines;  // each vertex line ends with its texture point; else the
                                 // texture points are lines of their own before the polygons
    bool vertexLines = true;     // false: the vertex pass writes nothing, the header alone
  };

  virtual ~MeshLines() = default;
  virtual Shape shape() const = 0;
  // What comes before the first vertex line, for a whole summary.
  virtual std::string header(const MeshSummary& summary) const = 0;
  virtual char* vertexLine(char* out, const MeshVertex& vertex) = 0;
  // The texture point's line, where they stand apart from the vertices.
  virtual char* texturePointLine(char* out, std::uint64_t point) const = 0;
  // Corners counter-clockwise seen from outside; textureCorners empty unless the texture points
  // stand apart.
  virtual char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                            std::span<const std::uint64_t> textureCorners) const = 0;
};

}  // namespace orbiform::formats

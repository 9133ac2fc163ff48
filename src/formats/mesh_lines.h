#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/mesh_summary.h"
#include "formats/mesh_writer.h"
#include "system/byte_sink.h"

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
    // The polygon pass's lines are data whose bytes go into the file as base64 digits, four
    // for every three bytes, at most longestDataLine bytes a line; a group of three may
    // straddle two lines (groupPhase). The longest polygon is then the digits' longest.
    bool base64 = false;
  };
  static constexpr std::size_t longestDataLine = 32;

  virtual ~MeshLines() = default;
  virtual Shape shape() const = 0;
  // What comes before the first vertex line, for a whole summary.
  virtual std::string header(const MeshSummary& summary) const = 0;
  virtual char* vertexLine(char* out, const MeshVertex& vertex) = 0;
  // The lines between the vertices and the polygons: the texture points where they stand apart
  // from the vertices, or a binary file's records of the vertices. Lead line `point` of them.
  // Called once, with the whole summary, before any line is made.
  virtual std::uint64_t leadLines(const MeshSummary& summary) { return summary.texturePoints; }
  virtual char* texturePointLine(char* out, std::uint64_t point) const = 0;
  // With base64: how many bytes of the data before polygon pass line `line` (lead lines
  // first; the pass's line count for its end) are left over a whole number of groups of three.
  virtual unsigned groupPhase(std::uint64_t /*line*/) const { return 0; }
  // What follows the polygon pass's last line, into `out`; with base64, `carry` holds the data
  // bytes that end the pass beyond a whole number of groups (its lines' digits leave them out).
  virtual void writeTrailer(ByteSink& /*out*/, std::span<const unsigned char> /*carry*/) const {}
  // Corners counter-clockwise seen from outside; textureCorners empty unless the texture points
  // stand apart.
  virtual char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                            std::span<const std::uint64_t> textureCorners) const = 0;
  // The lines of `count` polygons (at least one) without texture corners, the first `first`,
  // each next one more at every corner, as polygonLine makes each, from `out` (which moves
  // past them): the first, then more while `room` bytes are left before `limit`. How many; 0
  // where the maker has no such way, the lines then made one by one.
  virtual std::uint64_t bandLines(char*& /*out*/, const char* /*limit*/, std::size_t /*room*/,
                                  std::span<const std::uint64_t, 4> /*first*/,
                                  std::uint64_t /*count*/) const {
    return 0;
  }
};

// Whole groups of three bytes as their base64 digits, four a group, at `out`.
char* appendBase64Groups(const unsigned char* bytes, std::size_t groups, char* out);

}  // namespace orbiform::formats

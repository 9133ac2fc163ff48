#pragma once

#include <cstdint>

#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"

namespace orbiform {

// What watches the passes while the write path writes the file: the program's preview and
// front end; a library has none. Every call comes from the thread that called the write path,
// in the passes' order.
class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // Each vertex of the pass that finds the mesh's bounds, before any line, for a format whose
  // writer needs them (glTF's): a pass of its own, that an observer may end as any other.
  virtual void boundsPoint() {}
  // Before the first point of the vertex pass.
  virtual void vertexPassBegins() {}
  // Whether every point of the vertex pass must be shown as it comes. Where not, and the file
  // is made ahead, only the pass's last point is: all that its status and totals lines keep.
  virtual bool showsEveryPoint() const { return true; }
  // Each point of the vertex pass, the poles' repeats included, with the running vertex count.
  virtual void point(const Vertex& vertex, SignedIndex runningVertexCount) = 0;
  virtual void vertexPassEnds() {}
  // Every so many lines of either pass, with the lines written so far.
  virtual void turn(std::uint64_t vertexLines, std::uint64_t polygonLines) = 0;
  // After the last line, before the file is committed.
  virtual void passesEnd() {}
};

}  // namespace orbiform

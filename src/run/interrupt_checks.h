#pragma once

#include <span>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"
#include "system/interrupts.h"

namespace orbiform {

// The passes know nothing of signals; the run hands them these wrappers, which pass every call
// on and then end the pass with Interrupted once an interrupt has come. A check is one load and
// a branch, so it is made at every point of the vertex pass and at every polygon.

template <typename Preview>
class InterruptCheckingPreview {
 public:
  explicit InterruptCheckingPreview(Preview& preview) : m_preview(preview) {}

  void showVertexStatus(const Vertex& vertex) { m_preview.showVertexStatus(vertex); }
  void showTotals(SignedIndex runningVertexCount, const WholeCount& polygonTotal) {
    m_preview.showTotals(runningVertexCount, polygonTotal);
  }
  // The last call for each point of the pass.
  void plotVertex(const Vertex& vertex) {
    m_preview.plotVertex(vertex);
    throwIfInterrupted();
  }

 private:
  Preview& m_preview;
};

template <typename Writer>
class InterruptCheckingWriter {
 public:
  explicit InterruptCheckingWriter(Writer& writer) : m_writer(writer) {}

  void writeCountLine(const WholeCount& count) {
    m_writer.writeCountLine(count);
    throwIfInterrupted();
  }
  void writeVertexLine(const Vertex& vertex) { m_writer.writeVertexLine(vertex); }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    m_writer.writePolygonLine(kind, corners);
    throwIfInterrupted();
  }

 private:
  Writer& m_writer;
};

}  // namespace orbiform

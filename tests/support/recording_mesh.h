#pragma once

#include <span>
#include <vector>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/sphere_settings.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"
#include "run/pass_wiring.h"

namespace orbiform::testing {

struct RecordedPolygon {
  PolygonKind kind;
  std::vector<Index> corners;
};

// Stands in for the world file writer and keeps what the passes hand it.
struct RecordingMeshWriter {
  std::vector<Vertex> vertices;
  std::vector<WholeCount> counts;
  std::vector<RecordedPolygon> polygons;

  void writeVertexLine(const Vertex& vertex) { vertices.push_back(vertex); }
  void writeCountLine(const WholeCount& count) { counts.push_back(count); }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    polygons.push_back({kind, {corners.begin(), corners.end()}});
  }
};

// Stands in for the preview and keeps every point in order.
struct RecordingPreview {
  struct Point {
    Vertex vertex;
    SignedIndex runningVertexCount = 0;
  };
  std::vector<Point> points;

  void showPoint(const Vertex& vertex, SignedIndex runningVertexCount) {
    points.push_back({vertex, runningVertexCount});
  }
};

struct SilentPreview {
  void showPoint(const Vertex&, SignedIndex) {}
};

// The vertex pass wired as the run wires it: the written points to the writer, every point to
// the preview.
template <typename Writer, typename Preview>
SignedIndex runVertexPass(const SphereSettings& settings, Writer& writer, Preview& preview) {
  VertexPassSink<Writer, Preview> sink(writer, preview);
  return generateVertices(settings, sink);
}

}  // namespace orbiform::testing

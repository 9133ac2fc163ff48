#pragma once

#include <span>
#include <vector>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"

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

// Stands in for the preview and keeps every call in order.
struct RecordingPreview {
  struct Point {
    Vertex vertex;
    bool totalsShown = false;
    SignedIndex runningVertexCount = 0;
  };
  std::vector<Point> points;
  WholeCount polygonTotal;

  void showVertexStatus(const Vertex& vertex) { points.push_back({vertex}); }
  void showTotals(SignedIndex runningVertexCount, const WholeCount& total) {
    points.back().totalsShown = true;
    points.back().runningVertexCount = runningVertexCount;
    polygonTotal = total;
  }
  void plotVertex(const Vertex&) {}
};

struct SilentPreview {
  void showVertexStatus(const Vertex&) {}
  void showTotals(SignedIndex, const WholeCount&) {}
  void plotVertex(const Vertex&) {}
};

}  // namespace orbiform::testing

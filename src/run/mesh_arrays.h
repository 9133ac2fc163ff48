#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "formats/mesh_writer.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

// A vertex as a caller's own buffers take it: its position in the file's axes, and its normal
// and texture point looked up where the options ask for them (zero otherwise).
struct VertexValues {
  std::array<double, 3> position{};
  std::array<double, 3> normal{};
  std::array<double, 2> uv{};
};
VertexValues vertexValuesOf(const formats::MeshVertex& vertex, const formats::VertexLookup& lookup,
                            const formats::WriterOptions& options);

// What a writer of values asks of the passes: the values alone, a vertex for each texture
// point, a normal for each vertex (the closing faces on copies of their own).
formats::WriterNeeds valueNeeds(const formats::WriterOptions& options);

// The whole mesh as a writer of values takes it, in a caller's arrays, each row at its number:
// vertices (positions, normals, texture points) in rows of 3, 3 and 2 doubles; the polygons
// as triangles (a quadrilateral as the fan from its first corner, two rows), and apart, the
// quadrilaterals (rows of 4) and the other polygons (rows of 3). An array left null is not
// filled; each of the others must have exactly the mesh's rows.
struct ArraysToFill {
  std::uint64_t vertices = 0;
  double* positions = nullptr;
  double* normals = nullptr;
  double* uv = nullptr;
  bool wideIndices = false;  // std::int64_t corners, else std::int32_t
  std::uint64_t triangles = 0;
  void* triangleCorners = nullptr;
  std::uint64_t quadrilaterals = 0;
  void* quadrilateralCorners = nullptr;
  std::uint64_t others = 0;
  void* otherCorners = nullptr;
};

// How the filling is shared: the threads (the calling thread one of them), and the lines of
// each pass a thread takes at a time.
struct FillPlan {
  static constexpr std::uint64_t defaultLines = std::uint64_t{1} << 16;

  unsigned threads = 1;
  std::uint64_t vertexLines = defaultLines;
  std::uint64_t polygonLines = defaultLines;
};

// The calling thread's turns while it fills: after each line it makes, and while it waits for
// the others (at least every millisecond). Either may throw to stop the filling: the other
// threads end the stretch they are on, and the exception comes out.
struct FillTurns {
  std::function<void()> line;
  std::function<void()> waiting;
};

// Fills the arrays with the mesh that the passes hand a writer of values (valueNeeds) in order,
// bit for bit: the passes' lines in consecutive stretches made apart on the plan's threads, each
// written straight to its rows. settings must pass linesCanBeRanged. Throws
// std::invalid_argument, before anything is written, for arrays that are not the mesh's.
void fillMeshArrays(const SphereSettings& settings, const formats::WriterOptions& options,
                    const ArraysToFill& arrays, const FillPlan& plan, const FillTurns& turns);

}  // namespace orbiform

#include "formats/world_writer.h"

#include <array>
#include <vector>

#include "maths/whole_count.h"
#include "worldfile/world_file_writer.h"

namespace orbiform::formats {
namespace {

// Hands on each face of the world file: clockwise, triangles and quadrilaterals whole, a
// larger polygon as a fan of triangles around its first corner.
template <typename F>
void worldFaces(std::span<const std::uint64_t> counterClockwise, F&& f) {
  std::array<Index, 4> corners{};
  const std::size_t size = counterClockwise.size();
  auto reversed = [&](std::size_t i) { return Index{counterClockwise[size - 1 - i]}; };
  if (size <= 4) {
    for (std::size_t i = 0; i < size; ++i) {
      corners[i] = reversed(i);
    }
    f(std::span<const Index>(corners.data(), size));
    return;
  }
  for (std::size_t i = 1; i + 1 < size; ++i) {
    corners = {reversed(0), reversed(i), reversed(i + 1), 0};
    f(std::span<const Index>(corners.data(), 3));
  }
}

}  // namespace

void writeWorldFileFrom(MeshInput& input, std::unique_ptr<ByteSink> out) {
  const MeshCounts counts = input.count();
  WorldFileWriter writer(std::move(out));
  writer.writeCountLine(WholeCount(Index{counts.vertices}));
  input.readVertices([&](const Vertex& vertex) { writer.writeVertexLine(vertex); });
  writer.writeCountLine(WholeCount(Index{counts.polygons}));
  input.readPolygons([&](std::span<const std::uint64_t> corners) {
    worldFaces(corners, [&](std::span<const Index> face) {
      if (face.size() < 3) {
        writer.writeShortPolygonLine(face);
        return;
      }
      // The layouts of the format's own files: a triangle from vertex 0 as its south cap.
      const PolygonKind kind = face.size() == 4 ? PolygonKind::band
                               : face[0] == 0   ? PolygonKind::southCap
                                                : PolygonKind::northCap;
      writer.writePolygonLine(kind, face);
    });
  });
  writer.close();
}

}  // namespace orbiform::formats

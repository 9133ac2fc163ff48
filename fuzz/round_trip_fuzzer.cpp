// A small mesh drawn from the bytes, written as a world file and carried through every format
// and back: OBJ and PLY (ASCII and binary) give the same world file byte for byte; STL the
// same triangles, corner for corner; glTF is written whole, its JSON parses and holds the
// mesh's bounds.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/convert.h"
#include "formats/format_table.h"
#include "formats/json_text.h"
#include "formats/mesh_reader.h"
#include "fuzz_bytes.h"
#include "maths/whole_count.h"
#include "worldfile/world_file_writer.h"

using namespace orbiform;
using namespace orbiform::formats;

namespace {

// Takes bytes from the front of the input, zeros once it is used up.
class Draw {
 public:
  Draw(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint32_t next(std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value = value << 8 | (m_at < m_size ? m_data[m_at++] : 0u);
    }
    return value;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::vector<Index>> polygons;  // clockwise, as the world file holds them
};

Mesh drawMesh(Draw& draw) {
  Mesh mesh;
  const std::size_t vertices = 1 + draw.next(1) % 32;
  for (std::size_t i = 0; i < vertices; ++i) {
    double xyz[3];
    for (double& value : xyz) {
      // Whole, halves, thousandths and tiny values, of either sign, all within a float.
      const auto raw = static_cast<std::int16_t>(draw.next(2));
      const int scale = static_cast<int>(draw.next(1) % 4);
      value = scale == 0 ? raw : scale == 1 ? raw / 2.0 : scale == 2 ? raw / 1000.0 : raw * 1e-30;
    }
    mesh.vertices.push_back({xyz[0], xyz[1], xyz[2]});
  }
  const std::size_t polygons = draw.next(1) % 24;
  for (std::size_t i = 0; i < polygons; ++i) {
    std::vector<Index> corners(1 + draw.next(1) % 4);
    for (Index& corner : corners) {
      corner = draw.next(1) % vertices;
    }
    mesh.polygons.push_back(corners);
  }
  return mesh;
}

std::string worldFileOf(const Mesh& mesh) {
  std::string bytes;
  WorldFileWriter writer(std::make_unique<fuzz::StringSink>(bytes));
  writer.writeCountLine(WholeCount(Index{mesh.vertices.size()}));
  for (const Vertex& vertex : mesh.vertices) {
    writer.writeVertexLine(vertex);
  }
  writer.writeCountLine(WholeCount(Index{mesh.polygons.size()}));
  for (const std::vector<Index>& corners : mesh.polygons) {
    if (corners.size() < 3) {
      writer.writeShortPolygonLine(corners);
      continue;
    }
    const PolygonKind kind = corners.size() == 4 ? PolygonKind::band
                             : corners[0] == 0   ? PolygonKind::southCap
                                                 : PolygonKind::northCap;
    writer.writePolygonLine(kind, corners);
  }
  writer.close();
  return bytes;
}

using Triangle = std::array<float, 9>;

// The triangles an STL of the mesh holds: each polygon of three corners or more as a fan,
// counter-clockwise seen from outside.
std::vector<Triangle> trianglesOf(const Mesh& mesh) {
  std::vector<Triangle> triangles;
  auto point = [&](Index corner, float* out) {
    const Vertex& v = mesh.vertices[static_cast<std::size_t>(corner)];
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
  };
  for (const std::vector<Index>& clockwise : mesh.polygons) {
    if (clockwise.size() < 3) {
      continue;
    }
    const std::vector<Index> corners(clockwise.rbegin(), clockwise.rend());
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      Triangle triangle;
      point(corners[0], &triangle[0]);
      point(corners[i], &triangle[3]);
      point(corners[i + 1], &triangle[6]);
      triangles.push_back(triangle);
    }
  }
  return triangles;
}

std::vector<Triangle> readStl(const std::string& stl) {
  fuzz::BytesSource source(stl, 3);
  const auto input = rowOf(Format::stl).openReader(source);
  std::vector<float> positions;
  input->readVertices([&](const Vertex& v) {
    positions.insert(positions.end(),
                     {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
  });
  std::vector<Triangle> triangles;
  input->readPolygons([&](std::span<const std::uint64_t> corners) {
    fuzz::require(corners.size() == 3);
    Triangle triangle;
    for (std::size_t i = 0; i < 3; ++i) {
      std::memcpy(&triangle[i * 3], &positions[static_cast<std::size_t>(corners[i]) * 3], 12);
    }
    triangles.push_back(triangle);
  });
  return triangles;
}

// The glTF's JSON chunk parses, and its position accessor's bounds are the mesh's, as
// 32-bit floats, Y up.
void requireGlbJson(const std::string& glb, const Mesh& mesh) {
  fuzz::require(glb.size() >= 20 && glb.compare(0, 4, "glTF") == 0);
  std::uint32_t length = 0;
  std::memcpy(&length, glb.data() + 8, 4);
  fuzz::require(length == glb.size());
  std::uint32_t jsonLength = 0;
  std::memcpy(&jsonLength, glb.data() + 12, 4);
  fuzz::require(20 + std::uint64_t{jsonLength} <= glb.size());
  // Throws, and so fails, where the JSON breaks the grammar.
  const JsonText json(std::string_view(glb).substr(20, jsonLength));
  const std::optional<std::uint64_t> accessors = json.member(json.root(), "accessors");
  if (mesh.vertices.empty()) {
    fuzz::require(!accessors);
    return;
  }
  fuzz::require(accessors.has_value());
  std::optional<std::uint64_t> positions;
  json.forEachItem(*accessors, [&](std::uint64_t index, std::uint64_t at) {
    if (index == 0) {
      positions = at;
    }
  });
  fuzz::require(positions.has_value());
  float low[3] = {INFINITY, INFINITY, INFINITY};
  float high[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (const Vertex& v : mesh.vertices) {
    const float point[3] = {static_cast<float>(v.x), static_cast<float>(v.z),
                            0.0f - static_cast<float>(v.y)};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], point[axis]);
      high[axis] = std::max(high[axis], point[axis]);
    }
  }
  for (const auto& named : {std::pair{"min", low}, std::pair{"max", high}}) {
    const float* bound = named.second;
    const std::optional<std::uint64_t> values = json.member(*positions, named.first);
    fuzz::require(values.has_value());
    std::size_t axes = 0;
    json.forEachItem(*values, [&](std::uint64_t axis, std::uint64_t at) {
      fuzz::require(axis < 3 && json.number(at) == static_cast<double>(bound[axis]));
      ++axes;
    });
    fuzz::require(axes == 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Draw draw(data, size);
  const Mesh mesh = drawMesh(draw);
  const std::string world = worldFileOf(mesh);
  ConvertOptions binary;
  binary.binary = true;
  ConvertOptions normals;
  normals.normals = true;
  const std::vector<Triangle> expected = trianglesOf(mesh);
  // Into a pipe, and into a file being made, where placeholders are written over.
  for (const bool rewritable : {false, true}) {
    const auto convert = [&](Format to, const ConvertOptions& options) {
      return fuzz::convertWorld(world, to, options, rewritable);
    };
    fuzz::require(fuzz::backToWorld(convert(Format::obj, {}), Format::obj) == world);
    fuzz::require(fuzz::backToWorld(convert(Format::ply, {}), Format::ply) == world);
    fuzz::require(fuzz::backToWorld(convert(Format::ply, binary), Format::ply) == world);
    const std::vector<Triangle> read = readStl(convert(Format::stl, {}));
    fuzz::require(read.size() == expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      fuzz::require(std::memcmp(read[i].data(), expected[i].data(), sizeof(Triangle)) == 0);
    }
    requireGlbJson(convert(Format::glb, {}), mesh);
    requireGlbJson(convert(Format::glb, normals), mesh);
  }
  return 0;
}

// Binary STL: every polygon as a fan of triangles, counter-clockwise seen from outside, each
// with its facet normal. The positions are held (12 bytes a vertex). Into a file being made
// the input is read once and the triangle count written last, over a placeholder; into a
// pipe or device it is read twice, the first time to count the triangles for the header.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "formats/convert.h"
#include "formats/output_buffer.h"
#include "formats/record_loop.h"

namespace orbiform::formats {
namespace {

// Must not begin with "solid", which would make readers take the file for text.
constexpr char stlHeader[80] = "binary STL converted from a world file";
constexpr std::uint64_t mostTriangles = 0xffffffffu;

[[noreturn]] void tooManyTriangles(std::uint64_t triangles) {
  throw ConvertError(std::to_string(triangles) +
                     " triangles are more than STL can count (2^32 - 1)");
}

// Writes the polygon's fan of triangles; how many.
std::uint64_t appendFan(OutputBuffer& buffer, const float* positions,
                        const std::vector<std::uint64_t>& corners) {
  const float* a = positions + corners[0] * 3;
  for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
    const float* b = positions + corners[i] * 3;
    const float* c = positions + corners[i + 1] * 3;
    const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    std::array<float, 12> facet{};
    for (int axis = 0; axis < 3; ++axis) {
      facet[static_cast<std::size_t>(axis)] =
          length > 0 && std::isfinite(length) ? static_cast<float>(n[axis] / length) : 0.0f;
    }
    std::memcpy(&facet[3], a, 12);
    std::memcpy(&facet[6], b, 12);
    std::memcpy(&facet[9], c, 12);
    char* at = buffer.reserve(50);
    std::memcpy(at, facet.data(), 48);
    at[48] = 0;
    at[49] = 0;
    buffer.commit(at + 50);
  }
  return corners.size() - 2;
}

}  // namespace

void writeStl(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  const bool once = out.canRewrite();
  const std::uint64_t passes = once ? 1 : 2;
  WorldMeshSummary summary;
  if (!once) {
    summary = summarizeWorldFile(input, Keep::positions, Normals::none, passReport(options, 1, 2),
                                 "what STL holds");
    if (summary.triangles > mostTriangles) {
      tooManyTriangles(summary.triangles);
    }
    input.rewind();
    // Turned in place: the positions are held once.
    for (std::size_t i = 0; i < summary.positions.size(); i += 3) {
      orient(&summary.positions[i], options.up);
    }
  }
  OutputBuffer buffer(out);
  buffer.append({stlHeader, sizeof stlHeader});
  buffer.appendRaw(static_cast<std::uint32_t>(summary.triangles));

  std::vector<float>& positions = summary.positions;
  WorldFileReader reader(input);
  if (!once) {
    reader.readVerticesOnly(0, 0);
  }
  std::vector<std::uint64_t> corners;
  std::uint64_t lines = once ? 0 : summary.vertices + summary.polygons + summary.shortPolygons + 2;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(passes, passes, line, lines);
    }
  };
  std::uint64_t triangles = 0;
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
        summary.vertices = record.count;
        if (once) {
          // Sized at once only when the file can hold that many vertex lines (7 bytes each
          // at least); otherwise grown with what is read, until the reader finds it short.
          const std::optional<std::uint64_t> size = input.knownSize();
          if (size && record.count <= *size / 7) {
            positions.reserve(static_cast<std::size_t>(record.count) * 3);
          }
        }
        break;
      case WorldFileRecord::Kind::vertex:
        if (once) {
          requireFloatRange(record, "what STL holds");
          float point[3] = {static_cast<float>(record.vertex.x),
                            static_cast<float>(record.vertex.y),
                            static_cast<float>(record.vertex.z)};
          orient(point, options.up);
          positions.insert(positions.end(), point, point + 3);
        }
        break;
      case WorldFileRecord::Kind::polygonCount:
        lines = summary.vertices + record.count + 2;
        break;
      case WorldFileRecord::Kind::polygon:
        if (once) {
          requireCornersInRange(record, summary.vertices);
        }
        if (record.corners.size() < 3) {
          if (once && summary.shortPolygons++ == 0) {
            summary.firstShortLine = record.line;
          }
          return;
        }
        reverseCorners(record.corners, corners);
        triangles += appendFan(buffer, positions.data(), corners);
        if (triangles > mostTriangles) {
          tooManyTriangles(triangles);
        }
        break;
      case WorldFileRecord::Kind::end:
        break;
    }
  });
  if (const std::string warning = shortPolygonWarning(summary, "STL");
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  if (once) {
    const auto count = static_cast<std::uint32_t>(triangles);
    char bytes[4];
    std::memcpy(bytes, &count, 4);
    buffer.rewrite(80, {bytes, 4});
  }
  buffer.flush();
}

}  // namespace orbiform::formats

// Binary STL: every polygon as a fan of triangles, counter-clockwise seen from outside, each
// with its facet normal. The positions are held (12 bytes a vertex); the polygons are read
// twice, once to count the triangles for the header.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "wld/formats/convert.h"
#include "wld/formats/output_buffer.h"
#include "wld/record_loop.h"

namespace orbiform::wld {
namespace {

// Must not begin with "solid", which would make readers take the file for text.
constexpr char stlHeader[80] = "binary STL converted from a world file";

}  // namespace

void writeStl(RereadableSource& input, ByteSink& out, const ConvertOptions& options) {
  WorldMeshSummary summary =
      summarizeWorldFile(input, Keep::positions, Normals::none, options.progress, "what STL holds");
  if (const std::string warning = shortPolygonWarning(summary, "STL");
      !warning.empty() && options.warn) {
    options.warn(warning);
  }
  if (summary.triangles > 0xffffffffu) {
    throw ConvertError(std::to_string(summary.triangles) +
                       " triangles are more than STL can count (2^32 - 1)");
  }
  input.rewind();
  OutputBuffer buffer(out);
  buffer.append({stlHeader, sizeof stlHeader});
  buffer.appendRaw(static_cast<std::uint32_t>(summary.triangles));

  // Turned in place: the positions are held once.
  for (std::size_t i = 0; i < summary.positions.size(); i += 3) {
    orient(&summary.positions[i], options.up);
  }
  const float* positions = summary.positions.data();
  WorldFileReader reader(input);
  reader.readVerticesOnly(0, 0);
  std::vector<std::uint64_t> corners;
  const std::uint64_t lines = summary.vertices + summary.polygons + 2;
  const auto tick = [&](std::uint64_t line) {
    if (options.progress) {
      options.progress(line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    if (record.kind != WorldFileRecord::Kind::polygon || record.corners.size() < 3) {
      return;
    }
    reverseCorners(record.corners, corners);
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
            length > 0 ? static_cast<float>(n[axis] / length) : 0.0f;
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
  });
  buffer.flush();
}

}  // namespace orbiform::wld

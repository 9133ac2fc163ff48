/*
 * Sums up a world file in one pass for the converters: counts, and on request float positions and
 * unit vertex normals. summarizeWorldFile switches on the kind of each record and relies on their
 * order: the vertex count may reserve the positions, the vertices fill them, the polygon count
 * sizes the normals, and the polygons add to those by index. At the end record the spread of the
 * radii decides whether these sums or the directions from the centre become the normals. The range
 * checks throw with line and column before a value is narrowed or used as an index.
 */
#include "formats/world_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "formats/mean_centre.h"
#include "formats/record_loop.h"

namespace orbiform::formats {
namespace {

// Relative to the mean radius: at a mean of 2, a vertex may lie up to 0.000002 nearer or farther.
// Rounding a coordinate to a float shifts it by about 6e-8 of its size, well inside this.
constexpr double radialTolerance = 1e-6;

// The components come by value, so n may be the very vector they were read from, as it is for the
// summed face normals.
void normalize(float* n, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length > 0 && std::isfinite(length)) {
    n[0] = static_cast<float>(x / length);
    n[1] = static_cast<float>(y / length);
    n[2] = static_cast<float>(z / length);
  } else {
    // A vertex no face uses, at the centre: any unit vector will do.
    n[0] = 0;
    n[1] = 0;
    n[2] = 1;
  }
}

}  // namespace

// Compares as doubles, before the caller narrows: converting a double beyond the float range to
// float is undefined behaviour.
void requireFloatRange(const WorldFileRecord& record, std::string_view holder) {
  const double values[3] = {record.vertex.x, record.vertex.y, record.vertex.z};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (std::fabs(values[axis]) > static_cast<double>(std::numeric_limits<float>::max())) {
      throw WorldFileSyntaxError(record.line, record.textColumns[axis],
                                 "expected a coordinate within the range of a 32-bit float (" +
                                     std::string(holder) + "), found '" +
                                     std::string(record.texts[axis]) + "'");
    }
  }
}

std::string shortPolygonWarning(const WorldMeshSummary& summary, std::string_view format) {
  if (summary.shortPolygons == 0) {
    return {};
  }
  return std::to_string(summary.shortPolygons) +
         (summary.shortPolygons == 1 ? " polygon" : " polygons") +
         " of fewer than three corners left out, as " + std::string(format) +
         " holds none (the first is on line " + std::to_string(summary.firstShortLine) + ")";
}

// Corners count from 0: with 8 vertices, 7 is the last valid one and 8 throws. The value with all
// 64 bits set is reported as beyond 2^64, not as a number.
void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices) {
  for (std::size_t i = 0; i < record.corners.size(); ++i) {
    if (record.corners[i] >= vertices) {
      const std::string corner = record.corners[i] == ~std::uint64_t{0}
                                     ? std::string("beyond 2^64")
                                     : std::to_string(record.corners[i]);
      throw WorldFileSyntaxError(
          record.line, record.cornerColumns[i],
          "corner " + corner + " names no vertex (the file has " + std::to_string(vertices) + ")");
    }
  }
}

WorldMeshSummary summarizeWorldFile(RereadableSource& source, Keep keep, Normals normals,
                                    const ProgressReport& progress, std::string_view holder) {
  WorldMeshSummary summary;
  WorldFileReader reader(source);
  const bool wantNormals = normals == Normals::wanted;
  // Normals are computed from the positions, so these are held during the pass even under
  // Keep::counts and emptied at the end. When neither is asked for, no coordinate is
  // range-checked.
  const bool holdPositions = keep == Keep::positions || wantNormals;
  if (!holdPositions) {
    reader.readVerticesOnly(0, 0);
  }
  MeanCentre vertexMean;
  // Stays 0, meaning not yet known, until the polygon count is read; tick captures it by reference
  // and so reports the later value.
  std::uint64_t lines = 0;
  const auto tick = [&](std::uint64_t line) {
    if (progress) {
      progress(line, lines);
    }
  };
  forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
    switch (record.kind) {
      case WorldFileRecord::Kind::vertexCount:
        summary.vertices = record.count;
        // Sized at once only when the file can hold that many vertex lines (7 bytes at least
        // each); otherwise it grows with what is read, and the reader finds the file short.
        if (holdPositions) {
          const std::optional<std::uint64_t> size = source.knownSize();
          // Dividing the size, rather than multiplying the count, cannot overflow on a huge count.
          // A file of 700 bytes allows a reservation for at most 100 vertices, 300 floats.
          if (size && record.count <= *size / 7) {
            summary.positions.reserve(static_cast<std::size_t>(record.count) * 3);
          }
        }
        break;
      case WorldFileRecord::Kind::vertex:
        if (holdPositions) {
          requireFloatRange(record, holder);
          const double v[3] = {record.vertex.x, record.vertex.y, record.vertex.z};
          // The mean takes the doubles as read, before they are rounded to floats.
          vertexMean.add(v[0], v[1], v[2]);
          for (int axis = 0; axis < 3; ++axis) {
            summary.positions.push_back(static_cast<float>(v[axis]));
          }
        }
        break;
      case WorldFileRecord::Kind::polygonCount:
        // The 2 are the count lines themselves: 8 vertices and 6 polygons make 16 lines.
        lines = summary.vertices + record.count + 2;
        if (wantNormals) {
          // The normals accumulate where they will stay: 24 bytes a vertex with the positions.
          summary.normals.assign(summary.positions.size(), 0.0f);
        }
        break;
      case WorldFileRecord::Kind::polygon: {
        // Must come before the normals below, which index the positions and normals by corner
        // unchecked.
        requireCornersInRange(record, summary.vertices);
        const auto corners = record.corners;
        if (corners.size() < 3) {
          // Tests the count before raising it, so the line is kept for the first short polygon
          // alone. Short ones add nothing to the polygon, triangle or corner figures.
          if (summary.shortPolygons++ == 0) {
            summary.firstShortLine = record.line;
          }
          break;
        }
        ++summary.polygons;
        // A fan around one corner: 5 corners give 3 triangles.
        summary.triangles += corners.size() - 2;
        summary.mostCorners = std::max<std::uint64_t>(summary.mostCorners, corners.size());
        if (wantNormals) {
          // Newell's normal of the counter-clockwise order: twice the area, pointing out.
          double n[3] = {0, 0, 0};
          // The modulo pairs the last corner with the first, closing the outline. For (0,0,0),
          // (1,0,0), (0,1,0) the z terms are 0, 1 and 0, so n is (0,0,1): its length is twice the
          // area of 0.5.
          for (std::size_t i = 0; i < corners.size(); ++i) {
            const float* a = &summary.positions[static_cast<std::size_t>(corners[i]) * 3];
            const float* b =
                &summary.positions[static_cast<std::size_t>(corners[(i + 1) % corners.size()]) * 3];
            n[0] += (double{a[1]} - b[1]) * (double{a[2]} + b[2]);
            n[1] += (double{a[2]} - b[2]) * (double{a[0]} + b[0]);
            n[2] += (double{a[0]} - b[0]) * (double{a[1]} + b[1]);
          }
          // The world file's order is clockwise: the sum above points in.
          for (const std::uint64_t corner : corners) {
            // n is not scaled to unit length first, so a face weighs in each corner's sum by its
            // area.
            for (int axis = 0; axis < 3; ++axis) {
              summary
                  .normals[static_cast<std::size_t>(corner) * 3 + static_cast<std::size_t>(axis)] -=
                  static_cast<float>(n[axis]);
            }
          }
        }
        break;
      }
      case WorldFileRecord::Kind::end:
        if (wantNormals) {
          // The centre wld check reports: the mean of the vertices.
          const Vertex middle = vertexMean.centre();
          const double centre[3] = {middle.x, middle.y, middle.z};
          const std::size_t count = static_cast<std::size_t>(summary.vertices);
          auto offset = [&](std::size_t i, int axis) {
            return double{summary.positions[i * 3 + static_cast<std::size_t>(axis)]} - centre[axis];
          };
          auto radius = [&](std::size_t i) {
            const double x = offset(i, 0), y = offset(i, 1), z = offset(i, 2);
            return std::sqrt(x * x + y * y + z * z);
          };
          double sum = 0;
          for (std::size_t i = 0; i < count; ++i) {
            sum += radius(i);
          }
          // No vertices give a mean of 0 rather than a division by zero, and a mean of 0 also
          // rules out the radial case below.
          const double mean = count > 0 ? sum / static_cast<double>(count) : 0;
          bool radial = mean > 0;
          // One vertex outside the tolerance settles it for the whole mesh: at a mean of 2, a
          // radius of 2.00001 is off by 0.00001, more than the 0.000002 allowed, and all the
          // normals then come from the faces.
          for (std::size_t i = 0; i < count && radial; ++i) {
            radial = std::abs(radius(i) - mean) <= radialTolerance * mean;
          }
          summary.normals.resize(count * 3);
          for (std::size_t i = 0; i < count; ++i) {
            float* n = &summary.normals[i * 3];
            if (radial) {
              // Overwrites the sum gathered from the faces.
              normalize(n, offset(i, 0), offset(i, 1), offset(i, 2));
            } else {
              normalize(n, n[0], n[1], n[2]);
            }
          }
          if (keep != Keep::positions) {
            summary.positions = {};
          }
        }
        return;
    }
  });
  return summary;
}

}  // namespace orbiform::formats

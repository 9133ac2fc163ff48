/*
 * Gathers what a mesh writer needs before and while it writes. A summary starts in emptySummary
 * and grows through takePoint and takePolygon; the require functions throw on a record or count
 * that the output could not hold. HeldVertices keeps positions and, if asked, normals: the
 * vertices go in first, then the polygons, which add to the sums of their corners, and finish
 * turns those sums into unit vectors.
 */
#include "formats/mesh_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/convert_error.h"

namespace orbiform::formats {
namespace {

constexpr double radialTolerance = 1e-6;

// The components come by value, so n may itself be their source, as it is when finish normalizes
// the sums in place.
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

void MeshSummary::takePoint(const std::array<float, 3>& point) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    low[axis] = std::min(low[axis], point[axis]);
    high[axis] = std::max(high[axis], point[axis]);
  }
}

void MeshSummary::takePolygon(std::size_t corners, std::uint64_t line) {
  ++polygons;
  mostCorners = std::max<std::uint64_t>(mostCorners, corners);
  // A short polygon still counts in polygons and mostCorners but adds no triangles; only the first
  // one's line is kept, for the warning.
  if (corners < 3) {
    if (shortPolygons++ == 0) {
      firstShortLine = line;
    }
    return;
  }
  // A fan from one corner: a triangle adds 1, a pentagon 3.
  triangles += corners - 2;
}

bool MeshSummary::sameMeshAs(const MeshSummary& first) const {
  return vertices == first.vertices && polygons == first.polygons &&
         shortPolygons == first.shortPolygons && triangles == first.triangles &&
         mostCorners == first.mostCorners;
}

MeshSummary emptySummary(std::uint64_t vertices) {
  MeshSummary summary;
  summary.vertices = vertices;
  // Inverted infinities let the first point set both bounds without a special case. With no point
  // taken, low stays above high.
  summary.low.fill(std::numeric_limits<float>::infinity());
  summary.high.fill(-std::numeric_limits<float>::infinity());
  return summary;
}

std::string shortPolygonWarning(const MeshSummary& summary, std::string_view format) {
  if (summary.shortPolygons == 0) {
    return {};
  }
  return std::to_string(summary.shortPolygons) +
         (summary.shortPolygons == 1 ? " polygon" : " polygons") +
         " of fewer than three corners left out, as " + std::string(format) +
         " holds none (the first is on line " + std::to_string(summary.firstShortLine) + ")";
}

void requireCornersInRange(const WorldFileRecord& record, std::uint64_t vertices) {
  for (std::size_t i = 0; i < record.corners.size(); ++i) {
    // Corners count from 0, so with 8 vertices 7 passes and 8 throws. The column at the same index
    // places the error on that corner.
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

void requireFloatRange(const WorldFileRecord& record, std::string_view holder) {
  const double values[3] = {record.vertex.x, record.vertex.y, record.vertex.z};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The float it rounds to must be finite; what rounds to 0 is only rounded.
    if (!std::isfinite(static_cast<float>(values[axis]))) {
      throw WorldFileSyntaxError(record.line, record.textColumns[axis],
                                 "expected a coordinate within the range of a 32-bit float (" +
                                     std::string(holder) + "), found '" +
                                     std::string(record.texts[axis]) + "'");
    }
  }
}

void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format) {
  // Indices start at 0, so exactly 2^32 vertices still fit: the last is 2^32 - 1.
  if (vertices > (std::uint64_t{1} << 32)) {
    throw ConvertError(std::to_string(vertices) + " vertices are more than " + std::string(format) +
                       " can name (2^32)");
  }
}

void HeldVertices::expect(std::uint64_t vertices, std::optional<std::uint64_t> size) {
  // Sized at once only when the file can hold that many vertex lines (7 bytes at least each);
  // otherwise it grows with what is read, and the reader finds the file short.
  if (size && vertices <= *size / 7) {
    m_positions.reserve(static_cast<std::size_t>(vertices) * 3);
  }
}

void HeldVertices::add(const Vertex& value, const std::array<float, 3>& point) {
  // The mean takes the doubles of value, not the floats of point. Without normals nothing uses it,
  // so the work is skipped.
  if (m_normals) {
    m_mean.add(value.x, value.y, value.z);
  }
  for (const float coordinate : point) {
    m_positions.push_back(coordinate);
  }
}

void HeldVertices::addPolygon(std::span<const std::uint64_t> corners) {
  if (!m_normals || corners.size() < 3) {
    return;
  }
  // The sums take their size from the positions held now, so every vertex must be added before the
  // first polygon; a later one would have no place here.
  if (m_normalSums.empty()) {
    // The normals accumulate where they will stay: 24 bytes a vertex with the positions.
    m_normalSums.assign(m_positions.size(), 0.0f);
  }
  // Newell's normal of the counter-clockwise order: twice the area, pointing out.
  double n[3] = {0, 0, 0};
  // Each edge from a to b adds its share, the last one closing back to the first corner. For the
  // clockwise triangle (0,0), (0,1), (1,0) in the xy plane n[2] is -1, and subtracting it below
  // gives +1. Its length grows with the area, which is what weights the faces.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const float* a = &m_positions[static_cast<std::size_t>(corners[i]) * 3];
    const float* b = &m_positions[static_cast<std::size_t>(corners[(i + 1) % corners.size()]) * 3];
    n[0] += (double{a[1]} - b[1]) * (double{a[2]} + b[2]);
    n[1] += (double{a[2]} - b[2]) * (double{a[0]} + b[0]);
    n[2] += (double{a[0]} - b[0]) * (double{a[1]} + b[1]);
  }
  // The world file's order is clockwise: the sum above points in.
  for (const std::uint64_t corner : corners) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      m_normalSums[static_cast<std::size_t>(corner) * 3 + axis] -= static_cast<float>(n[axis]);
    }
  }
}

// Must run before normal() is used, and only an object made with normals has any to give.
void HeldVertices::finish() {
  if (!m_normals) {
    return;
  }
  // The centre wld check reports: the mean of the vertices.
  const Vertex middle = m_mean.centre();
  const double centre[3] = {middle.x, middle.y, middle.z};
  const std::size_t vertices = m_positions.size() / 3;
  const auto offset = [&](std::size_t i, std::size_t axis) {
    return double{m_positions[i * 3 + axis]} - centre[axis];
  };
  const auto radius = [&](std::size_t i) {
    const double x = offset(i, 0), y = offset(i, 1), z = offset(i, 2);
    return std::sqrt(x * x + y * y + z * z);
  };
  double sum = 0;
  for (std::size_t i = 0; i < vertices; ++i) {
    sum += radius(i);
  }
  const double mean = vertices > 0 ? sum / static_cast<double>(vertices) : 0;
  // False with no vertices or with all of them at the centre, where no direction exists; the face
  // sums then decide.
  bool radial = mean > 0;
  for (std::size_t i = 0; i < vertices && radial; ++i) {
    // Relative to the size of the mesh: at a mean radius of 2, a vertex may be off by 2e-6. The
    // first one further off ends the loop.
    radial = std::abs(radius(i) - mean) <= radialTolerance * mean;
  }
  // Without a polygon of three corners the sums are still empty; this fills them with zeros, so
  // that the loop below has a place for each vertex.
  m_normalSums.resize(vertices * 3);
  for (std::size_t i = 0; i < vertices; ++i) {
    float* n = &m_normalSums[i * 3];
    if (radial) {
      // On a sphere the direction from the centre replaces whatever the faces summed up to.
      normalize(n, offset(i, 0), offset(i, 1), offset(i, 2));
    } else {
      normalize(n, n[0], n[1], n[2]);
    }
  }
}

}  // namespace orbiform::formats

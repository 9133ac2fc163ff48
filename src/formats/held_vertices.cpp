#include "formats/held_vertices.h"

#include <cmath>

#include "mesh/polygon_geometry.h"

namespace orbiform::formats {
namespace {

constexpr double radialTolerance = 1e-6;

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

void HeldVertices::expect(std::uint64_t vertices, std::optional<std::uint64_t> size) {
  // Sized at once only when the file can hold that many vertex lines (7 bytes at least each);
  // otherwise it grows with what is read, and the reader finds the file short.
  if (size && vertices <= *size / 7) {
    m_positions.reserve(static_cast<std::size_t>(vertices) * 3);
  }
}

void HeldVertices::add(const Vertex& value, const std::array<float, 3>& point) {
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
  if (m_normalSums.empty()) {
    // The normals accumulate where they will stay: 24 bytes a vertex with the positions.
    m_normalSums.assign(m_positions.size(), 0.0f);
  }
  // Twice the area; the world file's order is clockwise, so it points in.
  const Vertex inward =
      newellNormal(corners.size(), [&](std::size_t i) { return widened(position(corners[i])); });
  const double n[3] = {inward.x, inward.y, inward.z};
  for (const std::uint64_t corner : corners) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      m_normalSums[static_cast<std::size_t>(corner) * 3 + axis] -= static_cast<float>(n[axis]);
    }
  }
}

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
  bool radial = mean > 0;
  for (std::size_t i = 0; i < vertices && radial; ++i) {
    radial = std::abs(radius(i) - mean) <= radialTolerance * mean;
  }
  m_normalSums.resize(vertices * 3);
  for (std::size_t i = 0; i < vertices; ++i) {
    float* n = &m_normalSums[i * 3];
    if (radial) {
      normalize(n, offset(i, 0), offset(i, 1), offset(i, 2));
    } else {
      normalize(n, n[0], n[1], n[2]);
    }
  }
}

}  // namespace orbiform::formats

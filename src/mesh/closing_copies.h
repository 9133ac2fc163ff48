#pragma once

#include <array>
#include <cstdint>

#include "maths/trigonometry.h"
#include "maths/whole_count.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"
#include "mesh/unit_normals.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"

namespace orbiform {

// The closing faces' own vertices, for a file that holds one normal a vertex: each flat face
// (the disc under or over an open ring, the fan of an end meridian) has a copy of every vertex
// it uses, so that each copy carries the face's normal while the surface keeps its own. The
// copies are numbered after the surface's vertices, face by face in the order of the closing
// sections: a disc's ring points from the east, then its axis point; a fan's south axis point,
// its meridian's points from the south, then its north axis point. The axis points are only
// copies then.
class ClosingCopies {
 public:
  explicit ClosingCopies(const SphereSettings& settings)
      : m_layout(settings), m_geometry(settings), m_scale(settings.shape.scale) {
    Index base = 0;
    for (const LayoutSection section : closingSections) {
      Face& face = m_faces[faceOf(section)];
      face.present = m_layout.closes(section);
      face.base = base;
      face.size = !face.present ? 0
                  : section == LayoutSection::southDisc || section == LayoutSection::northDisc
                      ? m_layout.ringPoints() + 1
                      : m_layout.fanPolygons() + 2;
      base += face.size;
    }
    m_count = base;
  }

  // Copies in all; none where nothing is closed.
  Index count() const { return m_count; }

  // The vertex of the pass's numbering that copy `copy` stands for, and its face.
  struct Copy {
    Index original;
    LayoutSection section;
  };
  Copy copyOf(Index copy) const {
    for (const LayoutSection section : closingSections) {
      const Face& face = m_faces[faceOf(section)];
      if (copy < face.base + face.size) {
        const Index at = copy - face.base;
        return {originalAt(section, at), section};
      }
    }
    return {0, LayoutSection::westFan};
  }

  // The copy, counted from 0, that stands for `original` in a polygon of a closing section.
  Index copyFor(LayoutSection section, Index original) const {
    const Face& face = m_faces[faceOf(section)];
    switch (section) {
      case LayoutSection::southDisc:
        return face.base + (original == m_layout.southAxis() ? m_layout.ringPoints() : original);
      case LayoutSection::northDisc:
        return face.base + (original == m_layout.northAxis()
                                ? m_layout.ringPoints()
                                : original - m_layout.ringStart(m_layout.lines()));
      default:
        break;
    }
    if (original == m_layout.southAxis()) {
      return face.base;
    }
    if (original == m_layout.northAxis()) {
      return face.base + face.size - 1;
    }
    const Index first = m_layout.southPole() ? 1 : 0;
    return face.base + 1 + (m_layout.placeOf(original).ring - first);
  }

  // The face's outward unit normal: down and up for the discs; for a fan, across its end
  // meridian's plane, away from the sector; each as the scale turns it.
  Vertex normalOf(LayoutSection section) const {
    switch (section) {
      case LayoutSection::southDisc:
        return {0.0, 0.0, -1.0};
      case LayoutSection::northDisc:
        return {0.0, 0.0, 1.0};
      default:
        break;
    }
    const bool east = section == LayoutSection::eastFan;
    const double phi = m_geometry.angleOf(east ? 0.0 : static_cast<double>(m_layout.meridians()));
    // The meridians' angle grows westwards: the east end faces against it, the west with it.
    const double sign = east ? -1.0 : 1.0;
    return scaledNormal({sign * cosine(phi), -sign * sine(phi), 0.0}, m_scale);
  }

 private:
  static std::size_t faceOf(LayoutSection section) {
    return static_cast<std::size_t>(section) - static_cast<std::size_t>(LayoutSection::southDisc);
  }
  Index originalAt(LayoutSection section, Index at) const {
    const Index ringPoints = m_layout.ringPoints();
    switch (section) {
      case LayoutSection::southDisc:
        return at == ringPoints ? m_layout.southAxis() : m_layout.vertexOf(0, at);
      case LayoutSection::northDisc:
        return at == ringPoints ? m_layout.northAxis() : m_layout.vertexOf(m_layout.lines(), at);
      default:
        break;
    }
    const Face& face = m_faces[faceOf(section)];
    if (at == 0) {
      return m_layout.southAxis();
    }
    if (at + 1 == face.size) {
      return m_layout.northAxis();
    }
    const Index first = m_layout.southPole() ? 1 : 0;
    const Index meridian = section == LayoutSection::eastFan ? 0 : m_layout.meridians();
    return m_layout.vertexOf(first + at - 1, meridian);
  }

  struct Face {
    bool present = false;
    Index base = 0;
    Index size = 0;
  };
  ShapeLayout m_layout;
  ShapeGeometry m_geometry;
  std::array<double, 3> m_scale;
  std::array<Face, 4> m_faces{};
  Index m_count = 0;
};

}  // namespace orbiform

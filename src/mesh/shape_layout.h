#pragma once

#include <array>
#include <cstddef>

#include "maths/whole_count.h"
#include "mesh/polygon_kind.h"
#include "mesh/sphere_settings.h"

namespace orbiform {

// How a shape's vertices are numbered and its polygons laid out, by index arithmetic alone.
//
// Rings 0 ... L run from the zone's south end to its north end. A ring at a pole the zone
// reaches is one vertex, the pole; every other ring holds m points: m = n for the whole turn
// (meridian n + 1 is meridian 1 again) and n + 1 for a sector, whose two end meridians are
// open. The vertices are numbered ring by ring from the south, meridian by meridian from the
// east end, then the axis points that close the cuts: the south one, then the north one.
//
// The polygons: for each band of cells between rings k and k + 1, from the south, n cells
// (a cap's triangles where one of the rings is a pole, else quadrilaterals, or two triangles
// each); then, closing the cuts, the disc under an open south ring, the disc over an open north
// ring, and the two fans of the sector's east and west end meridians, from the south axis point
// over the meridian's points to the north axis point. Every polygon is clockwise seen from
// outside, and a closed shape uses every edge twice, in opposite directions.
//
//   n = 3, a sector, zone from the equator to the north pole, L = 2, closed:
//     north pole 8
//     ring 1:  4 5 6 7        south axis point 9
//     ring 0:  0 1 2 3
enum class LayoutSection { southCap, band, northCap, southDisc, northDisc, eastFan, westFan };
inline constexpr std::size_t layoutSectionCount = 7;
// The sections of the closing faces, in the order they are written.
inline constexpr std::array<LayoutSection, 4> closingSections{
    LayoutSection::southDisc, LayoutSection::northDisc, LayoutSection::eastFan,
    LayoutSection::westFan};

class ShapeLayout {
 public:
  explicit ShapeLayout(const SphereSettings& settings)
      : m_n(static_cast<Index>(settings.longitudeLines)),
        m_lines(static_cast<Index>(settings.latitudeLines)),
        m_wholeTurn(settings.shape.wholeTurn()),
        m_m(m_wholeTurn ? m_n : m_n + 1),
        m_south(settings.shape.reachesSouthPole()),
        m_north(settings.shape.reachesNorthPole()),
        m_triangles(settings.triangles),
        m_surface(!(m_lines == 1 && m_south && m_north)),
        m_closing(settings.shape.closed && m_surface &&
                  !(m_wholeTurn && settings.shape.wholeZone())) {}

  Index meridians() const { return m_n; }
  Index lines() const { return m_lines; }
  // Points on each ring that is not a pole.
  Index ringPoints() const { return m_m; }
  bool wholeTurn() const { return m_wholeTurn; }
  bool southPole() const { return m_south; }
  bool northPole() const { return m_north; }
  int poles() const { return (m_south ? 1 : 0) + (m_north ? 1 : 0); }
  bool triangles() const { return m_triangles; }
  // Whether the cuts are closed: asked for, and there are cuts and polygons to close.
  bool closing() const { return m_closing; }
  bool southAxisPoint() const { return m_closing && !m_south; }
  bool northAxisPoint() const { return m_closing && !m_north; }
  bool poleRing(Index ring) const { return (ring == 0 && m_south) || (ring == m_lines && m_north); }

  // Exact counts, whatever the settings: p + (L + 1 - p) m vertices on the surface, then the
  // axis points.
  WholeCount surfaceVertexCount(const SphereSettings& settings) const;
  WholeCount vertexCount(const SphereSettings& settings) const;
  // n L polygons on the surface (with triangles p n + 2 n (L - p)), none for a single band
  // between two poles; closing adds (2 - p) n disc triangles and for a sector 2 (L + 1 - p) fan
  // triangles.
  WholeCount polygonCount(const SphereSettings& settings) const;

  // The first vertex of ring k, and the vertex of meridian c (0 ... m - 1) on it; a pole is
  // meridian 0 of its ring.
  Index ringStart(Index ring) const {
    if (m_south) {
      return ring == 0 ? 0 : 1 + (ring - 1) * m_m;
    }
    return ring * m_m;
  }
  Index vertexOf(Index ring, Index meridian) const { return ringStart(ring) + meridian; }
  Index surfaceVertices() const { return ringStart(m_lines) + (m_north ? 1 : m_m); }
  Index southAxis() const { return m_south ? 0 : surfaceVertices(); }
  Index northAxis() const {
    return m_north ? ringStart(m_lines) : surfaceVertices() + (m_south ? 0 : 1);
  }
  // The ring and meridian of a surface vertex.
  struct Place {
    Index ring;
    Index meridian;
  };
  Place placeOf(Index vertex) const {
    if (m_south) {
      if (vertex == 0) {
        return {0, 0};
      }
      return {1 + (vertex - 1) / m_m, (vertex - 1) % m_m};
    }
    return {vertex / m_m, vertex % m_m};
  }

  // The cells of the band between rings k and k + 1: a cap where one of them is a pole.
  LayoutSection bandSection(Index ring) const {
    if (ring == 0 && m_south) {
      return LayoutSection::southCap;
    }
    if (ring + 1 == m_lines && m_north) {
      return LayoutSection::northCap;
    }
    return LayoutSection::band;
  }
  // Polygons of a band of cells, and of each closing section.
  Index bandPolygons(Index ring) const {
    return bandSection(ring) == LayoutSection::band && m_triangles ? 2 * m_n : m_n;
  }
  Index fanPolygons() const { return m_lines + 1 - static_cast<Index>(poles()); }

  // The meridian after c along a ring: the whole turn closes on itself.
  Index nextMeridian(Index meridian) const {
    return m_wholeTurn && meridian + 1 == m_n ? 0 : meridian + 1;
  }

  // The corners of polygon `step` of a section (for a band, of band `ring`); how many.
  std::size_t corners(LayoutSection section, Index ring, Index step,
                      std::array<Index, 4>& out) const;

  // Where polygon `number` stands: its section, its band's ring and its step in the section;
  // and the next polygon's place. Only for numbers below the polygon count.
  struct PolygonPlace {
    LayoutSection section;
    Index ring;
    Index step;
  };
  PolygonPlace polygonAt(Index number) const;
  Index sectionPolygons(const PolygonPlace& place) const {
    switch (place.section) {
      case LayoutSection::southCap:
      case LayoutSection::band:
      case LayoutSection::northCap:
        return bandPolygons(place.ring);
      case LayoutSection::southDisc:
      case LayoutSection::northDisc:
        return m_n;
      case LayoutSection::eastFan:
      case LayoutSection::westFan:
        return fanPolygons();
    }
    return 0;
  }
  void advance(PolygonPlace& place) const {
    if (++place.step < sectionPolygons(place)) {
      return;
    }
    place.step = 0;
    const bool onSurface = place.section == LayoutSection::southCap ||
                           place.section == LayoutSection::band ||
                           place.section == LayoutSection::northCap;
    if (onSurface && place.ring + 1 < m_lines) {
      ++place.ring;
      place.section = bandSection(place.ring);
      return;
    }
    place = firstClosingAfter(place.section);
  }
  // Whether a section of the closing faces is there.
  bool closes(LayoutSection section) const {
    switch (section) {
      case LayoutSection::southDisc:
        return southAxisPoint();
      case LayoutSection::northDisc:
        return northAxisPoint();
      case LayoutSection::eastFan:
      case LayoutSection::westFan:
        return m_closing && !m_wholeTurn;
      default:
        return false;
    }
  }
  // The first section of the closing faces after `section` (any of the surface's: the first).
  PolygonPlace firstClosingAfter(LayoutSection section) const {
    const auto order = static_cast<int>(section);
    for (const LayoutSection next :
         {LayoutSection::southDisc, LayoutSection::northDisc, LayoutSection::eastFan}) {
      if (order < static_cast<int>(next) && closes(next)) {
        return {next, next == LayoutSection::northDisc ? m_lines : 0, 0};
      }
    }
    return {LayoutSection::westFan, 0, 0};
  }

  // The kind that lays out a polygon's line: a triangle from the south pole, a band's
  // quadrilateral, or any other triangle.
  static PolygonKind kindOf(std::size_t count, Index first) {
    if (count == 4) {
      return PolygonKind::band;
    }
    return first == 0 ? PolygonKind::southCap : PolygonKind::northCap;
  }

 private:
  Index m_n;
  Index m_lines;
  bool m_wholeTurn;
  Index m_m;
  bool m_south;
  bool m_north;
  bool m_triangles;
  bool m_surface;  // a polygon on the surface at all
  bool m_closing;
};

inline WholeCount ShapeLayout::surfaceVertexCount(const SphereSettings& settings) const {
  const WholeCount meridians = WholeCount::fromWholeFloat(settings.longitudeLines);
  const WholeCount points = m_wholeTurn ? meridians : meridians + WholeCount(1);
  const WholeCount rings = WholeCount::fromWholeFloat(settings.latitudeLines) + WholeCount(1) -
                           WholeCount(static_cast<Index>(poles()));
  return WholeCount(static_cast<Index>(poles())) + rings * points;
}

inline WholeCount ShapeLayout::vertexCount(const SphereSettings& settings) const {
  return surfaceVertexCount(settings) +
         WholeCount(static_cast<Index>((southAxisPoint() ? 1 : 0) + (northAxisPoint() ? 1 : 0)));
}

inline WholeCount ShapeLayout::polygonCount(const SphereSettings& settings) const {
  if (!m_surface) {
    return WholeCount(0);
  }
  const WholeCount n = WholeCount::fromWholeFloat(settings.longitudeLines);
  const WholeCount lines = WholeCount::fromWholeFloat(settings.latitudeLines);
  const WholeCount p(static_cast<Index>(poles()));
  WholeCount total = m_triangles ? p * n + WholeCount(2) * n * (lines - p) : n * lines;
  if (m_closing) {
    total = total + WholeCount(static_cast<Index>(2 - poles())) * n;
    if (!m_wholeTurn) {
      total = total + WholeCount(2) * (lines + WholeCount(1) - p);
    }
  }
  return total;
}

inline ShapeLayout::PolygonPlace ShapeLayout::polygonAt(Index number) const {
  Index left = number;
  if (m_surface) {
    Index ring = 0;
    if (m_south) {
      if (left < m_n) {
        return {LayoutSection::southCap, 0, left};
      }
      left -= m_n;
      ring = 1;
    }
    const Index bandRings = m_lines - static_cast<Index>(poles());
    const Index bandLines = m_triangles ? 2 * m_n : m_n;
    const IndexDivision inBands = divideIndex(left, bandLines);
    if (inBands.quotient < bandRings) {
      return {LayoutSection::band, ring + inBands.quotient, inBands.remainder};
    }
    left -= bandRings * bandLines;
    if (m_north) {
      if (left < m_n) {
        return {LayoutSection::northCap, m_lines - 1, left};
      }
      left -= m_n;
    }
  }
  // The closing sections, in order.
  PolygonPlace place = firstClosingAfter(LayoutSection::northCap);
  while (left >= sectionPolygons(place)) {
    left -= sectionPolygons(place);
    place = firstClosingAfter(place.section);
  }
  place.step = left;
  return place;
}

inline std::size_t ShapeLayout::corners(LayoutSection section, Index ring, Index step,
                                        std::array<Index, 4>& out) const {
  switch (section) {
    case LayoutSection::southCap:
      out = {0, vertexOf(1, nextMeridian(step)), vertexOf(1, step), 0};
      return 3;
    case LayoutSection::northCap:
      out = {vertexOf(ring, step), vertexOf(ring, nextMeridian(step)), ringStart(m_lines), 0};
      return 3;
    case LayoutSection::band: {
      const Index cell = m_triangles ? step / 2 : step;
      const Index lower = vertexOf(ring, cell);
      const Index lowerNext = vertexOf(ring, nextMeridian(cell));
      const Index upper = vertexOf(ring + 1, cell);
      const Index upperNext = vertexOf(ring + 1, nextMeridian(cell));
      if (!m_triangles) {
        out = {lower, lowerNext, upperNext, upper};
        return 4;
      }
      // Split along the diagonal from the lower next to the upper corner, wound as the band.
      out = step % 2 == 0 ? std::array<Index, 4>{lowerNext, upperNext, upper, 0}
                          : std::array<Index, 4>{lower, lowerNext, upper, 0};
      return 3;
    }
    case LayoutSection::southDisc:
      out = {southAxis(), vertexOf(0, nextMeridian(step)), vertexOf(0, step), 0};
      return 3;
    case LayoutSection::northDisc:
      out = {vertexOf(m_lines, step), vertexOf(m_lines, nextMeridian(step)), northAxis(), 0};
      return 3;
    case LayoutSection::eastFan:
    case LayoutSection::westFan: {
      // The meridian's points from the south, the north axis point after the last.
      const Index meridian = section == LayoutSection::eastFan ? 0 : m_n;
      const Index first = m_south ? 1 : 0;
      const Index point = vertexOf(first + step, meridian);
      const Index next =
          step + 1 == fanPolygons() ? northAxis() : vertexOf(first + step + 1, meridian);
      if (section == LayoutSection::eastFan) {
        out = {southAxis(), point, next, 0};
      } else {
        out = {southAxis(), next, point, 0};
      }
      return 3;
    }
  }
  return 0;
}

}  // namespace orbiform

/*
 * Presents a sphere to the mesh writers: counts and bounds before the passes, then vertices,
 * normals, texture points and polygons under the file's own numbers. texturingOf and
 * closingNormalsOf first settle how texture points and closing normals are held, and everything
 * else follows that choice. SphereLookup answers for a vertex by its number, while MeshWriterLines
 * takes the generated lines in pass order and renumbers them for the writer. The two must agree on
 * one numbering: surface vertices first, then the axis points or, where closing faces need
 * vertices of their own, the closing copies.
 */
#include "run/sphere_mesh.h"

#include <algorithm>
#include <limits>

#include "mesh/counts.h"
#include "mesh/polygon_geometry.h"
#include "mesh/texture_grid.h"
#include "mesh/unit_normals.h"
#include "mesh/vertex_rings.h"
#include "worldfile/number_text.h"

namespace orbiform {
namespace {

// A zero as the world file's reader gives it back: without a sign.
double unsigned0(double value) {
  return value == 0.0 ? 0.0 : value;
}

}  // namespace

// The sign is dropped from a double zero only. A tiny negative value, such as -1e-60, still
// becomes -0 in the cast, which positionBoundsOf has to allow for.
std::array<float, 3> floatsOf(const Vertex& vertex) {
  return {static_cast<float>(unsigned0(vertex.x)), static_cast<float>(unsigned0(vertex.y)),
          static_cast<float>(unsigned0(vertex.z))};
}

Texturing texturingOf(const formats::WriterOptions& options, const formats::WriterNeeds& needs) {
  if (!options.uv) {
    return Texturing::none;
  }
  return needs.texturesApart ? Texturing::apart : Texturing::asVertices;
}

// Closing faces meet the surface at an edge where one normal per vertex cannot serve both. Without
// normals, or without closing faces, the vertices stay shared; otherwise the writer's needs decide
// between a separate list of normals and copied vertices.
ClosingNormals closingNormalsOf(const SphereSettings& settings,
                                const formats::WriterOptions& options,
                                const formats::WriterNeeds& needs) {
  if (!options.normals || !ShapeLayout(settings).closing()) {
    return ClosingNormals::shared;
  }
  return needs.normalsApart ? ClosingNormals::apart : ClosingNormals::copies;
}

namespace {

// The closing sections a shape has, in order: a flat normal each where they are held apart.
std::uint64_t closingFaceOf(const ShapeLayout& layout, LayoutSection section) {
  std::uint64_t face = 0;
  for (const LayoutSection before : closingSections) {
    if (before == section) {
      return face;
    }
    face += layout.closes(before) ? 1u : 0u;
  }
  return face;
}

}  // namespace

SphereLookup::SphereLookup(const SphereSettings& settings, Texturing texturing,
                           ClosingNormals closing)
    : m_settings(settings),
      m_texturing(texturing),
      m_layout(settings),
      m_geometry(settings),
      m_grid(settings),
      m_angles(settings),
      m_surface(static_cast<std::uint64_t>(m_layout.surfaceVertices())),
      m_passLines(vertexLineCount(settings)) {
  // The copies are needed in both unshared modes: where normals are held apart, they still supply
  // the flat normal of each section.
  if (closing != ClosingNormals::shared) {
    m_copies.emplace(settings);
  }
  m_normalsApart = closing == ClosingNormals::apart;
}

std::uint64_t SphereLookup::normalsBeyondVertices() const {
  if (!m_normalsApart) {
    return 0;
  }
  // The faces before westFan plus westFan itself. This is the full count only as long as westFan
  // stays last in closingSections.
  return closingFaceOf(m_layout, LayoutSection::westFan) +
         (m_layout.closes(LayoutSection::westFan) ? 1 : 0);
}

// Leads a file vertex back to the ring and meridian it is computed from. The numbering is undone
// in steps: a texture point to its pass vertex, a closing copy to its original, and only then is
// the result split into axis point or surface vertex.
SphereLookup::Place SphereLookup::placeOf(std::uint64_t vertex) const {
  if (m_texturing == Texturing::asVertices) {
    vertex = static_cast<std::uint64_t>(m_grid.positionOf(vertex));
  }
  if (m_copies && !m_normalsApart && vertex >= m_surface) {
    vertex = static_cast<std::uint64_t>(m_copies->copyOf(vertex - m_surface).original);
  }
  if (vertex >= m_surface) {
    // Axis points follow the surface, south before north. The first one is therefore the south
    // point only if the shape has one; otherwise it is the north point, on the last ring.
    const bool south = vertex == m_surface && m_layout.southAxisPoint();
    return {south ? 0.0 : static_cast<double>(m_settings.latitudeLines), 0, true};
  }
  // A pole is meridian 0 of its ring.
  const ShapeLayout::Place place = m_layout.placeOf(vertex);
  return {static_cast<double>(place.ring), static_cast<std::uint64_t>(place.meridian), false};
}

// Keeps the last two rings computed, enough for the two rings a band lies between. A miss
// overwrites the slot that was filled longer ago. This changes members inside a const method, so
// one lookup must not be used by two threads at once.
RingShape SphereLookup::shapeOf(double ring) const {
  for (const KeptShape& kept : m_kept) {
    if (kept.ring == ring) {
      return kept.shape;
    }
  }
  KeptShape& kept = m_kept[m_nextKept];
  m_nextKept = 1 - m_nextKept;
  kept = {ring, m_geometry.ring(ring)};
  return kept.shape;
}

std::array<float, 3> SphereLookup::position(std::uint64_t vertex) const {
  if (m_positions.empty()) {
    m_positions.resize(keptPositions);
  }
  // Each vertex has one slot, picked by the low bits of its number, so keptPositions must be a
  // power of two. Vertices that far apart push each other out, and the stored number tells whether
  // the slot still holds the one asked for. An unused slot must hold a number that no vertex has.
  KeptPosition& kept = m_positions[static_cast<std::size_t>(vertex) & (keptPositions - 1)];
  if (kept.vertex != vertex) {
    kept = {vertex, floatsOf(valueOf(vertex))};
  }
  return kept.position;
}

// For callers that walk the vertices upwards once. It steps ring and meridian along instead of
// working them out from the number on every call; textured numbering and axis points do not follow
// that step, so they take the general path.
std::array<float, 3> SphereLookup::positionOnce(std::uint64_t vertex) const {
  if (m_texturing != Texturing::none || vertex >= m_surface) {
    return floatsOf(valueOf(vertex));
  }
  // A call out of sequence finds its place afresh, and the stepping resumes from there.
  if (vertex != m_once.next) {
    const ShapeLayout::Place place = m_layout.placeOf(vertex);
    m_once.ring = static_cast<std::uint64_t>(place.ring);
    m_once.meridian = static_cast<std::uint64_t>(place.meridian);
  }
  const std::array<float, 3> position =
      floatsOf(ringValueOf(static_cast<double>(m_once.ring), m_once.meridian));
  // The next vertex: the next meridian, or the first of the next ring; a pole ring has one.
  if (m_layout.poleRing(static_cast<Index>(m_once.ring)) ||
      ++m_once.meridian == static_cast<std::uint64_t>(m_layout.ringPoints())) {
    // With 8 points to a ring, meridian 7 of ring 2 is followed by meridian 0 of ring 3.
    m_once.meridian = 0;
    ++m_once.ring;
  }
  m_once.next = vertex + 1;
  return position;
}

Vertex SphereLookup::valueOf(std::uint64_t vertex) const {
  const Place place = placeOf(vertex);
  // An axis point lies at the height of its end ring, so that ring's shape is all it needs.
  if (place.axis) {
    return axisPoint(shapeOf(place.ring), m_geometry.wholeNumbers, m_geometry.placement);
  }
  double sinePhi;
  double cosinePhi;
  m_angles.of(place.meridian, sinePhi, cosinePhi);
  return ringPoint(shapeOf(place.ring), sinePhi, cosinePhi, m_geometry.wholeNumbers,
                   m_geometry.placement);
}

Vertex SphereLookup::ringValueOf(double ring, std::uint64_t meridian) const {
  double sinePhi;
  double cosinePhi;
  m_angles.of(meridian, sinePhi, cosinePhi);
  return ringPoint(shapeOf(ring), sinePhi, cosinePhi, m_geometry.wholeNumbers,
                   m_geometry.placement);
}

// Fills `out` with the ring's vertices from meridian 0 on, working out the ring's shape once. The
// values must equal those of ringValueOf for the same places, or a file would depend on which of
// the two made its lines.
void SphereLookup::ringValuesOf(double ring, std::span<Vertex> out) const {
  if (out.empty()) {
    return;
  }
  const RingShape shape = shapeOf(ring);
  const bool whole = m_geometry.wholeNumbers;
  const Placement& placement = m_geometry.placement;
  double sinePhi;
  double cosinePhi;
  m_angles.of(0, sinePhi, cosinePhi);
  out[0] = ringPoint(shape, sinePhi, cosinePhi, whole, placement);
  // The ring's z is its first point's; x and y as ringPoint makes them.
  const double z = out[0].z;
  // x and y are placed first and cut to whole numbers afterwards; the other order would give
  // different coordinates wherever the placement is not whole.
  for (std::size_t meridian = 1; meridian < out.size(); ++meridian) {
    m_angles.of(meridian, sinePhi, cosinePhi);
    const Vertex placed =
        placement.apply({sinePhi * shape.radius, cosinePhi * shape.radius, shape.height});
    out[meridian] = {whole ? wholePart(placed.x) : placed.x, whole ? wholePart(placed.y) : placed.y,
                     z};
  }
}

// Takes numbers past the pass's vertices too where closing normals are held apart;
// MeshWriterLines::writePolygonLine gives those numbers out.
std::array<float, 3> SphereLookup::normal(std::uint64_t vertex) const {
  if (m_normalsApart && vertex >= m_passLines) {
    // The closing faces' own, in the order of their sections.
    std::uint64_t face = vertex - m_passLines;
    for (const LayoutSection section : closingSections) {
      // `face` counts down only at sections the shape has: number m_passLines + 1 passes over the
      // first of them and stops at the second.
      if (m_layout.closes(section) && face-- == 0) {
        const Vertex flat = m_copies->normalOf(section);
        return {static_cast<float>(flat.x), static_cast<float>(flat.y), static_cast<float>(flat.z)};
      }
    }
  }
  // A copy has the position of its original but the flat normal of the section it was made for.
  if (m_copies && !m_normalsApart && vertex >= m_surface) {
    const Vertex flat = m_copies->normalOf(m_copies->copyOf(vertex - m_surface).section);
    return {static_cast<float>(flat.x), static_cast<float>(flat.y), static_cast<float>(flat.z)};
  }
  const Place place = placeOf(vertex);
  if (place.axis) {
    // Flat along the axis, out of the disc it closes.
    const bool south = place.ring == 0.0;
    return {0.0f, 0.0f, south ? -1.0f : 1.0f};
  }
  double sinePhi;
  double cosinePhi;
  m_angles.of(place.meridian, sinePhi, cosinePhi);
  // The ring number is shifted to count from the middle: with halfBands 4, ring 1 goes in as -3.
  // The shape's scale is applied to the normal afterwards, since unequal factors tilt it away from
  // the unit sphere's.
  const Vertex normal =
      scaledNormal(unitNormal(-m_geometry.halfBands + place.ring, m_geometry.halfBands, sinePhi,
                              cosinePhi, m_geometry.zone),
                   m_settings.shape.scale);
  return {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
}

// `point` is a number in the texture grid, not a pass vertex: a pole or a seam vertex has several
// points there.
std::array<float, 2> SphereLookup::texture(std::uint64_t point) const {
  const std::array<double, 2> uv = m_grid.pointOf(point);
  return {static_cast<float>(uv[0]), static_cast<float>(uv[1])};
}

// The texts in the result are views into `texts`, so they hold only until the next call with the
// same `texts`. A writer must use them before then.
formats::MeshVertex meshVertexOf(const Vertex& vertex, std::uint64_t index,
                                 formats::WriterNeeds::VertexParts parts, CoordinateTexts& texts) {
  formats::MeshVertex out;
  out.index = index;
  out.value = {unsigned0(vertex.x), unsigned0(vertex.y), unsigned0(vertex.z)};
  out.point = floatsOf(vertex);
  if (parts == formats::WriterNeeds::VertexParts::texts) {
    // The list form without its sign position's blank and its trailing space.
    const auto textOf = [&texts](std::size_t axis, double value) {
      char* start = texts.room[axis].data();
      // The step back drops the trailing space: " 1.5 " gives "1.5", while "-1.5 " keeps its sign
      // and gives "-1.5".
      char* end = appendListNumber(start, value) - 1;
      if (*start == ' ') {
        ++start;
      }
      return std::string_view(start, static_cast<std::size_t>(end - start));
    };
    out.texts[0] = textOf(0, vertex.x);
    out.texts[1] = textOf(1, vertex.y);
    // All points of a ring share one z, so its text is made once and taken again until z changes.
    // The third room is not written in between, which keeps the view good.
    if (texts.zText.empty() || vertex.z != texts.keptZ) {
      texts.keptZ = vertex.z;
      texts.zText = textOf(2, vertex.z);
    }
    out.texts[2] = texts.zText;
  }
  return out;
}

// Finds the bounds from the rings and the meridians separately instead of from every vertex: 2000
// of each take about 4000 steps, not 4 million. Returns none where the sign of a zero bound could
// differ from what a walk over the vertices gives.
std::optional<PositionBounds> positionBoundsOf(const SphereSettings& settings) {
  const ShapeLayout layout(settings);
  const ShapeGeometry geometry(settings);
  const MeridianAngles angles(settings);
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // Each axis's extremes as doubles (before the float) and as floats, over the candidates.
  std::array<double, 3> lowest{infinity, infinity, infinity};
  std::array<double, 3> highest{-infinity, -infinity, -infinity};
  PositionBounds bounds{};
  bounds.low.fill(std::numeric_limits<float>::infinity());
  bounds.high.fill(-std::numeric_limits<float>::infinity());
  const auto takeCoordinate = [&](std::size_t axis, double coordinate) {
    const double value = unsigned0(coordinate);
    const auto point = static_cast<float>(value);
    lowest[axis] = std::min(lowest[axis], value);
    highest[axis] = std::max(highest[axis], value);
    bounds.low[axis] = std::min(bounds.low[axis], point);
    bounds.high[axis] = std::max(bounds.high[axis], point);
  };
  const auto take = [&](const Vertex& vertex) {
    takeCoordinate(0, vertex.x);
    takeCoordinate(1, vertex.y);
    takeCoordinate(2, vertex.z);
  };
  const auto lines = static_cast<std::uint64_t>(settings.latitudeLines);
  double sine0;
  double cosine0;
  angles.of(0, sine0, cosine0);
  // Every ring's height; the poles' points; the other rings' widest and narrowest radius.
  double widest = -infinity;
  double narrowest = infinity;
  for (std::uint64_t ring = 0; ring <= lines; ++ring) {
    const RingShape shape = geometry.ring(static_cast<double>(ring));
    const Vertex first =
        ringPoint(shape, sine0, cosine0, geometry.wholeNumbers, geometry.placement);
    // A pole ring is a single point and goes in whole. Its radius must stay out of the widest and
    // narrowest, which are combined with every meridian below.
    if (layout.poleRing(static_cast<Index>(ring))) {
      take(first);
      continue;
    }
    takeCoordinate(2, first.z);
    widest = std::max(widest, shape.radius);
    narrowest = std::min(narrowest, shape.radius);
  }
  if (layout.southAxisPoint()) {
    take(axisPoint(geometry.ring(0.0), geometry.wholeNumbers, geometry.placement));
  }
  if (layout.northAxisPoint()) {
    take(axisPoint(geometry.ring(static_cast<double>(lines)), geometry.wholeNumbers,
                   geometry.placement));
  }
  // With pole rings alone, widest is still minus infinity and narrowest plus infinity, and there
  // is nothing to combine.
  if (widest >= narrowest) {
    // Every meridian of those rings: x = sine x radius, y = cosine x radius, each radius
    // above 0, so a positive factor reaches its largest product on the widest ring.
    std::array<double, 2> most{-infinity, -infinity};
    std::array<double, 2> least{infinity, infinity};
    const auto ringPoints = static_cast<std::uint64_t>(layout.ringPoints());
    for (std::uint64_t meridian = 0; meridian < ringPoints; ++meridian) {
      std::array<double, 2> factor{};
      angles.of(meridian, factor[0], factor[1]);
      for (std::size_t axis = 0; axis < 2; ++axis) {
        most[axis] = std::max(most[axis], factor[axis]);
        least[axis] = std::min(least[axis], factor[axis]);
      }
    }
    // Runs one factor through ringPoint as both sine and cosine, then reads the axis wanted. The
    // bound thus gets the same placement and rounding as the vertices themselves.
    const auto coordinate = [&](std::size_t axis, double factor, double radius) {
      const Vertex point =
          ringPoint({radius, 0.0}, factor, factor, geometry.wholeNumbers, geometry.placement);
      return axis == 0 ? point.x : point.y;
    };
    for (std::size_t axis = 0; axis < 2; ++axis) {
      // In a narrow sector every factor can be negative, and then the largest coordinate lies on
      // the narrowest ring: with -0.5 and radii 2 and 10 it is -1, not -5. The smallest coordinate
      // mirrors this for factors above 0.
      takeCoordinate(axis, coordinate(axis, most[axis], most[axis] >= 0.0 ? widest : narrowest));
      takeCoordinate(axis, coordinate(axis, least[axis], least[axis] <= 0.0 ? widest : narrowest));
    }
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const bool zeroBound = bounds.low[axis] == 0.0f || bounds.high[axis] == 0.0f;
    // A negative double too small for a float becomes -0, and whether -0 or 0 survives std::min
    // and std::max depends on the order of the points. The caller then has to walk the vertices in
    // their real order.
    if (zeroBound && lowest[axis] < 0.0) {
      return std::nullopt;
    }
  }
  return bounds;
}

// Counts what the file will hold and, if asked, its bounds. `eachVertex` is called only when the
// vertices are walked, so it stays silent where the arithmetic bounds serve.
formats::MeshSummary sphereSummary(const SphereSettings& settings, bool bounds, Texturing texturing,
                                   const std::function<void()>& eachVertex,
                                   ClosingNormals closing) {
  formats::MeshSummary summary = formats::emptySummary(vertexLineCount(settings));
  const ShapeLayout layout(settings);
  const auto textured = static_cast<std::uint64_t>(TextureGrid(settings).count(settings).toIndex());
  summary.whole = true;
  const std::optional<PositionBounds> arithmetic =
      bounds ? positionBoundsOf(settings) : std::nullopt;
  if (arithmetic) {
    summary.low = arithmetic->low;
    summary.high = arithmetic->high;
  } else if (bounds) {
    struct Bounds {
      formats::MeshSummary& summary;
      const std::function<void()>& eachVertex;
      bool takeVertexLine(const Vertex& vertex) {
        summary.takePoint(floatsOf(vertex));
        if (eachVertex) {
          eachVertex();
        }
        return true;
      }
    } taker{summary, eachVertex};
    const MeridianAngles angles(settings);
    // summary.vertices still holds the pass's own line count here. The textured and copied counts
    // below replace it, so they have to come after this walk.
    generateVertexLines(settings, angles, 0, summary.vertices, taker);
  }
  if (texturing == Texturing::asVertices) {
    summary.vertices = textured;
  } else if (texturing == Texturing::apart) {
    summary.texturePoints = textured;
  }
  // The axis points drop out of this count, as only their copies are written.
  if (closing == ClosingNormals::copies) {
    summary.vertices =
        static_cast<std::uint64_t>(layout.surfaceVertices() + ClosingCopies(settings).count());
  }
  // Every polygon is a triangle but the bands' quadrilaterals, each two triangles.
  const std::uint64_t polygons = polygonLineCount(settings);
  // Bands that touch a pole are made of triangles, the others of quadrilaterals. A whole sphere of
  // 4 bands and 8 meridians has (4 - 2) x 8 = 16 quadrilaterals among 32 polygons, which makes 48
  // triangles.
  const std::uint64_t quadrilaterals =
      polygons == 0 || settings.triangles
          ? 0
          : static_cast<std::uint64_t>((layout.lines() - static_cast<Index>(layout.poles())) *
                                       layout.meridians());
  summary.polygons = polygons;
  summary.triangles = polygons + quadrilaterals;
  summary.mostCorners = polygons == 0 ? 0 : (quadrilaterals > 0 ? 4 : 3);
  return summary;
}

MeshWriterLines::MeshWriterLines(formats::MeshWriter& writer, const SphereSettings& settings,
                                 Texturing texturing, ClosingNormals closing)
    : m_writer(writer),
      m_parts(writer.needs().vertexParts),
      m_takesVertices(writer.needs().takesVertices),
      m_settings(settings),
      m_layout(settings),
      m_grid(settings),
      m_texturing(texturing),
      m_surface(static_cast<std::uint64_t>(m_layout.surfaceVertices())) {
  if (closing != ClosingNormals::shared) {
    m_copies.emplace(settings);
    m_normalsApart = closing == ClosingNormals::apart;
    m_passLines = vertexLineCount(settings);
    // The same shape left open has just the surface's polygons. Their count is the number at which
    // the closing faces begin.
    SphereSettings open = settings;
    open.shape.closed = false;
    m_surfacePolygons = polygonLineCount(open);
  }
}

// Computes each original again as a range of one vertex, so the pass need not keep any. The copies
// must go out in the order of ClosingCopies, because writePolygonLine works out their numbers from
// it.
void MeshWriterLines::writeClosingCopies() {
  struct One {
    Vertex vertex{};
    bool takeVertexLine(const Vertex& taken) {
      vertex = taken;
      // One vertex is all that is wanted, so the generator is told to stop.
      return false;
    }
  } one;
  const MeridianAngles angles(m_settings);
  for (Index copy = 0; copy < m_copies->count(); ++copy) {
    const auto original = static_cast<std::uint64_t>(m_copies->copyOf(copy).original);
    generateVertexLines(m_settings, angles, original, original + 1, one);
    m_writer.vertex(meshVertexOf(one.vertex, m_vertices++, m_parts, m_texts));
  }
}

void MeshWriterLines::writeVertexLine(const Vertex& vertex) {
  if (m_copies && !m_normalsApart) {
    // The axis points are the closing faces' alone: only their copies are written.
    const std::uint64_t passVertex = m_passVertices++;
    if (passVertex < m_surface) {
      m_writer.vertex(meshVertexOf(vertex, m_vertices++, m_parts, m_texts));
    }
    // Checked after the write above, so the last surface vertex still comes before the copies when
    // the shape has no axis points.
    if (passVertex + 1 == m_passLines) {
      writeClosingCopies();
    }
    return;
  }
  if (m_texturing != Texturing::asVertices) {
    // Nothing to make of a vertex for a writer that takes none (STL).
    if (m_takesVertices) {
      m_writer.vertex(meshVertexOf(vertex, m_vertices, m_parts, m_texts));
    }
    ++m_vertices;
    return;
  }
  // A pole once for each cell of its cap; on the whole turn, the last meridian of a ring
  // again, at u = 1.
  const std::uint64_t passVertex = m_passVertices++;
  // The first pass vertex is the south pole and the last surface vertex the north pole, where the
  // shape has them.
  const bool pole = (passVertex == 0 && m_layout.southPole()) ||
                    (passVertex + 1 == m_surface && m_layout.northPole());
  const std::uint64_t south = m_layout.southPole() ? 1 : 0;
  const auto ringPoints = static_cast<std::uint64_t>(m_layout.ringPoints());
  // With a south pole and 8 points to a ring, vertices 1 to 8 form the first ring, and for vertex
  // 8 the remainder (8 + 1 - 1) % 8 is 0. The pole, vertex 0, would give 0 as well, hence the test
  // for it.
  const bool lastMeridian =
      !pole && m_layout.wholeTurn() && (passVertex + 1 - south) % ringPoints == 0;
  const std::uint64_t copies =
      pole ? static_cast<std::uint64_t>(m_layout.meridians()) : (lastMeridian ? 2 : 1);
  // The point's texts are made once; each copy differs only in its number.
  formats::MeshVertex copied = meshVertexOf(vertex, m_vertices, m_parts, m_texts);
  for (std::uint64_t copy = 0; copy < copies; ++copy) {
    copied.index = m_vertices++;
    m_writer.vertex(copied);
  }
}

// The file's number for the first vertex written from a pass vertex, matching what writeVertexLine
// would have reached by counting.
std::uint64_t MeshWriterLines::fileVertexOf(std::uint64_t passVertex) const {
  if (m_copies && !m_normalsApart) {
    // The axis points are written as copies alone, after the last line.
    return std::min(passVertex, m_surface);
  }
  if (m_texturing != Texturing::asVertices) {
    return passVertex;
  }
  return static_cast<std::uint64_t>(m_grid.firstAt(passVertex));
}

// Sets the counters as if all earlier vertices had been written, so that lines can begin in the
// middle of the pass. The kept z text is dropped and made anew for the first vertex.
void MeshWriterLines::startVertexLinesAt(std::uint64_t passVertex) {
  m_vertices = fileVertexOf(passVertex);
  m_passVertices = passVertex;
  m_texts.zText = {};
}

// Takes a run of polygons from the corners of the first, each later one having every corner one
// higher. A polygon whose corners wrap back to the start of a ring therefore cannot belong to the
// same run as those before it.
void MeshWriterLines::writeBandPolygonLines(std::span<const Index, 4> first, Index count) {
  if (m_copies || m_texturing != Texturing::none) {
    // Each polygon's texture corners or closing copies are its own.
    std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
    for (Index polygon = 0; polygon < count; ++polygon) {
      // Going through writePolygonLine also advances m_polygons, by which the texture corners and
      // the closing sections are found.
      writePolygonLine(PolygonKind::band, corners);
      for (Index& corner : corners) {
        ++corner;
      }
    }
    return;
  }
  // Counter-clockwise seen from outside, each next one still one more at every corner.
  const std::array<std::uint64_t, 4> turned{
      static_cast<std::uint64_t>(first[3]), static_cast<std::uint64_t>(first[2]),
      static_cast<std::uint64_t>(first[1]), static_cast<std::uint64_t>(first[0])};
  // From corners 1, 2, 10, 9 the writer gets 9, 10, 2, 1, and the next polygon is 10, 11, 3, 2.
  m_writer.bandPolygons(turned, static_cast<std::uint64_t>(count));
}

void MeshWriterLines::writePolygonLine(PolygonKind, std::span<const Index> corners) {
  // Counter-clockwise seen from outside: the world file's order reversed.
  const auto reversed = [](std::span<const Index> from, std::array<std::uint64_t, 4>& to) {
    return reversedCorners(from, to.data());
  };
  std::array<std::uint64_t, 4> turned{};
  if (m_copies) {
    // Polygons are known by their place in the pass, so they have to arrive in order and without
    // gaps.
    const std::uint64_t polygon = m_polygons++;
    if (polygon < m_surfacePolygons) {
      m_writer.polygon(reversed(corners, turned));
      return;
    }
    const LayoutSection section = m_layout.polygonAt(polygon).section;
    if (m_normalsApart) {
      // The face's own normal, beyond the vertices'.
      const std::uint64_t normal = m_passLines + closingFaceOf(m_layout, section);
      // One flat normal serves every corner, so this list needs no reversing; it is only cut to
      // the polygon's size.
      const std::array<std::uint64_t, 4> normals{normal, normal, normal, normal};
      m_writer.polygonWithNormals(reversed(corners, turned),
                                  std::span<const std::uint64_t>(normals.data(), corners.size()));
      return;
    }
    // A closing face's corners are its own copies.
    std::array<Index, 4> own{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
      // The copies start right after the surface vertices. The section is part of the key because
      // a vertex shared by two closing faces has a copy for each.
      own[i] = m_surface + m_copies->copyFor(section, corners[i]);
    }
    m_writer.polygon(reversed(std::span<const Index>(own.data(), corners.size()), turned));
    return;
  }
  if (m_texturing == Texturing::none) {
    m_writer.polygon(reversed(corners, turned));
    return;
  }
  std::array<Index, 4> textured{};
  // The grid gives the corners in the same order as the pass, so both lists are reversed alike and
  // stay paired corner by corner.
  const std::size_t size = m_grid.corners(m_polygons++, textured);
  std::array<std::uint64_t, 4> texturedTurned{};
  const std::span<const std::uint64_t> texture =
      reversed(std::span<const Index>(textured.data(), size), texturedTurned);
  if (m_texturing == Texturing::asVertices) {
    // Here the texture points are the file's vertices, so their numbers replace the pass's.
    m_writer.polygon(texture);
  } else {
    m_writer.texturedPolygon(reversed(corners, turned), texture);
  }
}

// Gives the face and vertex counts from arithmetic alone, as no bounds are asked for. A row
// without needsOf is counted as the plain pass, with neither texture points nor closing copies.
FileCounts fileCountsOf(const SphereSettings& settings, const formats::FormatRow& row,
                        const formats::WriterOptions& options) {
  const Texturing texturing =
      row.needsOf != nullptr ? texturingOf(options, row.needsOf(options)) : Texturing::none;
  const ClosingNormals closing = row.needsOf != nullptr
                                     ? closingNormalsOf(settings, options, row.needsOf(options))
                                     : ClosingNormals::shared;
  const formats::MeshSummary summary = sphereSummary(settings, false, texturing, {}, closing);
  FileCounts counts;
  counts.faces = row.facesAsTriangles ? summary.triangles : summary.polygons;
  // A format that repeats the corners for every face stores three to a triangle: 48 triangles make
  // 144 vertices.
  counts.vertices = row.cornersApart ? 3 * summary.triangles : summary.vertices;
  return counts;
}

}  // namespace orbiform

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "maths/whole_count.h"
#include "mesh/closing_copies.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_kind.h"
#include "mesh/shape_layout.h"
#include "mesh/sphere_settings.h"
#include "mesh/texture_grid.h"
#include "mesh/vertex.h"
#include "mesh/vertex_rings.h"
#include "worldfile/number_text.h"

namespace orbiform {

// How the texture grid (mesh/texture_grid.h) goes to a writer: not at all, as the vertices
// themselves (each textured vertex a vertex of the file), or apart from them.
enum class Texturing { none, asVertices, apart };

Texturing texturingOf(const formats::WriterOptions& options, const formats::WriterNeeds& needs);

// How the closing faces of a shape with normals get their flat normals: not at all (no normals,
// or nothing closed), on vertices of their own (ClosingCopies) where the file holds a normal a
// vertex, or as normals of their own beyond the vertices' where the writer holds them apart.
enum class ClosingNormals { shared, copies, apart };
ClosingNormals closingNormalsOf(const SphereSettings& settings,
                                const formats::WriterOptions& options,
                                const formats::WriterNeeds& needs);

// The sphere's vertices for a mesh writer that looks them up: each worked out anew from its
// number by the pass's own arithmetic, so nothing is held. Normals are the exact unit vectors
// of the pass's angles. With the texture grid as the vertices, a vertex's number is its
// textured vertex's.
class SphereLookup final : public formats::VertexLookup {
 public:
  SphereLookup(const SphereSettings& settings, Texturing texturing,
               ClosingNormals closing = ClosingNormals::shared);
  std::array<float, 3> position(std::uint64_t vertex) const override;
  std::array<float, 3> positionOnce(std::uint64_t vertex) const override;
  // The vertex's value as the world file holds it, 64-bit.
  Vertex valueOf(std::uint64_t vertex) const;
  // The value of meridian `meridian` of ring `ring` (0 ... latitudeLines; a pole is meridian 0
  // of its ring), as valueOf gives it for that vertex.
  Vertex ringValueOf(double ring, std::uint64_t meridian) const;
  // ringValueOf of meridians 0 ... out.size() - 1 of the ring, its shape worked out once.
  void ringValuesOf(double ring, std::span<Vertex> out) const;
  std::array<float, 3> normal(std::uint64_t vertex) const override;
  std::array<float, 2> texture(std::uint64_t point) const override;
  std::uint64_t normalsBeyondVertices() const override;

 private:
  struct Place {
    double ring;  // 0 ... latitudeLines
    std::uint64_t meridian;
    bool axis;  // the axis point at that ring's height
  };
  Place placeOf(std::uint64_t vertex) const;
  // The ring's shape; a polygon's corners lie on two rings, whose shapes are kept.
  RingShape shapeOf(double ring) const;

  SphereSettings m_settings;
  Texturing m_texturing;
  ShapeLayout m_layout;
  ShapeGeometry m_geometry;
  TextureGrid m_grid;
  MeridianAngles m_angles;
  std::uint64_t m_surface;
  std::optional<ClosingCopies> m_copies;
  bool m_normalsApart = false;
  std::uint64_t m_passLines;
  struct KeptShape {
    double ring = std::numeric_limits<double>::quiet_NaN();  // none yet
    RingShape shape{};
  };
  mutable std::array<KeptShape, 2> m_kept{};
  mutable std::size_t m_nextKept = 0;
  // The positions last worked out, by number: a polygon's corners lie on two rings, and each
  // is asked for by up to four polygons. Two rings of up to 16,384 points each are held, as
  // many as the meridians whose angles are kept (half a MiB, made at the first position asked
  // for); beyond that some are worked out again.
  struct KeptPosition {
    std::uint64_t vertex = ~std::uint64_t{0};
    std::array<float, 3> position{};
  };
  static constexpr std::size_t keptPositions = 2 * maxKeptMeridians;
  mutable std::vector<KeptPosition> m_positions;
  // Where the vertex after the one last asked for once stands, so that a run of them in order
  // takes no division.
  struct NextOnce {
    std::uint64_t next = ~std::uint64_t{0};
    std::uint64_t ring = 0;
    std::uint64_t meridian = 0;
  };
  mutable NextOnce m_once{};
};

// A value as a position of 32-bit floats holds it (a zero without its sign).
std::array<float, 3> floatsOf(const Vertex& vertex);

// The room of a vertex's three coordinate texts, each in the world file's list form: the one
// text buffer of every maker of the sphere's lines. z's text is kept from the vertex before: a
// ring's vertices share it, and equal values have the same text (0 and -0 included).
struct CoordinateTexts {
  std::array<std::array<char, maxListNumberLength>, 3> room{};
  double keptZ = 0;
  std::string_view zText;  // empty: none kept yet
};

// A vertex as the world file holds it: the same digits (made into `texts`, which the vertex's
// texts then point into), and the value they read back as (a zero without its sign).
formats::MeshVertex meshVertexOf(const Vertex& vertex, std::uint64_t index,
                                 formats::WriterNeeds::VertexParts parts, CoordinateTexts& texts);

// What a file of the sphere holds as its format counts it: the vertices as written (repeats
// included, three a face where the corners are apart) and the faces as written (the triangles,
// where the format holds triangles alone).
struct FileCounts {
  std::uint64_t vertices = 0;
  std::uint64_t faces = 0;
};
FileCounts fileCountsOf(const SphereSettings& settings, const formats::FormatRow& row,
                        const formats::WriterOptions& options);

// The bounds of the positions as 32-bit floats, as a pass over every vertex in order finds
// them (MeshSummary::takePoint), from the rings' radii and heights and the meridians' sines and
// cosines alone: every step from them to a float is monotonic and the scale is positive, so
// each bound is reached at the widest or narrowest ring and the largest or smallest sine or
// cosine, or at a pole or an axis point. None where a bound is a zero and a coordinate of that
// axis is negative: a zero's sign is then the first the pass meets, which only its order tells.
struct PositionBounds {
  std::array<float, 3> low;
  std::array<float, 3> high;
};
std::optional<PositionBounds> positionBoundsOf(const SphereSettings& settings);

// What the world file of these settings holds, as wld's first read of it finds it: the counts
// by arithmetic, the bounds (where the writer needs them) by positionBoundsOf, or where it has
// none from a pass of the vertices alone, which calls `eachVertex` (when given) after each
// vertex, so a caller may end it.
formats::MeshSummary sphereSummary(const SphereSettings& settings, bool bounds,
                                   Texturing texturing = Texturing::none,
                                   const std::function<void()>& eachVertex = {},
                                   ClosingNormals closing = ClosingNormals::shared);

// The passes' lines into a mesh writer: each vertex with the world file's digits, each
// polygon turned counter-clockwise seen from outside, as convert() hands them on.
class MeshWriterLines {
 public:
  MeshWriterLines(formats::MeshWriter& writer, const SphereSettings& settings, Texturing texturing,
                  ClosingNormals closing = ClosingNormals::shared);

  void writeCountLine(const WholeCount&) {}
  void writeVertexLine(const Vertex& vertex);
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners);
  // A band's `count` polygons, the first `first`, each next one more at every corner: the
  // lines writePolygonLine writes for each.
  void writeBandPolygonLines(std::span<const Index, 4> first, Index count);

  // For a stretch of a pass made on its own (mesh/line_ranges.h): the next lines are the
  // pass's vertex line `passVertex`, or its polygon `polygon`.
  void startVertexLinesAt(std::uint64_t passVertex);
  void startPolygonLinesAt(std::uint64_t polygon) { m_polygons = polygon; }
  // The file's vertex that the pass's vertex line (0 ... the line count) is written as first,
  // the closing faces' own vertices not counted.
  std::uint64_t fileVertexOf(std::uint64_t passVertex) const;
  // The file's vertices written so far, counted from the stretch's first.
  std::uint64_t nextFileVertex() const { return m_vertices; }

 private:
  // After the pass's last vertex, the closing faces' own vertices.
  void writeClosingCopies();

  formats::MeshWriter& m_writer;
  formats::WriterNeeds::VertexParts m_parts;
  bool m_takesVertices;
  SphereSettings m_settings;
  ShapeLayout m_layout;
  TextureGrid m_grid;
  Texturing m_texturing;
  std::uint64_t m_surface;
  std::optional<ClosingCopies> m_copies;
  bool m_normalsApart = false;
  std::uint64_t m_passLines = 0;        // the pass's vertex lines
  std::uint64_t m_surfacePolygons = 0;  // before the closing faces
  std::uint64_t m_vertices = 0;         // of the file
  std::uint64_t m_passVertices = 0;
  std::uint64_t m_polygons = 0;
  CoordinateTexts m_texts{};
};

}  // namespace orbiform

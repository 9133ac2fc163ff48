#include "run/mesh_chunks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "formats/format_writers.h"
#include "formats/text_mesh_lines.h"
#include "mesh/line_ranges.h"
#include "mesh/polygon_geometry.h"
#include "mesh/texture_grid.h"
#include "worldfile/number_text.h"

namespace orbiform {
namespace {

constexpr std::size_t restBytes = std::size_t{64} << 10;

// Any normal's or texture point's shortest text, give or take: values within [-1, 1].
constexpr std::size_t usualFloatText = 15;

// The world file's order of corners reversed: counter-clockwise seen from outside.
std::span<const std::uint64_t> reversed(std::span<const Index> from,
                                        std::array<std::uint64_t, 4>& to) {
  return reversedCorners(from, to.data());
}

// One thread's lines of the file, from its own copies of the settings, angles and look-ups.
class MeshLineMaker final : public ChunkLineMaker {
 public:
  explicit MeshLineMaker(const MeshFileChunks::Shape& shape, std::uint64_t leadLines)
      : m_shape(shape),
        m_angles(shape.settings),
        m_lookup(shape.settings, shape.texturing),
        m_grid(shape.settings),
        m_leadLines(leadLines),
        m_lines(shape.row->makeLines(shape.options, m_lookup)) {}

  Made make(ChunkPass pass, std::uint64_t first, std::uint64_t end, bool opening, char* out,
            char* limit) override {
    if (opening && pass == ChunkPass::vertices) {
      out = std::copy(m_shape.header.begin(), m_shape.header.end(), out);
    }
    m_out = out;
    m_limit = limit;
    std::uint64_t made = 0;
    if (pass == ChunkPass::vertices && !m_shape.lines.vertexLines) {
      // Nothing to make of the vertices: the lines are all made, of no bytes.
      return {end - first, out};
    }
    if (pass == ChunkPass::vertices) {
      m_vertex = first;
      m_longest = m_shape.longestVertexLine;
      made = first == end ? 0 : generateVertexLines(m_shape.settings, m_angles, first, end, *this);
      return {made, m_out};
    }
    m_longest = m_shape.longestPolygonLine;
    // The texture points before the polygons.
    bool room = true;
    for (; first < std::min(end, m_leadLines) && room; ++first, ++made) {
      m_out = m_lines->texturePointLine(m_out, first);
      room = hasRoom();
    }
    if (room && first < end) {
      m_polygon = first - m_leadLines;
      made += generatePolygonLines(m_shape.settings, m_polygon, end - m_leadLines, *this);
    }
    return {made, m_out};
  }

  const formats::MeshLines& lines() const { return *m_lines; }

  bool takeVertexLine(const Vertex& vertex) {
    const formats::MeshVertex mesh =
        meshVertexOf(vertex, m_vertex++, formats::WriterNeeds::VertexParts::texts, m_texts);
    m_out = m_lines->vertexLine(m_out, mesh);
    return hasRoom();
  }

  bool takePolygonLine(PolygonKind, std::span<const Index> corners) {
    std::array<std::uint64_t, 4> turned{};
    const std::span<const std::uint64_t> faceCorners = reversed(corners, turned);
    if (m_shape.texturing == Texturing::apart) {
      std::array<Index, 4> textured{};
      const std::size_t size = m_grid.corners(m_polygon, textured);
      std::array<std::uint64_t, 4> texturedTurned{};
      m_out = m_lines->polygonLine(
          m_out, faceCorners,
          reversed(std::span<const Index>(textured.data(), size), texturedTurned));
    } else {
      m_out = m_lines->polygonLine(m_out, faceCorners, {});
    }
    ++m_polygon;
    return hasRoom();
  }

 private:
  bool hasRoom() const { return static_cast<std::size_t>(m_limit - m_out) >= m_longest; }

  const MeshFileChunks::Shape& m_shape;
  const MeridianAngles m_angles;
  const SphereLookup m_lookup;
  const TextureGrid m_grid;
  const std::uint64_t m_leadLines;
  const std::unique_ptr<formats::MeshLines> m_lines;
  CoordinateTexts m_texts{};
  char* m_out = nullptr;
  char* m_limit = nullptr;
  std::size_t m_longest = 0;
  std::uint64_t m_vertex = 0;
  std::uint64_t m_polygon = 0;
};

}  // namespace

MeshFileChunks::MeshFileChunks(const SphereSettings& settings, const formats::FormatRow& row,
                               const formats::WriterOptions& options,
                               const formats::MeshSummary& summary, ByteSink& sink)
    : m_shape{settings, &row, options, options.uv ? Texturing::apart : Texturing::none,
              {},       "",   0,       0},
      m_sink(sink),
      m_vertexLines(vertexLineCount(settings)),
      m_leadLines(summary.texturePoints),
      m_polygonLines(polygonLineCount(settings)),
      m_fileVertices(summary.vertices),
      m_restBytes(std::make_unique_for_overwrite<char[]>(restBytes)) {
  m_restMaker = maker();
  // The shape and header are the lines' own, whichever maker tells them.
  const auto& lines = static_cast<const MeshLineMaker&>(*m_restMaker).lines();
  m_shape.lines = lines.shape();
  m_shape.header = lines.header(summary);
  m_shape.longestVertexLine = 3 * maxListNumberLength + m_shape.lines.vertexExtra;
  m_shape.longestPolygonLine = m_shape.lines.longestPolygon;
}

MeshFileChunks::~MeshFileChunks() = default;

std::unique_ptr<ChunkLineMaker> MeshFileChunks::maker() const {
  return std::make_unique<MeshLineMaker>(m_shape, m_leadLines);
}

std::size_t MeshFileChunks::longestLine() const {
  return std::max({m_shape.header.size() + m_shape.longestVertexLine, m_shape.longestPolygonLine});
}

LinesPerChunk MeshFileChunks::linesPerChunk(std::size_t chunkBytes, std::uint64_t lines) const {
  const formats::WriterOptions& options = m_shape.options;
  const bool inVertexLines = m_shape.lines.texturesInVertexLines;
  // About the world file's line, and the normal and texture point after it.
  std::size_t vertexBound = LineChunks::vertexLineBound(m_shape.settings);
  if (options.normals) {
    vertexBound += 3 + 3 * (usualFloatText + 1);
  }
  if (options.uv && inVertexLines) {
    vertexBound += 4 * (usualFloatText + 1);  // the texture point twice
  }
  // A corner's numbers, counted from 1, each with what comes before it.
  const std::size_t digits = digitCount(std::max(m_fileVertices, m_leadLines) + 1);
  const std::size_t corner = m_shape.lines.cornerNumbers * (digits + 2);
  std::size_t polygonBound = 3 + 4 * corner;
  if (options.uv && !inVertexLines) {
    polygonBound = std::max(polygonBound, 3 + 2 * (usualFloatText + 1) + 1);
  }
  const std::size_t bytes = chunkBytes - m_shape.header.size();
  if (!m_shape.lines.vertexLines) {
    // The vertex pass in one chunk of the header alone; polygon lines of fixed records.
    return {lines != 0 ? lines : std::max<std::uint64_t>(1, m_vertexLines),
            LineChunks::chunkLines(chunkBytes, m_shape.longestPolygonLine,
                                   m_shape.longestPolygonLine, lines)};
  }
  return {LineChunks::chunkLines(bytes, m_shape.longestVertexLine, vertexBound, lines),
          LineChunks::chunkLines(chunkBytes, m_shape.longestPolygonLine, polygonBound, lines)};
}

void MeshFileChunks::write(std::span<const char> bytes) {
  m_sink.write(bytes);
}

void MeshFileChunks::writeLines(ChunkPass pass, std::uint64_t first, std::uint64_t end) {
  while (first < end) {
    const ChunkLineMaker::Made made = m_restMaker->make(pass, first, end, false, m_restBytes.get(),
                                                        m_restBytes.get() + restBytes);
    m_sink.write({m_restBytes.get(), static_cast<std::size_t>(made.end - m_restBytes.get())});
    first += made.lines;
  }
}

}  // namespace orbiform

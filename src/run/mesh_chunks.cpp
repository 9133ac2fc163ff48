#include "run/mesh_chunks.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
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

// Must hold at least one longest line, since a maker writes its first line without checking the
// room.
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
  explicit MeshLineMaker(const MeshFileChunks::Shape& shape)
      : m_shape(shape),
        m_lookup(shape.settings, shape.texturing),
        m_layout(shape.settings),
        m_grid(shape.settings),
        m_lines(shape.row->makeLines(shape.options, m_lookup)),
        m_leadLines(m_lines->leadLines(shape.summary)),
        m_passLines(m_leadLines + polygonLineCount(shape.settings)),
        m_base64(m_lines->shape().base64) {}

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
      m_longest = m_shape.longestVertexLine;
      if (first == end) {
        return {0, m_out};
      }
      if (m_shape.texturing == Texturing::asVertices) {
        return {texturedVertexLines(first, end), m_out};
      }
      m_vertex = first;
      made = generateVertexLines(m_shape.settings, angles(), first, end, *this);
      return {made, m_out};
    }
    m_longest = m_shape.longestPolygonLine;
    const std::uint64_t start = first;
    if (m_base64 && first < m_passLines) {
      // The bytes of a group begun before this line went out with it.
      m_held = 0;
      m_skip = (3 - m_lines->groupPhase(first)) % 3;
    }
    // The lines before the polygons.
    bool room = true;
    for (; first < std::min(end, m_leadLines) && room; ++first, ++made) {
      took(m_lines->texturePointLine(lineOut(), first));
      room = hasRoom();
    }
    if (room && first < end) {
      m_polygon = first - m_leadLines;
      made += generatePolygonLines(m_shape.settings, m_polygon, end - m_leadLines, *this);
    }
    if (m_base64 && m_held > 0 && start + made < m_passLines) {
      // The group begun by the last line, completed by the next one's first bytes.
      std::array<char, formats::MeshLines::longestDataLine> next{};
      rawLine(start + made, next.data());
      std::memcpy(m_carry.data() + m_held, next.data(), 3 - m_held);
      m_out = formats::appendBase64Groups(m_carry.data(), 1, m_out);
      m_held = 0;
    }
    return {made, m_out};
  }

  formats::MeshLines& lines() { return *m_lines; }
  std::uint64_t leadLines() const { return m_leadLines; }

  // The bytes of polygon pass line `line` as they are, before any encoding.
  char* rawLine(std::uint64_t line, char* out) {
    if (line < m_leadLines) {
      return m_lines->texturePointLine(out, line);
    }
    struct One {
      MeshLineMaker& maker;
      char* out;
      bool takePolygonLine(PolygonKind, std::span<const Index> corners) {
        out = maker.polygonBytes(out, corners);
        return false;
      }
    } one{*this, out};
    const std::uint64_t polygon = line - m_leadLines;
    const std::uint64_t kept = m_polygon;
    m_polygon = polygon;
    generatePolygonLines(m_shape.settings, polygon, polygon + 1, one);
    m_polygon = kept;
    return one.out;
  }

  bool takeVertexLine(const Vertex& vertex) {
    const formats::MeshVertex mesh =
        meshVertexOf(vertex, m_vertex++, formats::WriterNeeds::VertexParts::texts, m_texts);
    m_out = m_lines->vertexLine(m_out, mesh);
    return hasRoom();
  }

  bool takePolygonLine(PolygonKind, std::span<const Index> corners) {
    took(polygonBytes(lineOut(), corners));
    ++m_polygon;
    return hasRoom();
  }

  // A band's polygons from `first`, each next one more at every corner: as many of `count` as
  // the room takes, at once where the lines have a way, else one by one.
  bool takeBandLines(std::span<const Index, 4> first, std::uint64_t& count) {
    if (m_shape.texturing == Texturing::none && !m_base64) {
      const std::array<std::uint64_t, 4> turned{
          static_cast<std::uint64_t>(first[3]), static_cast<std::uint64_t>(first[2]),
          static_cast<std::uint64_t>(first[1]), static_cast<std::uint64_t>(first[0])};
      const std::uint64_t made = m_lines->bandLines(m_out, m_limit, m_longest, turned, count);
      if (made != 0) {
        m_polygon += made;
        count = made;
        return hasRoom();
      }
    }
    std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
    for (std::uint64_t made = 0; made < count;) {
      const bool more = takePolygonLine(PolygonKind::band, corners);
      ++made;
      if (!more) {
        count = made;
        return false;
      }
      for (Index& corner : corners) {
        ++corner;
      }
    }
    return true;
  }

 private:
  // m_longest is set at the start of each pass, before the first line is taken.
  bool hasRoom() const { return static_cast<std::size_t>(m_limit - m_out) >= m_longest; }

  // Lines first ... end - 1 of the file's vertices where each is a texture point: each point's
  // texts made once, then a line for each of its copies within the stretch (a pole's once a
  // cell, on the whole turn a ring's last meridian again at u = 1), as the writer has them.
  std::uint64_t texturedVertexLines(std::uint64_t first, std::uint64_t end) {
    const auto point = static_cast<std::uint64_t>(m_grid.positionOf(first));
    const auto lastPoint = static_cast<std::uint64_t>(m_grid.positionOf(end - 1));
    const ShapeLayout::Place place = m_layout.placeOf(point);
    struct Copies {
      MeshLineMaker& maker;
      std::uint64_t line;  // the file's line of the point's first copy
      std::uint64_t first;
      std::uint64_t end;
      Index ring;
      Index meridian;
      std::uint64_t made = 0;
      bool takeVertexLine(const Vertex& vertex) {
        const ShapeLayout& layout = maker.m_layout;
        const bool pole = layout.poleRing(ring);
        const std::uint64_t copies =
            pole ? static_cast<std::uint64_t>(layout.meridians())
                 : (layout.wholeTurn() && meridian + 1 == layout.ringPoints() ? 2 : 1);
        if (pole || ++meridian == layout.ringPoints()) {
          meridian = 0;
          ++ring;
        }
        formats::MeshVertex mesh =
            meshVertexOf(vertex, line, formats::WriterNeeds::VertexParts::texts, maker.m_texts);
        const std::uint64_t from = std::max(line, first);
        const std::uint64_t to = std::min(line + copies, end);
        line += copies;
        for (mesh.index = from; mesh.index < to; ++mesh.index) {
          maker.m_out = maker.m_lines->vertexLine(maker.m_out, mesh);
          ++made;
          if (!maker.hasRoom()) {
            return false;
          }
        }
        return to < end;
      }
    } copies{*this,      static_cast<std::uint64_t>(m_grid.firstAt(point)),
             first,      end,
             place.ring, place.meridian};
    generateVertexLines(m_shape.settings, angles(), point, lastPoint + 1, copies);
    return copies.made;
  }

  // Polygon m_polygon's line at `out`.
  char* polygonBytes(char* out, std::span<const Index> corners) const {
    std::array<std::uint64_t, 4> turned{};
    if (m_shape.texturing == Texturing::none) {
      return m_lines->polygonLine(out, reversed(corners, turned), {});
    }
    std::array<Index, 4> textured{};
    const std::size_t size = m_grid.corners(m_polygon, textured);
    std::array<std::uint64_t, 4> texturedTurned{};
    const std::span<const std::uint64_t> texture =
        reversed(std::span<const Index>(textured.data(), size), texturedTurned);
    if (m_shape.texturing == Texturing::asVertices) {
      return m_lines->polygonLine(out, texture, {});
    }
    return m_lines->polygonLine(out, reversed(corners, turned), texture);
  }

  // Where a line goes: into the chunk, or, to be encoded, into a room of its own.
  char* lineOut() { return m_base64 ? m_line.data() : m_out; }
  void took(char* end) {
    if (!m_base64) {
      m_out = end;
      return;
    }
    const auto size = static_cast<std::size_t>(end - m_line.data());
    assert(size <= formats::MeshLines::longestDataLine && size >= m_skip);
    if (m_held == 0 && m_skip == 0) {
      // Nothing carried: the line's whole groups are encoded where they stand (a record or
      // a triangle is twelve bytes, four groups), only what is left over carried.
      const std::size_t groups = size / 3;
      const auto* line = reinterpret_cast<const unsigned char*>(m_line.data());
      m_out = formats::appendBase64Groups(line, groups, m_out);
      m_held = size - 3 * groups;
      std::memcpy(m_carry.data(), line + 3 * groups, m_held);
      return;
    }
    std::memcpy(m_carry.data() + m_held, m_line.data() + m_skip, size - m_skip);
    m_held += size - m_skip;
    m_skip = 0;
    const std::size_t groups = m_held / 3;
    m_out = formats::appendBase64Groups(m_carry.data(), groups, m_out);
    std::memmove(m_carry.data(), m_carry.data() + 3 * groups, m_held - 3 * groups);
    m_held -= 3 * groups;
  }

  const MeshFileChunks::Shape& m_shape;
  // Made for the first vertex line: a maker of a binary file's records never needs them.
  const MeridianAngles& angles() {
    if (!m_angles) {
      m_angles.emplace(m_shape.settings);
    }
    return *m_angles;
  }

  std::optional<MeridianAngles> m_angles;
  const SphereLookup m_lookup;
  const ShapeLayout m_layout;
  const TextureGrid m_grid;
  const std::unique_ptr<formats::MeshLines> m_lines;
  const std::uint64_t m_leadLines;
  const std::uint64_t m_passLines;
  const bool m_base64;
  CoordinateTexts m_texts{};
  char* m_out = nullptr;
  char* m_limit = nullptr;
  std::size_t m_longest = 0;
  std::uint64_t m_vertex = 0;
  std::uint64_t m_polygon = 0;
  // With base64: a line's bytes, and the data not yet encoded, less than a group but for the
  // line just made.
  std::array<char, formats::MeshLines::longestDataLine> m_line{};
  std::array<unsigned char, formats::MeshLines::longestDataLine + 3> m_carry{};
  std::size_t m_held = 0;
  std::size_t m_skip = 0;
};

}  // namespace

MeshFileChunks::MeshFileChunks(const SphereSettings& settings, const formats::FormatRow& row,
                               const formats::WriterOptions& options,
                               const formats::MeshSummary& summary, ByteSink& sink)
    : m_shape{settings, &row, options, texturingOf(options, row.needsOf(options)), {}, "",
              0,        0,    summary},
      m_sink(sink),
      m_grid(settings),
      m_passLines(vertexLineCount(settings)),
      m_vertexLines(m_shape.texturing == Texturing::asVertices ? summary.vertices : m_passLines),
      m_polygonLines(polygonLineCount(settings)),
      m_fileVertices(summary.vertices),
      m_restBytes(std::make_unique_for_overwrite<char[]>(restBytes)) {
  m_restMaker = maker();
  // The shape and header are the lines' own, whichever maker tells them.
  auto& rest = static_cast<MeshLineMaker&>(*m_restMaker);
  const formats::MeshLines& lines = rest.lines();
  m_leadLines = rest.leadLines();
  m_shape.lines = lines.shape();
  m_shape.header = lines.header(summary);
  m_shape.longestVertexLine = 3 * maxListNumberLength + m_shape.lines.vertexExtra;
  m_shape.longestPolygonLine = m_shape.lines.longestPolygon;
}

MeshFileChunks::~MeshFileChunks() = default;

std::unique_ptr<ChunkLineMaker> MeshFileChunks::maker() const {
  return std::make_unique<MeshLineMaker>(m_shape);
}

void MeshFileChunks::finish() {
  auto& rest = static_cast<MeshLineMaker&>(*m_restMaker);
  std::array<unsigned char, 2> carry{};
  std::size_t held = 0;
  const std::uint64_t passLines = m_leadLines + m_polygonLines;
  if (m_shape.lines.base64 && passLines > 0) {
    // The data's last bytes beyond a whole number of groups: the end of the last line.
    held = rest.lines().groupPhase(passLines);
    std::array<char, formats::MeshLines::longestDataLine> last{};
    const char* end = rest.rawLine(passLines - 1, last.data());
    std::memcpy(carry.data(), end - held, held);
  }
  rest.lines().writeTrailer(m_sink, std::span<const unsigned char>(carry.data(), held));
}

std::uint64_t MeshFileChunks::pointsWithin(std::uint64_t lines) const {
  if (m_shape.texturing != Texturing::asVertices || lines == 0) {
    return lines;
  }
  if (lines >= m_vertexLines) {
    return m_passLines;
  }
  // The point of the last line, and whether that line is its last copy.
  const Index point = m_grid.positionOf(lines - 1);
  return static_cast<std::uint64_t>(m_grid.firstAt(point + 1) == lines ? point + 1 : point);
}

std::size_t MeshFileChunks::longestLine() const {
  // The first chunk holds the header and a vertex line after it, so the two are added.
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
    // Each turn makes at least one line, so the loop ends. The maker and the buffer are shared by
    // all calls, which must therefore come from one thread at a time.
    const ChunkLineMaker::Made made = m_restMaker->make(pass, first, end, false, m_restBytes.get(),
                                                        m_restBytes.get() + restBytes);
    m_sink.write({m_restBytes.get(), static_cast<std::size_t>(made.end - m_restBytes.get())});
    first += made.lines;
  }
}

}  // namespace orbiform
